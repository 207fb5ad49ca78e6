#include "platform/KeyDecoder.h"

#include "platform/Cp866.h"
#include "platform/Keys.h"

namespace korventa::platform {

namespace {

constexpr uint8_t ESC = 0x1B;
// A sequence longer than this is no key: terminal replies longer than this are strings (OSC,
// DCS, APC), which end with their own terminator.
constexpr size_t kMaxSequence = 48;
// A string reply (a graphics answer) can be long; past this the bytes are dropped unread.
constexpr size_t kMaxStringReply = 4096;

Decoded key(size_t length, KeyCode code) { return {DecodeKind::Key, length, code}; }
Decoded skip(size_t length) { return {DecodeKind::Skip, length, 0}; }
Decoded needMore() { return {DecodeKind::NeedMore, 0, 0}; }

// Parameters of a CSI sequence: up to four numbers separated by ';', each with up to three
// ':'-separated parts (CSI u gives key:shifted:base and modifiers:event).
struct Params {
    unsigned v[4][3] = {};
    bool given[4][3] = {};
    int count = 0;
    char prefix = 0;  // '?', '>', '<' or '=' before the first number: a private reply
};

Params parseParams(std::string_view p) {
    Params out;
    size_t i = 0;
    if (!p.empty() && (p[0] == '?' || p[0] == '>' || p[0] == '<' || p[0] == '=')) {
        out.prefix = p[0];
        i = 1;
    }
    int field = 0, part = 0;
    if (i < p.size()) out.count = 1;
    for (; i < p.size(); ++i) {
        char c = p[i];
        if (c >= '0' && c <= '9') {
            if (field < 4 && part < 3) {
                out.v[field][part] = out.v[field][part] * 10 + static_cast<unsigned>(c - '0');
                if (out.v[field][part] > 0x10FFFF) out.v[field][part] = 0x10FFFF;
                out.given[field][part] = true;
            }
        } else if (c == ';') {
            ++field;
            part = 0;
            if (field < 4) out.count = field + 1;
        } else if (c == ':') {
            ++part;
        }
    }
    return out;
}

// The modifier bits of the xterm parameter (1 + bits); event 3 is a key release.
struct Mods {
    unsigned bits;
    bool release;
};
Mods modsOf(const Params& p, int field) {
    if (field >= p.count || !p.given[field][0]) return {0, false};
    unsigned m = p.v[field][0];
    return {(m > 0 ? m - 1 : 0) & (kModShift | kModAlt | kModCtrl), p.v[field][1] == 3};
}

// Letters that end CSI 1;m X and SS3 X: the cursor keys, Home/End, F1..F4 and the keypad centre.
bool letterKey(char c, NamedKey& out) {
    switch (c) {
    case 'A': out = NamedKey::Up; return true;
    case 'B': out = NamedKey::Down; return true;
    case 'C': out = NamedKey::Right; return true;
    case 'D': out = NamedKey::Left; return true;
    case 'E': out = NamedKey::Center; return true;
    case 'F': out = NamedKey::End; return true;
    case 'H': out = NamedKey::Home; return true;
    case 'P': out = NamedKey::F1; return true;
    case 'Q': out = NamedKey::F2; return true;
    case 'R': out = NamedKey::F3; return true;
    case 'S': out = NamedKey::F4; return true;
    default: return false;
    }
}

// CSI n ~ numbers: the VT220 editing keys, the function keys, and the Linux console's F13..F20,
// which are its Shift-F3..Shift-F10.
bool tildeKey(unsigned n, KeyCode& out, unsigned& mods) {
    static constexpr struct { uint8_t n; NamedKey k; bool shift; } kTable[] = {
        {1, NamedKey::Home, false}, {2, NamedKey::Ins, false},  {3, NamedKey::Del, false},
        {4, NamedKey::End, false},  {5, NamedKey::PgUp, false}, {6, NamedKey::PgDn, false},
        {7, NamedKey::Home, false}, {8, NamedKey::End, false},  {11, NamedKey::F1, false},
        {12, NamedKey::F2, false},  {13, NamedKey::F3, false},  {14, NamedKey::F4, false},
        {15, NamedKey::F5, false},  {17, NamedKey::F6, false},  {18, NamedKey::F7, false},
        {19, NamedKey::F8, false},  {20, NamedKey::F9, false},  {21, NamedKey::F10, false},
        {23, NamedKey::F11, false}, {24, NamedKey::F12, false}, {25, NamedKey::F3, true},
        {26, NamedKey::F4, true},   {28, NamedKey::F5, true},   {29, NamedKey::F6, true},
        {31, NamedKey::F7, true},   {32, NamedKey::F8, true},   {33, NamedKey::F9, true},
        {34, NamedKey::F10, true},
    };
    for (const auto& e : kTable)
        if (e.n == n) {
            if (e.shift) mods |= kModShift;
            out = namedKey(e.k, mods);
            return true;
        }
    return false;
}

// The kitty protocol's own numbers for keys without a Unicode character: the keypad.
KeyCode kittyPrivateKey(unsigned k, unsigned mods) {
    if (k >= 57399 && k <= 57408) return unicodeKey(U'0' + (k - 57399), mods);
    static constexpr struct { unsigned k; char32_t ch; NamedKey nk; } kTable[] = {
        {57409, U'.', NamedKey::Count},   {57410, U'/', NamedKey::Count},
        {57411, U'*', NamedKey::Count},   {57412, U'-', NamedKey::Count},
        {57413, U'+', NamedKey::Count},   {57414, 0, NamedKey::Enter},
        {57415, U'=', NamedKey::Count},   {57417, 0, NamedKey::Left},
        {57418, 0, NamedKey::Right},      {57419, 0, NamedKey::Up},
        {57420, 0, NamedKey::Down},       {57421, 0, NamedKey::PgUp},
        {57422, 0, NamedKey::PgDn},       {57423, 0, NamedKey::Home},
        {57424, 0, NamedKey::End},        {57425, 0, NamedKey::Ins},
        {57426, 0, NamedKey::Del},        {57427, 0, NamedKey::Center},
    };
    for (const auto& e : kTable)
        if (e.k == k) return e.ch ? unicodeKey(e.ch, mods) : namedKey(e.nk, mods);
    return 0;  // F13.., media and modifier keys: nothing the system uses
}

// CSI key:shifted:base ; modifiers:event u. With Ctrl or Alt the base-layout key counts (Ctrl+Ф
// on the Russian layout is Ctrl-A); with Shift alone the shifted character.
Decoded csiU(const Params& p, size_t length) {
    Mods m = modsOf(p, 1);
    if (m.release) return skip(length);
    unsigned k = p.v[0][0];
    if (k >= 57344) {
        KeyCode c = kittyPrivateKey(k, m.bits);
        return c ? key(length, c) : skip(length);
    }
    if ((m.bits & (kModCtrl | kModAlt)) && p.given[0][2] && k >= 0x80) k = p.v[0][2];
    else if (m.bits == kModShift && p.given[0][1]) k = p.v[0][1];
    KeyCode c = unicodeKey(static_cast<char32_t>(k), m.bits);
    return c ? key(length, c) : skip(length);
}

Decoded csi(std::string_view s, bool timedOut) {
    // s[0] = ESC, s[1] = '['. The Linux console's F1..F5 are ESC [ [ A..E.
    if (s.size() >= 3 && s[2] == '[') {
        if (s.size() == 3) return timedOut ? skip(3) : needMore();
        char c = s[3];
        if (c >= 'A' && c <= 'E') return key(4, namedKey(static_cast<NamedKey>(c - 'A')));
        return skip(4);
    }
    size_t i = 2;
    while (i < s.size() && static_cast<uint8_t>(s[i]) >= 0x30 && static_cast<uint8_t>(s[i]) <= 0x3F) ++i;
    size_t paramEnd = i;
    while (i < s.size() && static_cast<uint8_t>(s[i]) >= 0x20 && static_cast<uint8_t>(s[i]) <= 0x2F) ++i;
    if (i >= s.size()) {
        if (i > kMaxSequence) return skip(i);
        if (!timedOut) return needMore();
        return s.size() == 2 ? key(2, unicodeKey(U'[', kModAlt)) : skip(s.size());
    }
    const uint8_t final = static_cast<uint8_t>(s[i]);
    const size_t length = i + 1;
    if (final < 0x40 || final > 0x7E) return skip(i);  // broken: drop up to the odd byte
    const Params p = parseParams(s.substr(2, paramEnd - 2));
    if (p.prefix) return {DecodeKind::Reply, length, 0};
    if (paramEnd != i) return skip(length);  // intermediates: no key has them
    NamedKey nk;
    switch (final) {
    case '~': {
        unsigned n = p.v[0][0];
        if (n == 27 && p.count >= 3) {  // modifyOtherKeys: CSI 27 ; modifiers ; character ~
            Mods m = modsOf(p, 1);
            KeyCode c = unicodeKey(static_cast<char32_t>(p.v[2][0]), m.bits);
            return c ? key(length, c) : skip(length);
        }
        if (p.count == 1 && n == 200) return key(length, key::PasteBegin);
        if (p.count == 1 && n == 201) return key(length, key::PasteEnd);
        Mods m = modsOf(p, 1);
        if (m.release) return skip(length);
        KeyCode c;
        unsigned bits = m.bits;
        return tildeKey(n, c, bits) ? key(length, c) : skip(length);
    }
    case 'u':
        return csiU(p, length);
    case 'Z':
        return key(length, key::ShiftTab);
    case 'R':
        // F3 with modifiers is CSI 1;m R, which a cursor position report for row 1 also is; the
        // system asks for no position reports, so CSI 1;m R is F3 and any other is a reply.
        if (p.count >= 2 && p.v[0][0] != 1) return {DecodeKind::Reply, length, 0};
        [[fallthrough]];
    default:
        if (letterKey(static_cast<char>(final), nk)) {
            Mods m = modsOf(p, p.count >= 2 ? 1 : 0);
            if (p.count == 1 && p.v[0][0] <= 1) m = {0, false};
            if (m.release) return skip(length);
            return key(length, namedKey(nk, m.bits));
        }
        if (final == 't' || final == 'c' || final == 'n' || final == 'y')
            return {DecodeKind::Reply, length, 0};
        return skip(length);
    }
}

// ESC O [modifier digits] X: application cursor keys, F1..F4, the keypad in application mode,
// and Konsole's modified F1..F4 (ESC O 5 P is Ctrl-F1).
Decoded ss3(std::string_view s, bool timedOut) {
    if (s.size() == 2) return timedOut ? key(2, unicodeKey(U'O', kModAlt)) : needMore();
    size_t i = 2;
    unsigned mod = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i < 6) mod = mod * 10 + (s[i++] - '0');
    if (i >= s.size()) return timedOut ? skip(i) : needMore();
    const char c = s[i];
    const size_t length = i + 1;
    const unsigned bits = mod > 1 ? (mod - 1) & 7 : 0;
    NamedKey nk;
    if (letterKey(c, nk)) return key(length, namedKey(nk, bits));
    if (c == 'M') return key(length, namedKey(NamedKey::Enter, bits));
    if (c >= 'p' && c <= 'y') return key(length, unicodeKey(U'0' + (c - 'p'), bits));
    switch (c) {
    case 'j': return key(length, unicodeKey(U'*', bits));
    case 'k': return key(length, unicodeKey(U'+', bits));
    case 'm': return key(length, unicodeKey(U'-', bits));
    case 'n': return key(length, unicodeKey(U'.', bits));
    case 'o': return key(length, unicodeKey(U'/', bits));
    default: return skip(length);
    }
}

// OSC, DCS and APC strings (terminal answers to queries) run to BEL or ESC \.
Decoded stringReply(std::string_view s, bool timedOut, char introducer) {
    for (size_t i = 2; i < s.size() && i < kMaxStringReply; ++i) {
        if (s[i] == '\a') return {DecodeKind::Reply, i + 1, 0};
        if (s[i] == ESC && i + 1 < s.size() && s[i + 1] == '\\') return {DecodeKind::Reply, i + 2, 0};
    }
    if (s.size() >= kMaxStringReply) return skip(s.size());
    if (!timedOut) return needMore();
    // Nothing followed the two bytes: the user typed Alt with the introducer's key.
    if (s.size() == 2) return key(2, unicodeKey(static_cast<char32_t>(introducer), kModAlt));
    return skip(s.size());
}

// Length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that starts none.
size_t utf8Length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 0;
}

