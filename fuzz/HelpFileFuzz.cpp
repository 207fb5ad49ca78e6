// Help files: whatever a help file holds, the viewer refuses it or shows it, and every key it
// answers to stays inside the file.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "ide/Help.h"
#include "platform/Cp866.h"
#include "platform/Headless.h"
#include "platform/Keyboard.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korventa;
    static std::string path = [] {
        char name[] = "/tmp/korventa-helpfuzz-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    screen::Screen scr;
    platform::ScriptedKeys keys;
    // Links, pages, the history and the index: then leave.
    keys.reset("<Tab><Enter><PgDn><PgDn><PgUp><Down><Right><Enter><A-F1><F1><Left><Up><Enter><Esc>");
    platform::Keyboard kbd(&keys);
    screen::Windows win(scr, kbd);
    ide::HelpViewer viewer(scr, kbd, win);
    if (viewer.openHelpFile(path)) {
        viewer.showHelp(ide::HelpMode::Contents);
        keys.reset("<Enter><Esc>");
        viewer.showHelpFor(platform::utf8ToCp866("ВЫВОД"));
    }
    return 0;
}
