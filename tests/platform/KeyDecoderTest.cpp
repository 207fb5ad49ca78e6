// The key decoder against what real terminals were measured to send for every key the system
// uses (xterm, VTE, Konsole, kitty with and without its protocol, mlterm, tmux, the Linux
// console), including the forms that can be mistaken for one another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/KeyDecoder.h"
#include "platform/Keys.h"

namespace korventa::platform {
namespace {

struct Case {
    const char* terminal;
    std::string bytes;
    KeyCode expected;
};

std::string hex(std::string_view s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    return out;
}

// Decodes every key of `bytes` as one read followed by the Esc wait.
std::vector<KeyCode> decodeAll(std::string_view bytes, const DecoderOptions& opt = {}) {
    std::vector<KeyCode> keys;
    while (!bytes.empty()) {
        Decoded d = decodeKey(bytes, false, opt);
        if (d.kind == DecodeKind::NeedMore) d = decodeKey(bytes, true, opt);
        if (d.kind == DecodeKind::Key) keys.push_back(d.code);
        if (d.length == 0) break;
        bytes.remove_prefix(d.length);
    }
    return keys;
}

TEST(KeyDecoder, MeasuredSequencesGiveDosCodes) {
    const Case cases[] = {
        {"all", "\x1bOP", key::F1},
        {"all", "\x1bOS", key::F4},
        {"all", "\x1b[15~", key::F5},
        {"all", "\x1b[20~", key::F9},
        {"all", "\x1b[21~", key::F10},
        {"kitty+u", "\x1b[P", key::F1},
        {"kitty+u", "\x1b[R", key::F3},
        {"linux", "\x1b[[A", key::F1},
        {"linux", "\x1b[[E", key::F5},
        {"xterm", "\x1b[1;5P", key::CtrlF1},
        {"konsole", "\x1bO5P", key::CtrlF1},
        {"xterm", "\x1b[1;3P", key::AltF1},
        {"konsole", "\x1bO3P", key::AltF1},
        {"xterm", "\x1b[1;5S", key::CtrlF4},
        {"konsole", "\x1bO5S", key::CtrlF4},
        {"xterm", "\x1b[1;5R", 0x6000},  // Ctrl-F3, not a cursor report
        {"all", "\x1b[15;3~", key::AltF5},
        {"xterm+1036", "\x1bx", key::AltX},
        {"kitty+u", "\x1b[120;3u", key::AltX},
        {"russian", "\x1b\xd1\x87", key::AltX},  // Alt+ч: the same physical key
        {"kitty+u", "\x1b[1095::120;3u", key::AltX},
        {"all", "\x1b" "2", key::Alt2},
        {"all", "\x1b" "4", key::Alt4},
        {"all", "\x1b" "7", key::Alt7},
        {"kitty+u", "\x1b[50;3u", key::Alt2},
        {"all", "\x1b[5;5~", key::CtrlPgUp},
        {"all", "\x1b[6;5~", key::CtrlPgDn},
        {"all", "\x1b[1;5D", key::CtrlLeft},
        {"all", "\x1b[1;5C", key::CtrlRight},
        {"all", "\r", key::Enter},
        {"xterm+mok", "\x1b[27;5;13~", key::CtrlEnter},
        {"kitty+u", "\x1b[13;5u", key::CtrlEnter},
        {"all", "\n", key::CtrlJ},
        {"kitty+u", "\x1b[106;5u", key::CtrlJ},
        {"all", "\x7f", key::Backspace},
        {"all", "\x08", key::CtrlBackspace},
        {"kitty+u", "\x1b[127;5u", key::CtrlBackspace},
        {"kitty+u", "\x1b[104;5u", key::CtrlBackspace},  // Ctrl-H stands for it everywhere
        {"all", "\x1b[2~", key::Ins},
        {"all", "\x1b[3~", key::Del},
        {"xterm", "\x1b[H", key::Home},
        {"xterm smkx", "\x1bOH", key::Home},
        {"tmux", "\x1b[1~", key::Home},
        {"xterm", "\x1b[F", key::End},
        {"tmux", "\x1b[4~", key::End},
        {"all", "\x1b[A", key::Up},
        {"all", "\x1bOB", key::Down},
        {"kitty+u", "\x1b[27u", key::Esc},
        {"all", "\x13", key::CtrlS},
        {"all", "\x11", key::CtrlQ},
        {"all", "\x03", key::CtrlC},
        {"kitty+u", "\x1b[115;5u", key::CtrlS},
        {"kitty+u", "\x1b[99;5u", key::CtrlC},
        {"kitty+u", "\x1b[1092::97;5u", 0x1E01},  // Ctrl+Ф on the Russian layout is Ctrl-A
        {"all", "\x14", key::CtrlT},
        {"all", "\x19", 0x1519},
        {"all", "\x0b", 0x250B},
        {"all", "\x05", 0x1205},
        {"all", "\t", key::Tab},
        {"all", "\x1b[Z", key::ShiftTab},
        {"all", "a", 0x1E61},
        {"all", "A", 0x1E41},
        {"russian", "\xd0\xb0", 0x21A0},  // а: CP866 A0h on the F key
        {"russian", "\xd0\xaf", 0x2C9F},  // Я: CP866 9Fh on the Z key
        {"russian", "\xd1\x91", 0x29F1},  // ё
        // The alternative keys.
        {"all", "\x1b" "1", key::AltF1},
        {"all", "\x1b" "5", key::AltF5},
        {"all", "\x1b" "0", key::F10},
        {"kitty+u", "\x1b[48;3u", key::F10},
    };
    for (const Case& c : cases) {
        Decoded d = decodeKey(c.bytes, false);
        EXPECT_EQ(d.kind, DecodeKind::Key) << c.terminal << ": " << hex(c.bytes);
        EXPECT_EQ(d.length, c.bytes.size()) << c.terminal << ": " << hex(c.bytes);
        EXPECT_EQ(d.code, c.expected) << c.terminal << ": " << hex(c.bytes) << " gave "
                                      << keyName(d.code) << ", wanted " << keyName(c.expected);
    }
}

TEST(KeyDecoder, EscIsTheEscKeyOnlyAfterTheWait) {
    // A lone Esc, or Esc with the start of a sequence, may be the first bytes of a longer key.
    for (std::string partial : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b\xd1", "\xd1"}) {
        EXPECT_EQ(decodeKey(partial, false).kind, DecodeKind::NeedMore) << hex(partial);
    }
    Decoded esc = decodeKey("\x1b", true);
    EXPECT_EQ(esc.kind, DecodeKind::Key);
    EXPECT_EQ(esc.code, key::Esc);
    // When nothing followed, ESC [ and ESC O were Alt with those keys; a cut sequence is dropped.
    EXPECT_EQ(decodeKey("\x1b[", true).code, 0x1A00);
    EXPECT_EQ(decodeKey("\x1bO", true).code, 0x1800);
    EXPECT_EQ(decodeKey("\x1b[1;5", true).kind, DecodeKind::Skip);
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
    // Keys typed faster than they are read, and tmux's held-back Esc followed by Ctrl-S.
    EXPECT_EQ(decodeAll("\x1bOP\x1b[21~a\r"),
              (std::vector<KeyCode>{key::F1, key::F10, 0x1E61, key::Enter}));
    EXPECT_EQ(decodeAll("\x1b\x13"), (std::vector<KeyCode>{key::Esc, key::CtrlS}));
    EXPECT_EQ(decodeAll("\x1b\x1b"), (std::vector<KeyCode>{key::Esc, key::Esc}));
    EXPECT_EQ(decodeAll("\x1b\x1bOP"), (std::vector<KeyCode>{key::AltF1}));
}

TEST(KeyDecoder, TerminalRepliesAreNotKeys) {
    const std::string replies[] = {
        "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",  // device attributes
        "\x1b[?0u",                                // kitty protocol flags
        "\x1b[12;40R",                             // cursor position
        "\x1b_Gi=31;OK\x1b\\",                     // kitty graphics answer
        "\x1b]11;rgb:0000/0000/0000\a",            // colour query answer
        "\x1b[?2;0;640;480S",                      // graphics geometry
    };
    for (const std::string& r : replies) {
        Decoded d = decodeKey(r, false);
        EXPECT_EQ(d.kind, DecodeKind::Reply) << hex(r);
        EXPECT_EQ(d.length, r.size()) << hex(r);
    }
    // Releases (kitty with event types) and keys the system has no use for leave no key.
    EXPECT_EQ(decodeKey("\x1b[97;1:3u", false).kind, DecodeKind::Skip);
    EXPECT_EQ(decodeKey("\x1b[57441u", false).kind, DecodeKind::Skip);
    // xterm without the Meta mode sends Alt-X as ø: no CP866 character, no key.
    EXPECT_EQ(decodeKey("\xc3\xb8", false).kind, DecodeKind::Skip);
}

// Ctrl-Shift-Z is Ctrl-Z to a legacy terminal; where the terminal tells them apart, so do we.
TEST(KeyDecoder, CtrlShiftZIsToldApartWhereTheTerminalSaysSo) {
    const Case cases[] = {
        {"all", "\x1a", key::CtrlZ},
        {"all", "\x15", key::CtrlU},
        {"kitty+u", "\x1b[122;5u", key::CtrlZ},
        {"kitty+u", "\x1b[122;6u", key::CtrlShiftZ},
        {"kitty+u russian", "\x1b[1103:1071:122;6u", key::CtrlShiftZ},  // Ctrl-Shift-Я
        {"xterm+mok", "\x1b[27;6;90~", key::CtrlShiftZ},
        {"kitty+u", "\x1b[120;6u", 0x2D18},  // Ctrl-Shift-X stays Ctrl-X
    };
    for (const Case& c : cases) EXPECT_EQ(decodeKey(c.bytes, false).code, c.expected) << c.terminal << ": " << hex(c.bytes);
}

// Decodes a paste as the terminal backend does: keys, then the paste's text once it has begun.
std::vector<KeyCode> decodeWithPastes(std::string_view bytes, bool timedOutAtEnd = true) {
    std::vector<KeyCode> keys;
    bool pasting = false;
    while (!bytes.empty()) {
        Decoded d = pasting ? decodePasted(bytes, false) : decodeKey(bytes, false);
        if (d.kind == DecodeKind::NeedMore) {
            if (!timedOutAtEnd) break;
            d = pasting ? decodePasted(bytes, true) : decodeKey(bytes, true);
        }
        if (d.kind == DecodeKind::Key) {
            keys.push_back(d.code);
            if (d.code == key::PasteBegin) pasting = true;
            if (d.code == key::PasteEnd) pasting = false;
        }
        bytes.remove_prefix(d.length);
    }
    return keys;
}

TEST(KeyDecoder, APasteIsTextBetweenItsBeginAndEnd) {
    // CR, LF and TAB are the keys that type them; UTF-8 is CP866; an Esc inside is dropped,
    // and so is a character CP866 lacks; control bytes come as themselves, not as keys' codes.
    EXPECT_EQ(decodeWithPastes("x\x1b[200~a\r\n\t\xd0\xb1\x1bq\xe2\x98\x83\x08\x7f\x1b[A\x1b[201~y"),
              (std::vector<KeyCode>{0x2D78, key::PasteBegin, 0x1E61, key::Enter, key::CtrlJ,
                                    key::Tab, 0x33A1, 0x1071, key::Backspace, 0x007F, 0x1A5B,
                                    0x1E41, key::PasteEnd, 0x1579}));
    // The end split over two reads waits for its rest.
    EXPECT_EQ(decodePasted("\x1b[20", false).kind, DecodeKind::NeedMore);
    EXPECT_EQ(decodePasted("\xd0", false).kind, DecodeKind::NeedMore);
    // A paste whose end never comes: the user's lone Esc ends it.
    EXPECT_EQ(decodeWithPastes("\x1b[200~ab\x1b"),
              (std::vector<KeyCode>{key::PasteBegin, 0x1E61, 0x3062, key::PasteEnd}));
    // Outside a paste a stray end is a key nothing uses.
    EXPECT_EQ(decodeKey("\x1b[201~", false).code, key::PasteEnd);
}

TEST(KeyDecoder, BackspaceFollowsTheTerminalsEraseCharacter) {
    DecoderOptions ctrlH;
    ctrlH.backspaceIsCtrlH = true;
    EXPECT_EQ(decodeKey("\x08", false, ctrlH).code, key::Backspace);
    EXPECT_EQ(decodeKey("\x7f", false, ctrlH).code, key::CtrlBackspace);
}

TEST(KeyDecoder, LinuxConsoleModifiersComeFromTheKernel) {
    // The console sends Ctrl-F1 as F1; the backend adds the shift state it asks for.
    EXPECT_TRUE(consoleModifiable(key::F1));
    EXPECT_TRUE(consoleModifiable(key::PgUp));
    EXPECT_FALSE(consoleModifiable(0x1E61));
    EXPECT_EQ(withModifiers(key::F1, kModCtrl), key::CtrlF1);
    EXPECT_EQ(withModifiers(key::F4, kModCtrl), key::CtrlF4);
    EXPECT_EQ(withModifiers(key::PgUp, kModCtrl), key::CtrlPgUp);
    EXPECT_EQ(withModifiers(key::Left, kModCtrl), key::CtrlLeft);
    EXPECT_EQ(withModifiers(key::F1, kModShift), 0x5400);
}

TEST(KeyNames, NamesAndScriptNamesRoundTrip) {
    const struct { const char* script; KeyCode code; const char* name; } cases[] = {
        {"F10", key::F10, "F10"},          {"C-PgUp", key::CtrlPgUp, "Ctrl-PgUp"},
        {"A-x", key::AltX, "Alt-X"},       {"A-F1", key::AltF1, "Alt-F1"},
        {"C-s", key::CtrlS, "Ctrl-S"},     {"Enter", key::Enter, "Enter"},
        {"C-Enter", key::CtrlEnter, "Ctrl-Enter"}, {"C-BS", key::CtrlBackspace, "Ctrl-Backspace"},
        {"S-F1", 0x5400, "Shift-F1"},      {"A-7", key::Alt7, "Alt-7"},
        {"lt", 0x333C, "<"},               {"0x1F13", key::CtrlS, "Ctrl-S"},
        {"C-j", key::CtrlJ, "Ctrl-J"},
        {"C-S-z", key::CtrlShiftZ, "Ctrl-Shift-Z"}, {"C-z", key::CtrlZ, "Ctrl-Z"},
        {"PasteBegin", key::PasteBegin, "PasteBegin"}, {"PasteEnd", key::PasteEnd, "PasteEnd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseKeyName(c.script), c.code) << c.script;
        EXPECT_EQ(keyName(c.code), c.name) << c.script;
    }
    EXPECT_EQ(parseKeyName("Nonsense"), 0);
    EXPECT_EQ(parseKeyName("Q-x"), 0);
}

}  // namespace
}  // namespace korventa::platform