// The character at the front of s; `length` 0 when incomplete, kind Skip when malformed.
Decoded utf8Char(std::string_view s, size_t from) {
    const size_t n = utf8Length(static_cast<uint8_t>(s[from]));
    if (n == 0) return skip(1);
    if (s.size() - from < n) return needMore();
    Utf8Decoder dec;
    long cp = -1;
    for (size_t i = 0; i < n; ++i) {
        cp = dec.feed(static_cast<uint8_t>(s[from + i]));
        if (cp == 0xFFFD || (cp >= 0 && i + 1 < n)) return skip(i + 1);
    }
    return {DecodeKind::Key, n, static_cast<KeyCode>(cp >= 0x10000 ? 0xFFFF : cp)};
}

Decoded escape(std::string_view s, bool timedOut) {
    if (s.size() == 1) return timedOut ? key(1, key::Esc) : needMore();
    const uint8_t c = static_cast<uint8_t>(s[1]);
    switch (c) {
    case '[': return csi(s, timedOut);
    case 'O': return ss3(s, timedOut);
    case ']': case 'P': case '_': return stringReply(s, timedOut, static_cast<char>(c));
    case 0x7F: return key(2, namedKey(NamedKey::Backspace, kModAlt));
    default: break;
    }
    if (c == ESC) {
        // ESC ESC sequence: some terminals send Alt with a function or cursor key that way.
        Decoded rest = escape(s.substr(1), timedOut);
        if (rest.kind == DecodeKind::NeedMore) return timedOut ? key(1, key::Esc) : rest;
        if (rest.kind == DecodeKind::Key && rest.length > 1 && keyChar(rest.code) == 0)
            return key(rest.length + 1, withModifiers(rest.code, kModAlt));
        return key(1, key::Esc);
    }
    // Esc followed by a control key is the two keys (tmux holds an Esc back and sends it with the
    // next key).
    if (c < 0x20) return key(1, key::Esc);
    Decoded ch = utf8Char(s, 1);
    if (ch.kind == DecodeKind::NeedMore) return timedOut ? key(1, key::Esc) : ch;
    if (ch.kind != DecodeKind::Key) return key(1, key::Esc);
    KeyCode alt = unicodeKey(ch.code, kModAlt);
    return alt ? key(ch.length + 1, alt) : skip(ch.length + 1);
}

