// The key decoder: what terminals send, turned into DOS key codes. A pure function of the bytes
// read so far and of whether the short Esc wait has passed, so that every form terminals use
// (CSI, SS3, Konsole, the Linux console, modifyOtherKeys, CSI u, Alt as an Esc prefix, UTF-8)
// can be checked from a table without a terminal.
#pragma once
#include <cstddef>
#include <string_view>

#include "platform/Devices.h"

namespace korventa::platform {

enum class DecodeKind : uint8_t {
    NeedMore,  // the bytes begin a sequence that may go on; wait (at most the Esc wait) for more
    Key,       // `code` is the key; `length` bytes were used
    Reply,     // `length` bytes are a terminal's answer to a query (device attributes, ...)
    Skip,      // `length` bytes mean nothing to the system (key releases, broken sequences)
};

struct Decoded {
    DecodeKind kind;
    size_t length;
    KeyCode code;
};

struct DecoderOptions {
    // The terminal's Backspace sends ^H (its erase character is ^H): then 08 is Backspace and DEL
    // is Ctrl-Backspace, the other way round from the usual.
    bool backspaceIsCtrlH = false;
    // Alt-1, Alt-5 and Alt-0 stand for Alt-F1, Alt-F5 and F10 (see alternativeKey).
    bool alternativeKeys = true;
};

// Decodes the first key of `bytes` (not empty). `timedOut` says that no more bytes came within
// the Esc wait: a lone Esc is then the Esc key, and an unfinished sequence is given up.
Decoded decodeKey(std::string_view bytes, bool timedOut, const DecoderOptions& options = {});

// Decodes the first character of a paste's text, which the terminal sends between ESC [200~
// (decoded by decodeKey as key::PasteBegin) and ESC [201~: every byte is text, CR, LF and TAB
// included, each given as the key that types it; the end comes as key::PasteEnd. Escapes inside
// the text are dropped, and so are characters code page 866 lacks.
Decoded decodePasted(std::string_view bytes, bool timedOut);

// True when a key is one whose Ctrl, Alt and Shift forms the Linux console does not send, so the
// modifiers have to be asked of the kernel: the function keys and the navigation block.
bool consoleModifiable(KeyCode k);

}  // namespace korventa::platform
