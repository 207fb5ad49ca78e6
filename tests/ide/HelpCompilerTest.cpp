// The help compiler: a source compiled and read back with the viewer's own reader puts every row
// and link where the source put it; faulty sources are refused with their line; and the help
// that ships documents every built-in name, every error and the alternative keys.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "../support/TestInterpreter.h"
#include "HelpTestSupport.h"

namespace korventa::ide::testing {
namespace {

// The compiled file taken apart again with the viewer's reader: header, table, index, pages.
struct ReadBack {
    HelpHeader header;
    std::vector<HelpPage> pages;  // page k is pages[k - 1]
    std::string index;

    explicit ReadBack(const std::string& bytes) {
        uint8_t raw[kHelpHeaderSize];
        std::copy_n(bytes.begin(), kHelpHeaderSize, raw);
        header = HelpHeader::decode(raw);
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        int n = header.topicCount();
        for (int k = 1; k <= n; ++k) {
            uint32_t from = readLe32(b + kHelpHeaderSize + 4 * (k - 1));
            uint32_t to = readLe32(b + kHelpHeaderSize + 4 * k);
            EXPECT_LE(to - from, static_cast<uint32_t>(kHelpMaxTopicBytes)) << "page " << k;
            pages.push_back(*decodeHelpTopic(std::string_view(bytes).substr(from, to - from),
                                             header.width, header.height));
        }
        index = bytes.substr(header.indexOffset(), header.indexSize);
    }
    // Row r of page k as UTF-8, trailing blanks dropped.
    std::string row(int k, int r) const {
        const std::string& cells = pages[k - 1].cells;
        size_t from = static_cast<size_t>(r * header.width);
        std::string s = from < cells.size() ? cells.substr(from, header.width) : "";
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return platform::cp866ToUtf8(s);
    }
};

HelpCompileResult compile(const std::string& body, const std::string& head =
                                                       "@width 30\n@height 8\n@contents a\n@missing a\n") {
    return compileHelp(head + body);
}

TEST(HelpCompiler, LaysOutTextListsVerbatimLinesAndPagesAsTheSourceSays) {
    auto r = compile(
        "=== a Первая\n"
        "@index первая ЗАПИСЬ_В\n"
        "Текст абзаца, который длиннее строки и переносится по {пробелам|b} дальше.\n"
        "- пункт списка с продолжением на второй строке\n"
        "   verbatim  {x|b}\n"
        "\n"
        "конец\n"
        "=== b Вторая\n"
        "{{скобки}} {a}\n"
        "@page\n"
        "вторая страница\n",
        "@width 30\n@height 10\n@contents a\n@missing a\n");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ReadBack rb(r.bytes);
    EXPECT_EQ(rb.header.width, 30);
    EXPECT_EQ(rb.header.contentsTopic, 1);
    ASSERT_EQ(rb.pages.size(), 3u);  // a, b and b's second page
    EXPECT_EQ(r.topicOfId.at("b"), 2);

    // Page 1: title, empty row, wrapped paragraph, the list item with its hanging indent, the
    // verbatim row, the empty row, the last paragraph.
    std::vector<std::string> got;
    for (int i = 0; i < 10; ++i) got.push_back(rb.row(1, i));
    EXPECT_EQ(got, (std::vector<std::string>{
                       "Первая", "", "Текст абзаца, который длиннее", "строки и переносится по",
                       "пробелам дальше.", "- пункт списка с продолжением",
                       "  на второй строке", "   verbatim  x", "", "конец"}));
    ASSERT_EQ(rb.pages[0].links.size(), 2u);
    const HelpLink& l0 = rb.pages[0].links[0];
    EXPECT_EQ(std::tie(l0.startRow, l0.startCol, l0.endRow, l0.endCol, l0.target),
              std::make_tuple(4, 0, 4, 7, uint16_t{2}));
    const HelpLink& l1 = rb.pages[0].links[1];
    EXPECT_EQ(std::tie(l1.startRow, l1.startCol, l1.endCol), std::make_tuple(7, 13, 13));

    // Pages of one topic are chained and numbered in the title row.
    EXPECT_EQ(rb.pages[1].prevTopic, 0);
    EXPECT_EQ(rb.pages[1].nextTopic, 3);
    EXPECT_EQ(rb.pages[2].prevTopic, 2);
    EXPECT_EQ(rb.pages[2].nextTopic, 0);
    EXPECT_EQ(rb.row(2, 0), "Вторая" + std::string(21, ' ') + "1/2");
    EXPECT_EQ(rb.row(2, 2), "{скобки} a");
    EXPECT_EQ(rb.row(3, 2), "вторая страница");
    EXPECT_EQ(rb.pages[1].links[0].target, 1);

    // Index words leave their underscores out, as the context word does.
    EXPECT_EQ(findHelpIndexEntry(rb.index, cp("ЗАПИСЬВ")), std::optional<uint16_t>(1));
    EXPECT_EQ(findHelpIndexEntry(rb.index, cp("первая")), std::optional<uint16_t>(1));
    EXPECT_FALSE(findHelpIndexEntry(rb.index, cp("ЗАПИСЬ_В")));
}

TEST(HelpCompiler, LongTopicsBreakAtAParagraphEndNearTheBottom) {
    // Six body rows fit a page. The second paragraph would be cut after four rows, so the page
    // ends at the empty row before it instead; a paragraph that fills whole pages is cut.
    auto r = compile("=== a A\np1\n\n p2a\n p2b\n p2c\n p2d\n p2e\n");
    ASSERT_TRUE(r.errors.empty()) << r.errors.front();
    ReadBack rb(r.bytes);
    ASSERT_EQ(rb.pages.size(), 2u);
    EXPECT_EQ(rb.row(1, 2), "p1");
    EXPECT_EQ(rb.row(1, 4), "");
    EXPECT_EQ(rb.row(2, 2), " p2a");
    EXPECT_EQ(rb.row(2, 6), " p2e");

    std::string full = "=== a A\n";
    for (int i = 1; i <= 7; ++i) full += " r" + std::to_string(i) + "\n";
    auto f = compile(full);
    ReadBack fb(f.bytes);
    ASSERT_EQ(fb.pages.size(), 2u);
    EXPECT_EQ(fb.row(1, 7), " r6");
    EXPECT_EQ(fb.row(2, 2), " r7");
}

TEST(HelpCompiler, RefusesFaultySourcesWithTheLine) {
    const std::string head = "@width 30\n@height 8\n@contents a\n@missing a\n";
    struct Case {
        std::string source;
        std::string fault;  // "LINE: part of the message"
    };
    std::string manyTopics = head;
    for (int i = 0; i <= kHelpMaxTopics; ++i) manyTopics += "=== t" + std::to_string(i) + " T\nx\n";
    manyTopics.replace(manyTopics.find("@contents a"), 11, "@contents t0");
    manyTopics.replace(manyTopics.find("@missing a"), 10, "@missing t0");
    const Case cases[] = {
        {head + "=== a A\n{x|nowhere}\n", "6: a link to the unknown topic nowhere"},
        {head + "=== a A\n=== a B\n", "6: a second topic a"},
        {head + "=== a A\n " + std::string(30, 'x') + "\n", "6: the line is 31 columns wide"},
        {head + "=== a A\nтекст ★\n", "6: character U+2605"},
        {head + "=== a A\n\tx\n", "6: a TAB"},
        {head + "=== a A\n{открыта\n", "6: a link without its closing"},
        {head + "=== a A\nx } y\n", "6: a \"}\" without"},
        {head + "=== a A\n" + std::string(31, 'y') + "\n", "6: a word or link of 31 columns"},
        {head + "=== a A\n@index x\n=== b B\n@index x\n", "8: index word x already leads"},
        {head + "@index x\n=== a A\n", "5: @index outside a topic"},
        {head + "=== a A\n@width 40\n", "6: @width belongs before"},
        {"@width 30\n@height 8\n@missing a\n=== a A\n", "@contents is missing"},
        {"@width 77\n", "1: @width: 77 is not a number from 6 to 76"},
        {head + "=== a " + std::string(25, 'T') + "\n", "5: the title is too long"},
        {head + "x\n=== a A\n", "5: text before the first topic"},
        {manyTopics, "the help has 159 pages, the viewer takes 158"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        auto r = compileHelp(c.source);
        EXPECT_TRUE(r.bytes.empty());
        ASSERT_FALSE(r.errors.empty());
        bool found = false;
        for (const std::string& e : r.errors) found = found || e.find(c.fault) != std::string::npos;
        EXPECT_TRUE(found) << r.errors.front();
    }
}

// ---- the help that ships -----------------------------------------------------------------------

class ShippedHelp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The repository's help source, two directories above this file.
        auto root = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
        std::ifstream in(root / "help" / "korv.help.txt", std::ios::binary);
        ASSERT_TRUE(in) << "help/korv.help.txt not found";
        source_ = new std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        result_ = new HelpCompileResult(compileHelp(*source_));
    }
    static void TearDownTestSuite() {
        delete source_;
        delete result_;
    }
    static std::string* source_;
    static HelpCompileResult* result_;
};
std::string* ShippedHelp::source_ = nullptr;
HelpCompileResult* ShippedHelp::result_ = nullptr;

TEST_F(ShippedHelp, CompilesAndEveryLinkLeadsToAPage) {
    ASSERT_TRUE(result_->errors.empty()) << result_->errors.front();
    ReadBack rb(result_->bytes);
    EXPECT_TRUE(rb.header.valid());
    EXPECT_EQ(rb.header.width, kHelpMaxWidth);
    int n = static_cast<int>(rb.pages.size());
    EXPECT_LE(n, kHelpMaxTopics);
    std::set<int> reached = {1, rb.header.contentsTopic, rb.header.missingTopic};
    for (int k = 1; k <= n; ++k) {
        for (const HelpLink& l : rb.pages[k - 1].links) {
            EXPECT_GE(l.target, 1) << "page " << k;
            EXPECT_LE(l.target, n) << "page " << k;
            reached.insert(l.target);
        }
        if (rb.pages[k - 1].nextTopic) reached.insert(rb.pages[k - 1].nextTopic);
    }
    // Every page can be reached from somewhere: no topic is lost to the reader.
    for (int k = 1; k <= n; ++k) EXPECT_TRUE(reached.count(k)) << "page " << k << ": " << rb.row(k, 0);
}

// The write topic's examples are the writer's own output, blank for blank: the filling of
// paragraphs must not squeeze the field of a real or the blanks of an operator.
TEST_F(ShippedHelp, WriteExamplesShowWhatTheWriterWrites) {
    ASSERT_TRUE(result_->errors.empty());
    ReadBack rb(result_->bytes);
    auto topic = findHelpIndexEntry(rb.index, cp("ВЫВОД"));
    ASSERT_TRUE(topic);
    std::string pages;
    for (int k = *topic; k <= static_cast<int>(rb.pages.size()); ++k) {
        pages += rb.pages[k - 1].cells;
        if (!rb.pages[k - 1].nextTopic) break;
    }
    korventa::testing::TestInterpreter t;
    term::Node* query = t.read("?- x(3.5, f(a+b)).");
    ASSERT_NE(query, nullptr);
    term::Frame* frame = t.in->frameInit(nullptr, nullptr);
    t.in->goalFrame = frame;
    term::Node* goal = t.in->instantiate(frame, query);
    // Each example's output row: one blank of indentation, then the writer's text.
    const std::string real = std::string(" ").append(cp(t.show(t.in->nthArg(goal, 1)))).append("x ");
    const std::string op = std::string(" ").append(cp(t.show(t.in->nthArg(goal, 2)))).append(" ");
    EXPECT_EQ(real, "           3.5000x ");
    EXPECT_NE(pages.find(real), std::string::npos);
    EXPECT_NE(pages.find(op), std::string::npos) << platform::cp866ToUtf8(op);
}

TEST_F(ShippedHelp, CtrlF1FindsEveryBuiltinNameInItsOwnTopic) {
    ASSERT_TRUE(result_->errors.empty());
    ReadBack rb(result_->bytes);
    korventa::testing::TestInterpreter t;
    std::vector<std::string> names;
    for (int slot = 1; slot <= kBuiltinSlots; ++slot)
        if (t.in->builtins[slot].nameAtom) names.push_back(t.in->builtins[slot].nameAtom->name);
    ASSERT_GT(names.size(), 130u);
    // The operators that act as built-ins and have names a word can hold, and negation.
    for (const char* op : {"is", "mod", "spy", "nospy", "СЛЕД", "НЕСЛЕД", "ЕСТЬ", "НЕ", "not"})
        names.push_back(cp(op));
    for (const std::string& name : names) {
        std::string word;
        for (char c : name)
            if (c != '_') word += c;
        if (word == "!") continue;  // a delimiter: Ctrl-F1 never forms it as a word
        SCOPED_TRACE(platform::cp866ToUtf8(name));
        auto topic = findHelpIndexEntry(rb.index, word);
        ASSERT_TRUE(topic);
        // The topic's first page names the built-in as it is written.
        EXPECT_NE(rb.pages[*topic - 1].cells.find(name), std::string::npos);
    }
}

TEST_F(ShippedHelp, DocumentsEveryErrorWithItsMessageAndTheAlternativeKeys) {
    ASSERT_TRUE(result_->errors.empty());
    for (int code = 1; code <= 400; ++code) {
        std::string message = korventa::Interpreter::errorMessage(code);
        if (message.empty()) continue;
        SCOPED_TRACE(code);
        // Each message as the system shows it, on the line of its number.
        std::string utf8 = platform::cp866ToUtf8(message);
        EXPECT_NE(source_->find(std::to_string(code) + " " + utf8), std::string::npos);
    }
    // Built by appending: GCC 12 warns falsely (-Wrestrict) of a literal + a temporary string.
    for (int code : {8, 9, 119, 128, 131, 220, 777, 160})
        EXPECT_NE(source_->find(std::string(" ").append(std::to_string(code)).append(" ")),
                  std::string::npos)
            << code;
    for (const char* key : {"Alt-0", "Alt-1", "Alt-5", "Ctrl-J", "Ctrl-H", "Ctrl-F1", "Alt-F1",
                            "Ctrl-K", "Ctrl-Q", "Alt-X", "Alt-F5", "Ctrl-T", "Ctrl-S"})
        EXPECT_NE(source_->find(key), std::string::npos) << key;
}

// ---- damaged files -----------------------------------------------------------------------------

// Random damage to a good file: whatever the bytes, opening, every topic, every key and the index
// lookup stay inside the file and the screen (the sanitizer build makes any stray read fatal).
TEST(HelpFuzz, DamagedFilesNeverReadOutsideTheFileOrTheScreen) {
    auto good = compile(
        "=== a A\n@index a\n{b} {c} text\n=== b B\n@index b\n{a}\n@page\npage two {c}\n"
        "=== c C\n@index c\n {a} {b}\n");
    ASSERT_TRUE(good.errors.empty());
    std::mt19937 rng(866);
    auto dir = std::filesystem::temp_directory_path() /
               std::string("korventa-help-fuzz-").append(std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = (dir / "korv.hlp").string();
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good.bytes;
        int edits = 1 + static_cast<int>(rng() % 6);
        for (int e = 0; e < edits; ++e) {
            size_t at = rng() % bytes.size();
            switch (rng() % 4) {
            case 0: bytes[at] = static_cast<char>(rng()); break;
            case 1: bytes.resize(at); break;
            case 2: bytes.insert(at, 1 + rng() % 40, static_cast<char>(rng() % 4)); break;
            case 3: bytes[at] ^= static_cast<char>(1u << (rng() % 8)); break;
            }
            if (bytes.empty()) bytes.push_back('x');
        }
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        screen::Screen scr;
        WatchedKeys keys;
        platform::Keyboard kbd(&keys);
        screen::Windows win(scr, kbd);
        win.scheme.sound = false;
        HelpViewer v(scr, kbd, win);
        keys.keys.add("<Esc>");  // for the message box of a refused file
        if (!v.openHelpFile(path)) continue;
        keys.keys.reset("<Right><Down><Enter><PgDn><Left><Up><Enter><A-F1><F1><Enter><Esc>");
        v.showHelp(HelpMode::Contents);
        for (const char* w : {"a", "b", "c", "zz"}) {
            keys.keys.reset("<Down><Enter><Esc>");
            v.showHelpFor(w);
        }
        for (int k = 0; k <= 6; ++k) {
            if (auto t = v.readTopic(k)) decodeHelpTopic(*t, v.header().width, v.header().height);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korventa::ide::testing