Decoded decodeRaw(std::string_view s, bool timedOut, const DecoderOptions& opt) {
    const uint8_t b = static_cast<uint8_t>(s[0]);
    if (b == ESC) return escape(s, timedOut);
    if (b == 0x7F) return key(1, opt.backspaceIsCtrlH ? key::CtrlBackspace : key::Backspace);
    // Every legacy terminal sends Ctrl-Backspace as ^H; Ctrl-H has no use of its own.
    if (b == 0x08) return key(1, opt.backspaceIsCtrlH ? key::Backspace : key::CtrlBackspace);
    if (b == 0x00) return key(1, 0x0300);
    if (b < 0x20) {
        switch (b) {
        case 0x1C: return key(1, 0x2B1C);
        case 0x1D: return key(1, 0x1B1D);
        case 0x1E: return key(1, 0x071E);
        case 0x1F: return key(1, 0x0C1F);
        default: return key(1, charKey(b));
        }
    }
    Decoded ch = utf8Char(s, 0);
    if (ch.kind == DecodeKind::NeedMore) return timedOut ? skip(s.size()) : ch;
    if (ch.kind != DecodeKind::Key) return ch;
    KeyCode k = unicodeKey(ch.code, 0);
    return k ? key(ch.length, k) : skip(ch.length);
}

