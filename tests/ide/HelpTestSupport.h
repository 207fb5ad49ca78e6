// Shared by the help tests: a viewer over the headless screen with scripted keys that lets the
// test look at the screen at every key wait, help files written to a scratch directory, and a
// builder for help files byte by byte (for the damaged and hostile ones the compiler never makes).
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../support/WatchedKeys.h"
#include "ide/Help.h"
#include "ide/HelpCompiler.h"
#include "ide/HelpFile.h"
#include "platform/Cp866.h"
#include "platform/Headless.h"

namespace korventa::ide::testing {

inline std::string cp(const std::string& utf8) { return platform::utf8ToCp866(utf8); }

using korventa::testing::WatchedKeys;

// A topic for the byte builder: previous and next page and the raw text bytes.
struct RawTopic {
    uint16_t prev = 0, next = 0;
    std::string text;
};

// A help file with the given header fields and topics; the table and offsets are computed
// unless the test overrides them afterwards.
inline std::string buildHelpFile(HelpHeader h, const std::vector<RawTopic>& topics,
                                 const std::string& index = "") {
    h.tableSize = static_cast<uint32_t>(4 * (topics.size() + 1));
    h.indexSize = static_cast<uint32_t>(index.size());
    if (!index.empty()) h.hasIndex = 1;
    std::string out;
    h.encode(out);
    uint32_t offset = kHelpHeaderSize + h.tableSize + h.indexSize;
    std::string body;
    for (const RawTopic& t : topics) {
        appendLe32(out, offset + static_cast<uint32_t>(body.size()));
        appendLe16(body, t.prev);
        appendLe16(body, t.next);
        body += t.text;
    }
    appendLe32(out, offset + static_cast<uint32_t>(body.size()));
    return out + index + body;
}

inline HelpHeader smallHeader(uint8_t width = 20, uint8_t height = 6) {
    HelpHeader h;
    h.width = width;
    h.height = height;
    h.textFg = 7;
    h.linkFg = 14;
    h.selFg = 0;
    h.windowBg = 1;
    h.selBg = 3;
    h.contentsTopic = 1;
    h.missingTopic = 1;
    return h;
}

// A link's bytes: open, the text, close and the target.
inline std::string link(const std::string& text, uint16_t target) {
    std::string s(1, static_cast<char>(kHelpLinkOpen));
    s += text;
    s += static_cast<char>(kHelpLinkClose);
    appendLe16(s, target);
    return s;
}

class HelpFixture : public ::testing::Test {
protected:
    HelpFixture() : kbd(&keys), win(scr, kbd), viewer(scr, kbd, win) {
        win.frameStyle = screen::kDoubleFrame;
        win.scheme.sound = false;
        scr.fillAt(80 * 25, 0xB1, 1, 1, 0x71);  // the desktop pattern under the viewer
        dir = std::filesystem::temp_directory_path() /
              ("korventa-help-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    ~HelpFixture() override { std::filesystem::remove_all(dir); }

    std::string writeFile(const std::string& bytes, const std::string& name = "korv.hlp") {
        auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Compiles a help source (UTF-8) and opens the result.
    void openSource(const std::string& source) {
        auto r = compileHelp(source);
        ASSERT_TRUE(r.errors.empty()) << r.errors.front();
        topics = r.topicOfId;
        ASSERT_TRUE(viewer.openHelpFile(writeFile(r.bytes)));
    }
    void openBytes(const std::string& bytes) { ASSERT_TRUE(viewer.openHelpFile(writeFile(bytes))); }
    void script(const std::string& s) { ASSERT_TRUE(keys.keys.add(s)) << keys.keys.error(); }

    // One screen row, cells from..to, as UTF-8.
    std::string row(int r, int from = 1, int to = 80) const {
        std::string out;
        for (int c = from; c <= to; ++c) out += platform::cp866GlyphUtf8(screen::cellChar(scr.cell(r, c)));
        return out;
    }
    uint8_t attrAt(int r, int c) const { return screen::cellAttr(scr.cell(r, c)); }

    screen::Screen scr;
    WatchedKeys keys;
    platform::Keyboard kbd;
    screen::Windows win;
    HelpViewer viewer;
    std::filesystem::path dir;
    std::map<std::string, int> topics;
};

}  // namespace korventa::ide::testing
