// The headless backend, for tests and scripted runs: keys come from a script of readable names
// and the screen goes out as a dump of its cells, so that every screen test is data.
//
// A key script is plain text, each character one key (UTF-8, Cyrillic included, typed with its
// key on the Russian layout), with named keys in angle brackets: <F10>, <C-PgUp>, <A-x>,
// <S-F1>, <Enter>, <Esc>, <BS>, <C-BS>, <Tab>, <Up>, <Del>, <C-s>, <lt> for '<', or a code
// such as <0x1F13>. Newlines in a script are ignored; <Enter> is the Enter key.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Devices.h"

namespace korventa::platform {

// Parses a key script into codes. False, with the offending part in `error`, on a bad name.
bool parseKeyScript(std::string_view script, std::vector<KeyCode>& out, std::string& error);

class ScriptedKeys final : public KeySource {
public:
    ScriptedKeys() = default;
    explicit ScriptedKeys(std::string_view script) { add(script); }
    // Appends keys; a bad script adds nothing and leaves the reason in error().
    bool add(std::string_view script);
    // Starts afresh with this script.
    bool reset(std::string_view script) {
        keys_.clear();
        next_ = 0;
        overruns_ = 0;
        return add(script);
    }
    const std::string& error() const { return error_; }

    KeyCode waitKey() override;
    bool keyWaiting() override { return next_ < keys_.size(); }
    const std::atomic<uint32_t>& asyncKeys() const override { return none_; }

    size_t remaining() const { return keys_.size() - next_; }
    // Reads past the end of the script; each gets Esc, so that dialogs close and a test that
    // asked for more keys than it gave fails on this count instead of hanging.
    int overruns() const { return overruns_; }

private:
    std::vector<KeyCode> keys_;
    size_t next_ = 0;
    int overruns_ = 0;
    std::string error_;
    std::atomic<uint32_t> none_{0};
};

// Records the speaker instead of sounding it, and never waits: "bell", "tone 100", "pause 20",
// "tone 0", separated by blanks.
class RecordedSound final : public SoundDevice {
public:
    void bell() override { add("bell"); }
    void tone(unsigned hz) override { add("tone " + std::to_string(hz)); }
    void pause(unsigned ms) override { add("pause " + std::to_string(ms)); }
    std::string log;
    void clear() { log.clear(); }

private:
    void add(const std::string& event) {
        if (!log.empty()) log += ' ';
        log += event;
    }
};

// Cell dumps of a rectangle of the 80 x 25 screen (columns and rows from 1, inclusive), one
// line per row: the characters as UTF-8 glyphs, and the attributes as runs "1E*10 71*3".
std::string dumpText(const uint16_t* cells, int x1, int y1, int x2, int y2);
std::string dumpAttrs(const uint16_t* cells, int x1, int y1, int x2, int y2);
// The whole screen: each row's text, then its attribute runs on the next line.
std::string dumpScreen(const uint16_t* cells);

}  // namespace korventa::platform