Decoded pastedChar(std::string_view bytes, bool timedOut) {
    static constexpr std::string_view kEnd = "\x1b[201~";
    const uint8_t b = static_cast<uint8_t>(bytes[0]);
    if (b == ESC) {
        if (bytes.substr(0, kEnd.size()) == kEnd) return key(kEnd.size(), key::PasteEnd);
        if (kEnd.substr(0, bytes.size()) == bytes && !timedOut) return needMore();
        // An Esc alone after the wait is the user's key: a paste whose end never came ends
        // there instead of taking every later key as its text.
        if (bytes.size() == 1) return key(1, key::PasteEnd);
        return skip(1);  // an Esc inside the text is no character of it
    }
    if (b < 0x20 || b == 0x7F) return key(1, charKey(b));
    Decoded ch = utf8Char(bytes, 0);
    if (ch.kind == DecodeKind::NeedMore) return timedOut ? skip(bytes.size()) : ch;
    if (ch.kind != DecodeKind::Key) return ch;
    const KeyCode k = unicodeKey(ch.code, 0);
    return k ? key(ch.length, k) : skip(ch.length);
}

}  // namespace

Decoded decodeKey(std::string_view bytes, bool timedOut, const DecoderOptions& options) {
    Decoded d = decodeRaw(bytes, timedOut, options);
    if (d.kind == DecodeKind::Key) {
        // Ctrl-H under the kitty protocol is the same alternative for Ctrl-Backspace as ^H.
        if (d.code == 0x2308) d.code = key::CtrlBackspace;
        if (options.alternativeKeys) d.code = alternativeKey(d.code);
    }
    return d;
}

Decoded decodePasted(std::string_view bytes, bool timedOut) { return pastedChar(bytes, timedOut); }

bool consoleModifiable(KeyCode k) {
    if (keyChar(k) != 0) return false;
    const uint8_t scan = keyScan(k);
    return (scan >= 0x3B && scan <= 0x44) || (scan >= 0x47 && scan <= 0x53) || scan == 0x85 ||
           scan == 0x86;
}

}  // namespace korventa::platform
