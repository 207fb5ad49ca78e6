// An interpreter on a screen model, with keys from a string and console output collected as
// text, for tests that drive the reader, the engine and the writer directly.
#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "ide/EditorBuffer.h"
#include "platform/Cp866.h"
#include "platform/Devices.h"
#include "platform/Keyboard.h"
#include "screen/Screen.h"
#include "screen/ScreenConsole.h"
#include "toplevel/Interpreter.h"
#include "toplevel/RunSettings.h"

namespace korventa::testing {

class ScriptKeys : public platform::KeySource {
public:
    std::string keys;  // CP866; once used up, every key is F10
    platform::KeyCode waitKey() override {
        if (keys.empty()) return platform::keyExtended(0x44);
        uint8_t c = static_cast<uint8_t>(keys.front());
        keys.erase(0, 1);
        return c;
    }
    bool keyWaiting() override { return true; }
    const std::atomic<uint32_t>& asyncKeys() const override { return none_; }

private:
    std::atomic<uint32_t> none_{0};
};

class CollectSink : public platform::ConsoleSink {
public:
    std::string text;  // CP866 bytes as written
    void consoleBytes(const char* data, size_t size) override { text.append(data, size); }
    void flush() override {}
};

struct TestInterpreter {
    screen::Screen screen;
    screen::ScreenConsole console{screen};
    ScriptKeys keys;
    platform::Keyboard keyboard{&keys};
    CollectSink sink;
    ide::EditorBuffer buffer;
    std::unique_ptr<Interpreter> in;

    TestInterpreter() {
        screen.setSink(&sink);
        in = std::make_unique<Interpreter>(console, keyboard);
        RunSettings settings;
        settings.text = &buffer;
        // Tests run on the main thread's stack: leave them a generous part of it.
        settings.stackAvailable = size_t(4) << 20;
        configureRun(*in, settings);
        in->resetRun(RunMode{});
        in->fromEditor = false;
        in->store.setPermanent(false);
        in->store.readingClauses = true;
    }

    // Reads one clause or query (UTF-8 text) as the top level reads a line.
    term::Node* read(const std::string& utf8) {
        in->clauseFirstLine = platform::utf8ToCp866(utf8);
        in->firstLineTaken = false;
        in->fromEditor = true;
        in->endOfText = true;
        in->readPastEnd = false;
        in->startQuery();
        return in->readClause();
    }

    // The term as showTerm writes it on the screen, in UTF-8.
    std::string show(term::Node* t) {
        sink.text.clear();
        in->showTerm(t);
        return platform::cp866ToUtf8(sink.text);
    }
};

}  // namespace korventa::testing
