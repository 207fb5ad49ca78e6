// The editor alone on the headless screen, opened as the main menu opens it, with keys typed
// into its loop and the screens it showed while it waited for them.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IdeSupport.h"
#include "ide/Editor.h"
#include "platform/Headless.h"
#include "platform/Keyboard.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

namespace korventa::ide::test {

class EditorTest : public ::testing::Test {
protected:
    EditorTest() : kbd(&keys), win(scr, kbd), ed(scr, kbd, win, buf) {
        scr.setSoundDevice(&sound);
        scr.fillAt(80 * 25, 0xB1, 1, 1, 0x71);
        win.frameStyle = screen::kDoubleFrame;
        win.scheme.sound = false;
        keys.onWait = [this](size_t) { seen.push_back(screenText(scr)); };
    }

    // Opens the window as the main menu does, on these lines (UTF-8).
    void open(const std::vector<std::string>& lines) {
        buf.lines.clear();
        for (const auto& l : lines) buf.lines.push_back(cp(l));
        if (buf.lines.empty()) buf.lines.emplace_back();
        buf.maxLineLength = 150;
        ed.history = EditHistory{};  // the text is new: the first key starts its history
        ed.block = TextBlock{};
        ed.modified = false;
        ed.editorOpen = true;
        ed.resetView();
        ed.openWindow();
    }
    // Types a key script; the editor's loop ends at the Esc that follows the script.
    void press(const std::string& script) {
        keys.reset(script);
        ed.editLoop();
        EXPECT_EQ(keys.script.overruns(), 1) << "the script left the editor early: " << script;
    }
    // The keys of a terminal's paste of `utf8`: its text between the paste's begin and end,
    // every character as the key that types it.
    static std::string pasteKeys(const std::string& utf8) {
        std::string s = "<PasteBegin>";
        for (char c : utf8) {
            switch (c) {
            case '\r': s += "<Enter>"; break;
            case '\n': s += "<C-j>"; break;
            case '\t': s += "<Tab>"; break;
            case '<': s += "<lt>"; break;
            default: s += c; break;
            }
        }
        return s + "<PasteEnd>";
    }
    std::string line(int i) const { return utf(buf.lines[static_cast<size_t>(i)]); }
    std::vector<std::string> text() const {
        std::vector<std::string> out;
        for (const auto& l : buf.lines) out.push_back(utf(l));
        return out;
    }
    std::string row(int r, int x1 = 1, int x2 = 80) const { return rowText(scr, r, x1, x2); }
    // The status on the bottom frame row, up to its "]".
    std::string status() const {
        const std::string s = row(ed.top + ed.height + 1, 5, 23);
        return s.substr(0, s.find(']') + 1);
    }
    uint8_t attrAt(int r, int c) const { return screen::cellAttr(scr.cell(r, c)); }
    // True when some screen shown while waiting for a key held the text.
    bool shown(const std::string& utf8) const {
        for (const auto& s : seen)
            if (s.find(utf8) != std::string::npos) return true;
        return false;
    }

    screen::Screen scr;
    PacedKeys keys;
    platform::Keyboard kbd;
    platform::RecordedSound sound;
    screen::Windows win;
    EditorBuffer buf;
    Editor ed;
    std::vector<std::string> seen;  // each screen at a key wait, as text
};

}  // namespace korventa::ide::test
