// The DOS key codes of the PC keyboard: which scan code and character each key and modifier
// gives (the BIOS keyboard table), the names the system uses for keys ("Ctrl-PgUp", "Alt-F1"),
// and the alternative keys that stand in for the ones common desktops keep to themselves.
// Everything that turns a key into a code, whatever the device, goes through this table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Devices.h"

namespace korventa::platform {

// Modifier bits as terminals number them (the xterm parameter less one).
constexpr unsigned kModShift = 1;
constexpr unsigned kModAlt = 2;
constexpr unsigned kModCtrl = 4;

// The keys the system names in its texts and tests; each is scan * 256 + character.
namespace key {
constexpr KeyCode Esc = 0x011B, Enter = 0x1C0D, CtrlEnter = 0x1C0A, CtrlJ = 0x240A,
                  Backspace = 0x0E08, CtrlBackspace = 0x0E7F, Tab = 0x0F09, ShiftTab = 0x0F00,
                  F1 = 0x3B00, F2 = 0x3C00, F3 = 0x3D00, F4 = 0x3E00, F5 = 0x3F00, F9 = 0x4300,
                  F10 = 0x4400, CtrlF1 = 0x5E00, CtrlF4 = 0x6100, AltF1 = 0x6800, AltF5 = 0x6C00,
                  Home = 0x4700, Up = 0x4800, PgUp = 0x4900, Left = 0x4B00, Right = 0x4D00,
                  End = 0x4F00, Down = 0x5000, PgDn = 0x5100, Ins = 0x5200, Del = 0x5300,
                  CtrlLeft = 0x7300, CtrlRight = 0x7400, CtrlPgDn = 0x7600, CtrlPgUp = 0x8400,
                  AltX = 0x2D00, Alt0 = 0x8100, Alt1 = 0x7800, Alt2 = 0x7900, Alt4 = 0x7B00,
                  Alt5 = 0x7C00, Alt7 = 0x7E00, CtrlC = 0x2E03, CtrlS = 0x1F13, CtrlQ = 0x1011,
                  CtrlT = 0x1414, CtrlU = 0x1615, CtrlZ = 0x2C1A;
// Keys the PC keyboard has no code for, given scan codes no BIOS key uses, so that everything
// that does not know them ignores them as an unknown extended key. Ctrl-Shift-Z, which the BIOS
// reports as Ctrl-Z, arrives told apart from terminals that say so (kitty's protocol,
// modifyOtherKeys) and from the graphics window. A paste from the terminal comes as its text
// between PasteBegin and PasteEnd.
constexpr KeyCode CtrlShiftZ = 0xF200, PasteBegin = 0xF000, PasteEnd = 0xF100;
}  // namespace key

// A non-modifier key of the keyboard that is not a character key: F1..F12, the navigation
// block, and the editing keys whose code changes with Ctrl and Alt. Names are those of keyName.
enum class NamedKey : uint8_t {
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Home, Up, PgUp, Left, Center, Right, End, Down, PgDn, Ins, Del,
    Enter, Esc, Backspace, Tab, Space,
    Count
};

// The code of a named key with modifiers; Alt wins over Ctrl, Ctrl over Shift, as on the PC.
KeyCode namedKey(NamedKey k, unsigned mods = 0);

// The code that the key typing this CP866 character gives, with its US-layout scan code (the
// physical key for Cyrillic letters on the Russian layout); scan 0 for characters no key types.
KeyCode charKey(uint8_t cp866);

// A key given as a Unicode character plus modifiers, as CSI u, modifyOtherKeys and Alt prefixes
// report it. Ctrl and Alt keep the physical key: Alt+ч is Alt-X. Returns 0 for no DOS key.
KeyCode unicodeKey(char32_t cp, unsigned mods);

// Adds modifiers to a decoded key (the Linux console reports them separately).
KeyCode withModifiers(KeyCode k, unsigned mods);

// The alternative keys for keys that desktops and consoles take away: Alt-1 for Alt-F1, Alt-5
// for Alt-F5, Alt-0 for F10. Any other key comes back unchanged.
KeyCode alternativeKey(KeyCode k);

// "F1", "Ctrl-PgUp", "Alt-X", "Enter", "Ctrl-S"; a character key is named by its glyph (UTF-8).
std::string keyName(KeyCode k);

// The inverse for key scripts: "F10", "C-PgUp", "A-x", "S-F1", "Enter", "C-s", "BS", "lt" (<),
// "0x1F13". Returns 0 when the name means nothing.
KeyCode parseKeyName(std::string_view name);

}  // namespace korventa::platform
