/*
 * Turns named keys, typed characters and script names into codes of scan * 256 + character, and
 * codes back into names. Named keys take their code from the row of kNamedKeys that their NamedKey
 * value indexes; characters are first folded to the Latin key under them, whose scan code then
 * joins a character, an Alt code or a control code. unicodeKey chooses between these routes, and
 * withModifiers and parseKeyName end there or in namedKey. keyName searches the same constant
 * tables backwards, so a changed entry alters both directions. A result of 0 means no key.
 */
#include "platform/Keys.h"

#include <cstdio>

#include "platform/Cp866.h"

namespace korventa::platform {

namespace {

// One key of the BIOS table: its code alone and with each modifier (INT 16h, function 00h).
struct KeyRow {
    // keyName puts its modifier prefix before this text and parseKeyName compares it exactly, case
    // included, so renaming a key also changes what key scripts must say.
    const char* name;
    KeyCode plain, shift, ctrl, alt;
};

// The rows stand in the order of NamedKey, because namedKey uses the enumerator as the index and
// withModifiers casts the index back.
constexpr KeyRow kNamedKeys[] = {
    {"F1", 0x3B00, 0x5400, 0x5E00, 0x6800},  {"F2", 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"F3", 0x3D00, 0x5600, 0x6000, 0x6A00},  {"F4", 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"F5", 0x3F00, 0x5800, 0x6200, 0x6C00},  {"F6", 0x4000, 0x5900, 0x6300, 0x6D00},
    {"F7", 0x4100, 0x5A00, 0x6400, 0x6E00},  {"F8", 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"F9", 0x4300, 0x5C00, 0x6600, 0x7000},  {"F10", 0x4400, 0x5D00, 0x6700, 0x7100},
    {"F11", 0x8500, 0x8700, 0x8900, 0x8B00}, {"F12", 0x8600, 0x8800, 0x8A00, 0x8C00},
    // Shift does not change the navigation keys' codes: with Num Lock off the BIOS reports the
    // same scan code, so Shift-Home is Home.
    {"Home", 0x4700, 0x4700, 0x7700, 0x9700}, {"Up", 0x4800, 0x4800, 0x8D00, 0x9800},
    {"PgUp", 0x4900, 0x4900, 0x8400, 0x9900}, {"Left", 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"Center", 0x4C00, 0x4C00, 0x8F00, 0x4C00}, {"Right", 0x4D00, 0x4D00, 0x7400, 0x9D00},
    {"End", 0x4F00, 0x4F00, 0x7500, 0x9F00},  {"Down", 0x5000, 0x5000, 0x9100, 0xA000},
    {"PgDn", 0x5100, 0x5100, 0x7600, 0xA100}, {"Ins", 0x5200, 0x5200, 0x9200, 0xA200},
    {"Del", 0x5300, 0x5300, 0x9300, 0xA300},
    {"Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00}, {"Esc", 0x011B, 0x011B, 0x011B, 0x0100},
    {"Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00}, {"Tab", 0x0F09, 0x0F00, 0x9400, 0xA500},
    {"Space", 0x3920, 0x3920, 0x3920, 0x3920},
};
// This catches a missing or extra row, but not two rows that have changed places.
static_assert(std::size(kNamedKeys) == static_cast<size_t>(NamedKey::Count));

// Scan codes of the US layout's character keys, by the character typed with and without Shift.
constexpr uint8_t kLetterScan[26] = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Both characters of a key share one scan code. Space has no second character and so is given
// twice.
struct SymbolScan {
    char plain, shifted;
    uint8_t scan;
};
constexpr SymbolScan kSymbolScan[] = {
    {'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05}, {'5', '%', 0x06},
    {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09}, {'9', '(', 0x0A}, {'0', ')', 0x0B},
    {'-', '_', 0x0C}, {'=', '+', 0x0D}, {'[', '{', 0x1A}, {']', '}', 0x1B}, {';', ':', 0x27},
    {'\'', '"', 0x28}, {'`', '~', 0x29}, {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34},
    {'/', '?', 0x35}, {' ', ' ', 0x39},
};

// The Russian (ЙЦУКЕН) layout over the US keys: the Latin key that types each lower-case
// letter from а to я, then ё. Alt and Ctrl keep the physical key, so Alt+ч is Alt-X.
constexpr char kRussianKeys[33] = {
    'f', ',', 'd', 'u', 'l', 't', ';', 'p', 'b', 'q', 'r', 'k', 'v', 'y', 'j', 'g',  // а..п
    'h', 'c', 'n', 'e', 'a', '[', 'w', 'x', 'i', 'o', ']', 's', 'm', '\'', '.', 'z',  // р..я
    '`',                                                                            // ё
};

// The Latin key under a character, or 0: ASCII as it is (letters lower-cased), Cyrillic through
// the Russian layout.
char physicalKey(char32_t cp) {
    // Ч (U+0427) becomes U+0447, which is entry 23, the Latin x. Ё and ё lie outside the а to я
    // range, so they are folded separately and use the last entry, 32.
    if (cp >= 'A' && cp <= 'Z') return static_cast<char>(cp - 'A' + 'a');
    if (cp > 0x20 && cp < 0x7F) return static_cast<char>(cp);
    if (cp == ' ') return ' ';
    if (cp >= 0x0410 && cp <= 0x042F) cp += 0x20;  // capitals to small letters
    if (cp == 0x0401) cp = 0x0451;
    if (cp >= 0x0430 && cp <= 0x044F) return kRussianKeys[cp - 0x0430];
    if (cp == 0x0451) return kRussianKeys[32];
    return 0;
}

uint8_t scanOf(char latin) {
    if (latin >= 'a' && latin <= 'z') return kLetterScan[latin - 'a'];
    if (latin >= 'A' && latin <= 'Z') return kLetterScan[latin - 'A'];
    for (const SymbolScan& s : kSymbolScan)
        if (s.plain == latin || s.shifted == latin) return s.scan;
    return 0;
}

KeyCode code(uint8_t scan, uint8_t ch) { return static_cast<KeyCode>(scan << 8 | ch); }

// Alt with a character key: the digit row has its own codes (Alt-1 is 78h ... Alt-= is 83h).
KeyCode altOf(uint8_t scan) {
    if (scan >= 0x02 && scan <= 0x0D) return keyExtended(static_cast<uint8_t>(scan + 0x76));
    return keyExtended(scan);
}

// A letter gives its place in the alphabet: c with scan 2Eh gives 2E03h. Shifted symbols are
// listed beside the plain ones because physicalKey folds only the case of letters. A result of 0
// tells unicodeKey that Ctrl has no code for this key.
KeyCode ctrlOf(char latin, uint8_t scan) {
    if (latin >= 'a' && latin <= 'z') return code(scan, static_cast<uint8_t>(latin - 'a' + 1));
    switch (latin) {
    case '[': case '{': return 0x1A1B;
    case ']': case '}': return 0x1B1D;
    case '\\': case '|': return 0x2B1C;
    case '-': case '_': return 0x0C1F;
    case '2': case '@': return 0x0300;
    case '6': case '^': return 0x071E;
    default: return 0;
    }
}

}  // namespace

// k must be below NamedKey::Count, since it indexes the table unchecked. Ctrl and Alt together
// with F1 give the Alt code, 6800h.
KeyCode namedKey(NamedKey k, unsigned mods) {
    const KeyRow& r = kNamedKeys[static_cast<size_t>(k)];
    if (mods & kModAlt) return r.alt;
    if (mods & kModCtrl) return r.ctrl;
    if (mods & kModShift) return r.shift;
    return r.plain;
}

KeyCode charKey(uint8_t cp866) {
    // Enter, Tab and Backspace share their bytes with Ctrl-M, Ctrl-I and Ctrl-H, so they are
    // settled before the range of control letters below; otherwise 0Dh would become 320Dh.
    switch (cp866) {
    case 0x0D: return key::Enter;
    case 0x1B: return key::Esc;
    case 0x09: return key::Tab;
    case 0x08: return key::Backspace;
    case 0x0A: return key::CtrlJ;
    default: break;
    }
    if (cp866 >= 1 && cp866 <= 26) return code(kLetterScan[cp866 - 1], cp866);
    // Only the scan code comes from the folded key; the character stays as typed. X gives 2D58h
    // and x gives 2D78h.
    char latin = physicalKey(kCp866ToUnicode[cp866]);
    return code(latin ? scanOf(latin) : 0, cp866);
}

KeyCode unicodeKey(char32_t cp, unsigned mods) {
    // These keys are met before the modifiers are looked at, so that Ctrl with 13 takes the Enter
    // row's 1C0Ah and is not sought among the character keys.
    switch (cp) {
    case 13: return namedKey(NamedKey::Enter, mods);
    case 9: return namedKey(NamedKey::Tab, mods);
    case 27: return namedKey(NamedKey::Esc, mods);
    case 8: case 127: return namedKey(NamedKey::Backspace, mods);
    default: break;
    }
    if (mods & (kModAlt | kModCtrl)) {
        char latin = physicalKey(cp);
        uint8_t scan = latin ? scanOf(latin) : 0;
        if (scan == 0) return 0;
        if (mods & kModAlt) return altOf(scan);
        // This must precede ctrlOf, which ignores Shift and would return plain Ctrl-Z. The test is
        // on the physical key, so Ctrl-Shift-я gives the same code.
        if ((mods & kModShift) && latin == 'z') return key::CtrlShiftZ;
        KeyCode c = ctrlOf(latin, scan);
        if (c) return c;
        // Ctrl-5, for example, gives 0635h, the code of 5 alone. Shift is dropped along with Ctrl.
        mods = 0;  // Ctrl with a key that has no control code types the key itself
    }
    if (mods & kModShift) {
        // Shift alters letters only. Other characters are taken as they came, so 1 with Shift
        // keeps the code of 1.
        if ((cp >= 'a' && cp <= 'z') || (cp >= 0x0430 && cp <= 0x044F)) cp -= 0x20;
        if (cp == 0x0451) cp = 0x0401;
    }
    if (cp < 0x20) return charKey(static_cast<uint8_t>(cp));
    int b = unicodeToCp866(cp);
    return b <= 0 ? 0 : charKey(static_cast<uint8_t>(b));
}

KeyCode withModifiers(KeyCode k, unsigned mods) {
    if (mods == 0) return k;
    // Only the plain column is compared, so Home with Ctrl becomes 7700h, while a code that is
    // already Ctrl-Home matches no row and comes back as it is.
    for (size_t i = 0; i < std::size(kNamedKeys); ++i)
        if (kNamedKeys[i].plain == k) return namedKey(static_cast<NamedKey>(i), mods);
    uint8_t ch = keyChar(k);
    // Shift alone changes nothing here, as the character already shows it. If unicodeKey finds no
    // code, the key is kept without its modifiers.
    if (ch != 0 && (mods & (kModAlt | kModCtrl))) {
        KeyCode m = unicodeKey(kCp866ToUnicode[ch], mods);
        if (m) return m;
    }
    return k;
}

// None of the results is itself a case, so applying this twice gives the same key as once.
KeyCode alternativeKey(KeyCode k) {
    switch (k) {
    case key::Alt1: return key::AltF1;
    case key::Alt5: return key::AltF5;
    case key::Alt0: return key::F10;
    default: return k;
    }
}

// Names of the system's own keys, for texts and key scripts alike.
constexpr struct { KeyCode code; const char* name; const char* scriptName; } kOwnKeys[] = {
    {key::CtrlShiftZ, "Ctrl-Shift-Z", "C-S-z"},
    {key::PasteBegin, "PasteBegin", "PasteBegin"},
    {key::PasteEnd, "PasteEnd", "PasteEnd"},
};

std::string keyName(KeyCode k) {
    if (k == 0x3920) return "Space";
    for (const auto& own : kOwnKeys)
        if (own.code == k) return own.name;
    for (const KeyRow& r : kNamedKeys) {
        // The plain code is compared first because several rows repeat it in other columns: 4700h
        // must be named Home, not Shift-Home.
        if (k == r.plain) return r.name;
        if (k == r.ctrl) return std::string("Ctrl-") + r.name;
        if (k == r.alt) return std::string("Alt-") + r.name;
        if (k == r.shift) return std::string("Shift-") + r.name;
    }
    const uint8_t scan = keyScan(k), ch = keyChar(k);
    // The scan code must be that of the letter itself: 2E03h is Ctrl-C because 2Eh is the C key.
    if (ch >= 1 && ch <= 26 && scan == kLetterScan[ch - 1]) return std::string("Ctrl-") + char('@' + ch);
    if (ch == 0) {
        // Scan 03h is also the 2 key in kSymbolScan, so without this test the loop below would
        // call the code Alt-2.
        if (k == 0x0300) return "Ctrl-@";
        // Alt-0 is 8100h: 81h less 78h is 9, the position of 0 in the string.
        if (scan >= 0x78 && scan <= 0x83) return std::string("Alt-") + "1234567890-="[scan - 0x78];
        for (int i = 0; i < 26; ++i)
            if (kLetterScan[i] == scan) return std::string("Alt-") + char('A' + i);
        for (const SymbolScan& s : kSymbolScan)
            if (s.scan == scan && scan != 0x39) return std::string("Alt-") + s.plain;
    } else {
        if (k == 0x1A1B) return "Ctrl-[";
        if (k == 0x1B1D) return "Ctrl-]";
        if (k == 0x2B1C) return "Ctrl-\\";
        if (k == 0x071E) return "Ctrl-^";
        if (k == 0x0C1F) return "Ctrl-_";
        if (ch < 0x20) return std::string("Ctrl-") + char('@' + ch);
        return std::string(cp866GlyphUtf8(ch));
    }
    char buf[16];
    // parseKeyName reads this form back, so a code without a name can still be written in a key
    // script.
    std::snprintf(buf, sizeof buf, "0x%04X", k);
    return buf;
}

KeyCode parseKeyName(std::string_view name) {
    if (name == "lt") return charKey('<');
    for (const auto& own : kOwnKeys)
        if (name == own.scriptName) return own.code;
    if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X')) {
        unsigned v = 0;
        for (char c : name.substr(2)) {
            int d = (c >= '0' && c <= '9') ? c - '0'
                  : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                  : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
            // The bound is tested before the next digit is added, so v cannot pass FFFFh. Leading
            // zeros do not count towards it.
            if (d < 0 || v > 0xFFF) return 0;
            v = v * 16 + static_cast<unsigned>(d);
        }
        return static_cast<KeyCode>(v);
    }
    unsigned mods = 0;
    // At least one character must remain after a prefix, so C-- is Ctrl with the minus key, while
    // C- alone ends as 0. Prefixes may be combined in any order; the long form Ctrl- that keyName
    // writes is not accepted.
    while (name.size() > 2 && name[1] == '-') {
        switch (name[0]) {
        case 'C': mods |= kModCtrl; break;
        case 'A': mods |= kModAlt; break;
        case 'S': mods |= kModShift; break;
        default: return 0;
        }
        name.remove_prefix(2);
    }
    // Replaced after the prefixes are gone, so that C-BS finds the Backspace row too and gives
    // 0E7Fh.
    if (name == "BS") name = "Backspace";
    for (size_t i = 0; i < std::size(kNamedKeys); ++i)
        if (name == kNamedKeys[i].name) return namedKey(static_cast<NamedKey>(i), mods);
    Utf8Decoder dec;
    long cp = -1;
    size_t used = 0;
    while (used < name.size() && cp < 0) cp = dec.feed(static_cast<uint8_t>(name[used++]));
    // The rest must be exactly one whole UTF-8 character. An empty name, a broken sequence or a
    // longer word such as ab gives 0.
    if (cp < 0 || used != name.size()) return 0;
    return unicodeKey(static_cast<char32_t>(cp), mods);
}

}  // namespace korventa::platform
