// The help viewer through the headless screen: opening and the header checks, the window and the
// key line, every key, the two link searches, wrapped links, the history and the context word.
#include <gtest/gtest.h>

#include "HelpTestSupport.h"

namespace korventa::ide::testing {
namespace {

// The small window of smallHeader(): a 20 x 6 text area at columns 31-50, rows 10-15, framed
// at columns 29 and 52, rows 9 and 16.
constexpr int kLeft = 31, kTop = 10;
constexpr uint8_t kText = 0x17, kLink = 0x1E, kSel = 0x30;

// Rows of a topic for the byte builder: "<text>" marks a link to `target`; rows are padded to
// the width so each starts in the first column.
std::string rows(const std::vector<std::string>& lines, uint16_t target = 1, int width = 20) {
    std::string out;
    for (const std::string& l : lines) {
        int cells = 0;
        for (size_t i = 0; i < l.size(); ++i) {
            if (l[i] == '<') {
                size_t e = l.find('>', i);
                out += link(l.substr(i + 1, e - i - 1), target);
                cells += static_cast<int>(e - i - 1);
                i = e;
            } else {
                out += l[i];
                ++cells;
            }
        }
        out.append(static_cast<size_t>(width - cells), ' ');
    }
    return out;
}

class HelpViewerTest : public HelpFixture {
protected:
    // The characters of the text area drawn in the selected link's colours.
    std::string selected() const {
        std::string out;
        for (int r = kTop; r < kTop + 6; ++r)
            for (int c = kLeft; c < kLeft + 20; ++c)
                if (attrAt(r, c) == kSel) out += static_cast<char>(screen::cellChar(scr.cell(r, c)));
        return out;
    }
    // At each key wait: which link is selected.
    std::vector<std::string> seen;
    void watchSelection() {
        keys.onWait = [this] { seen.push_back(selected()); };
    }
};

TEST_F(HelpViewerTest, DrawsTheWindowTheKeyLineAndTheLinksInTheirColours) {
    openBytes(buildHelpFile(smallHeader(), {{0, 2, "ab" + link("cd", 1) + "e" + link("fg", 1)},
                                            {1, 0, "x"}}));
    std::vector<std::string> frame;
    std::vector<uint8_t> attrs;
    keys.onWait = [&] {
        for (int r = 9; r <= 16; ++r) frame.push_back(row(r, 29, 52));
        frame.push_back(row(25));
        for (int c = 0; c < 8; ++c) attrs.push_back(attrAt(kTop, kLeft + c));
        for (auto [r, c] : {std::pair{9, 37}, {25, 1}, {25, 3}, {25, 49}, {25, 80}})
            attrs.push_back(attrAt(r, c));
    };
    script("<Esc>");
    viewer.showHelp(HelpMode::Contents);

    ASSERT_EQ(frame.size(), 9u);
    EXPECT_EQ(frame[0], "╔═══════Help═══════════╗");
    EXPECT_EQ(frame[1], "║ abcdefg              ║");
    EXPECT_EQ(frame[2], "║                      ║");
    EXPECT_EQ(frame[7], "╚════════════════PgDn══╝");
    EXPECT_EQ(frame[8],
              "F1-Индекс      ↑↓→←-Выбрать     ←┘-Перейти      Alt-F1-Предыдущий  Esc-Выход    ");
    // Text, the first link selected, the second in the link colour, text again after it; then
    // the title and the key names in the link colour, descriptions in the text colour.
    EXPECT_EQ(attrs, (std::vector<uint8_t>{kText, kText, kSel, kSel, kText, kLink, kLink, kText,
                                           kLink, kLink, kText, kLink, kText}));
}

TEST_F(HelpViewerTest, PageHintsFollowThePreviousAndNextTopics) {
    openBytes(buildHelpFile(smallHeader(), {{0, 2, "a"}, {1, 3, "b"}, {2, 0, "c"}}));
    std::vector<std::string> hints;
    keys.onWait = [&] { hints.push_back(row(16, 29, 52)); };
    script("<PgDn><PgDn><PgUp><Esc>");
    viewer.showHelp(HelpMode::Contents);
    EXPECT_EQ(hints, (std::vector<std::string>{
                         "╚════════════════PgDn══╝", "╚═══════════PgUp/PgDn══╝",
                         "╚════════════════PgUp══╝", "╚═══════════PgUp/PgDn══╝"}));
    EXPECT_TRUE(viewer.history() == std::vector<uint16_t>{2});  // pages are not pushed; Esc is
}

TEST_F(HelpViewerTest, EscRestoresTheScreenAndTheCursorExactly) {
    openBytes(buildHelpFile(smallHeader(), {{0, 0, "a"}}));
    scr.writeAt("under", 10, 35, 0x4E);
    scr.gotoXY(7, 3);
    scr.blockCursor();
    std::vector<screen::Cell> before(scr.data(), scr.data() + 80 * 25);
    auto cursor = scr.getCursorState();
    bool hidden = false;
    keys.onWait = [&] { hidden = scr.cursorShape() == screen::CursorShape::Hidden; };
    script("<Esc>");
    viewer.showHelp(HelpMode::Contents);
    EXPECT_TRUE(hidden);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), scr.data()));
    EXPECT_EQ(scr.getCursorState().x, cursor.x);
    EXPECT_EQ(scr.getCursorState().y, cursor.y);
    EXPECT_EQ(scr.cursorShape(), screen::CursorShape::Block);
}

TEST_F(HelpViewerTest, KeysFollowLinksPagesTheIndexAndTheHistory) {
    // 1 the index, 2 the contents with a link to 3, 3 chained to 4.
    HelpHeader h = smallHeader();
    h.contentsTopic = 2;
    openBytes(buildHelpFile(h, {{0, 0, "index"}, {0, 0, link("go", 3)}, {0, 4, "three"},
                                {3, 0, "four"}}));
    std::vector<int> shown;
    keys.onWait = [&] { shown.push_back(viewer.currentTopic()); };
    // Enter to 3, PgDn to 4, F1 to the index, Alt-F1 back to 4, Alt-F1 back to 2, Alt-F1 with
    // an empty history does nothing, ";" acts as F1 by its code, Esc.
    script("<Enter><PgDn><F1><A-F1><A-F1><A-F1>;<Esc>");
    viewer.showHelp(HelpMode::Contents);
    EXPECT_EQ(shown, (std::vector<int>{2, 3, 4, 1, 4, 2, 2, 1}));
    EXPECT_TRUE(viewer.history() == (std::vector<uint16_t>{2, 1}));  // ";" pushed 2, Esc 1

    // Alt-F1 from the editor comes back to the topic left with Esc.
    shown.clear();
    script("<Esc>");
    viewer.showHelp(HelpMode::Previous);
    EXPECT_EQ(shown, std::vector<int>{1});
    EXPECT_TRUE(viewer.history() == (std::vector<uint16_t>{2, 1}));
    // With no history it shows the contents.
    HelpViewer fresh(scr, kbd, win);
    ASSERT_TRUE(fresh.openHelpFile((dir / "korv.hlp").string()));
    keys.onWait = [&] { shown.push_back(fresh.currentTopic()); };
    script("<Esc>");
    fresh.showHelp(HelpMode::Previous);
    EXPECT_EQ(shown, (std::vector<int>{1, 2}));
}

TEST_F(HelpViewerTest, TopicsWithoutLinksOrWithOneIgnoreTheKeysThatNeedMore) {
    openBytes(buildHelpFile(smallHeader(), {{0, 0, "plain"}, {0, 0, rows({"<one>"})}}));
    std::vector<int> shown;
    keys.onWait = [&] { shown.push_back(viewer.currentTopic()); };
    script("<Enter><Up><Down><Left><Right><Esc>");
    viewer.showHelp(HelpMode::Contents);
    EXPECT_EQ(shown, std::vector<int>(6, 1));

    HelpHeader h = smallHeader();
    h.contentsTopic = 2;
    HelpViewer v(scr, kbd, win);
    ASSERT_TRUE(v.openHelpFile(writeFile(buildHelpFile(h, {{0, 0, "x"}, {0, 0, rows({"<one>"})}}))));
    watchSelection();
    script("<Up><Down><Left><Right><Esc>");
    v.showHelp(HelpMode::Contents);
    EXPECT_EQ(seen, std::vector<std::string>(5, "one"));
}

TEST_F(HelpViewerTest, ArrowKeysSearchLinksAcrossRowsAndColumns) {
    // Row 0: A at column 0, B at 9; row 1: C at 4; row 2: D at 0, E at 10.
    const std::string grid =
        rows({"<A>" + std::string(8, ' ') + "<B>", "    <C>", "<D>" + std::string(9, ' ') + "<E>"});
    struct Case {
        const char* keys;
        std::vector<std::string> expected;  // the selection before each key
    };
    const Case cases[] = {
        // Down: the next row that holds a link, nearest start column, round from the last row.
        {"<Down><Down><Down>", {"A", "C", "D", "A"}},
        {"<Right><Down><Down>", {"A", "B", "C", "D"}},
        {"<Right><Right><Down><Down>", {"A", "B", "E", "B", "C"}},
        // Up from the first row wraps to the last and takes the nearest there.
        {"<Up><Up><Up>", {"A", "D", "C", "A"}},
        // Right: the next link on the same row, else the nearest row to the right, the lower
        // of two equally near; Left mirrors it, the upper of two.
        {"<Down><Right>", {"A", "C", "E"}},
        {"<Down><Left>", {"A", "C", "A"}},
        {"<Up><Right><Left><Left>", {"A", "D", "E", "D", "D"}},
        {"<Right><Left>", {"A", "B", "A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        HelpViewer v(scr, kbd, win);
        ASSERT_TRUE(v.openHelpFile(writeFile(buildHelpFile(smallHeader(), {{0, 0, grid}}))));
        seen.clear();
        watchSelection();
        script(std::string(c.keys) + "<Esc>");
        v.showHelp(HelpMode::Contents);
        EXPECT_EQ(seen, c.expected);
    }
}

TEST_F(HelpViewerTest, ALinkWrappedOntoTheNextRowIsHighlightedOnBothRows) {
    // The link starts in the last two columns of row 0 and ends in the first two of row 1.
    std::string text = std::string(18, ' ') + link("WRAP", 1) + std::string(18, ' ') +
                       std::string(20, ' ') + link("next", 1);
    openBytes(buildHelpFile(smallHeader(), {{0, 0, text}}));
    std::vector<std::vector<uint8_t>> attrs;
    keys.onWait = [&] {
        attrs.push_back({attrAt(kTop, kLeft + 18), attrAt(kTop, kLeft + 19), attrAt(kTop + 1, kLeft),
                         attrAt(kTop + 1, kLeft + 1), attrAt(kTop + 1, kLeft + 2)});
    };
    script("<Down><Up><Esc>");
    viewer.showHelp(HelpMode::Contents);
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_EQ(attrs[0], (std::vector<uint8_t>{kSel, kSel, kSel, kSel, kText}));
    EXPECT_EQ(attrs[1], (std::vector<uint8_t>{kLink, kLink, kLink, kLink, kText}));
    EXPECT_EQ(attrs[2], attrs[0]);
}

TEST_F(HelpViewerTest, HistoryKeepsTheNewest51TopicsAfter101Jumps) {
    openBytes(buildHelpFile(smallHeader(), {{0, 0, link("to 2", 2)}, {0, 0, link("to 1", 1)}}));
    std::string jumps;
    for (int i = 0; i < 101; ++i) jumps += "<Enter>";
    std::string back;
    for (int i = 0; i < 52; ++i) back += "<A-F1>";
    script(jumps + back + "<Esc>");
    std::vector<int> shown;
    size_t historyAfterJumps = 0;
    int waits = 0;
    keys.onWait = [&] {
        if (++waits == 102) historyAfterJumps = viewer.history().size();
        if (waits > 102) shown.push_back(viewer.currentTopic());
    };
    viewer.showHelp(HelpMode::Contents);
    EXPECT_EQ(historyAfterJumps, 51u);
    // Jump k leaves topic 1 for odd k and 2 for even; the newest 51 come back newest first,
    // and the 52nd Alt-F1 finds the history empty.
    ASSERT_EQ(shown.size(), 52u);
    for (int i = 0; i < 51; ++i) EXPECT_EQ(shown[i], i % 2 == 0 ? 1 : 2) << i;
    EXPECT_EQ(shown[51], shown[50]);
}

TEST_F(HelpViewerTest, TheContextWordIsTheWordUnderOrJustLeftOfTheCursor) {
    scr.fillAt(80, ' ', 5, 1, 0x1F);
    scr.writeAt(cp("│ ЗАПИСЬ_В(out),  ДОБ x"), 5, 1, 0x1F);
    scr.writeAt("tail_end", 5, 72, 0x1F);  // runs to column 79; column 80 stays outside
    scr.writeAt("Z", 5, 80, 0x1F);
    struct Case {
        int col;
        const char* word;
    };
    const Case cases[] = {
        {3, "ЗАПИСЬВ"},   // on the first letter
        {9, "ЗАПИСЬВ"},   // on the underscore
        {11, "ЗАПИСЬВ"},  // on the bracket just after the word
        {12, "out"},
        {15, "out"},      // on the bracket after "out"
        {16, ""},         // on the comma after that bracket
        {18, ""},         // on a blank between blanks
        {19, "ДОБ"},
        {22, "ДОБ"},      // just after the word
        {2, ""},          // column 2 on a delimiter
        {1, "│"},         // the frame glyph is no delimiter
        {75, "tailend"},
        {79, "tailend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.col);
        EXPECT_EQ(platform::cp866ToUtf8(HelpViewer::contextWord(scr, 5, c.col)), c.word);
    }
}

TEST_F(HelpViewerTest, CtrlF1ShowsTheIndexedTopicOrTheMissingWordTopic) {
    openSource(
        "@width 20\n@height 6\n@contents a\n@missing none\n"
        "=== a A\n{b}\n=== b ЗАПИСЬ_В\n@index ЗАПИСЬ_В tell\nx\n=== none No help\nnone\n");
    scr.fillAt(80, ' ', 3, 1, 0x1F);
    scr.writeAt(cp(" ЗАПИСЬ_В(f),  other"), 3, 1, 0x1F);
    std::vector<int> shown;
    keys.onWait = [&] { shown.push_back(viewer.currentTopic()); };
    for (int col : {2, 10, 14, 17}) {
        scr.gotoXY(col, 3);
        script("<Esc>");
        viewer.showHelp(HelpMode::Context);
    }
    script("<Esc>");
    viewer.showHelpFor("tell");
    EXPECT_EQ(shown, (std::vector<int>{topics["b"], topics["b"], topics["none"], topics["none"],
                                       topics["b"]}));
}

TEST_F(HelpViewerTest, TheFileIsTriedOnceAndMissingHelpSaysNothing) {
    EXPECT_FALSE(viewer.openHelpFile((dir / "absent.hlp").string()));
    EXPECT_TRUE(viewer.tried());
    EXPECT_FALSE(viewer.available());
    EXPECT_EQ(keys.keys.overruns(), 0);  // no message box waited for a key
    // A later request does not look again, even once a file exists.
    writeFile(buildHelpFile(smallHeader(), {{0, 0, "a"}}));
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    EXPECT_FALSE(viewer.request(HelpMode::Contents));

    HelpViewer fresh(scr, kbd, win);
    script("<Esc>");
    EXPECT_TRUE(fresh.request(HelpMode::Contents));  // found in the current directory
    EXPECT_EQ(fresh.history().size(), 1u);
    std::filesystem::current_path(cwd);
}

TEST_F(HelpViewerTest, BadHeadersAndTablesAreRefusedWithTheMessage) {
    auto with = [](auto change) {
        HelpHeader h = smallHeader();
        change(h);
        return buildHelpFile(h, {{0, 0, "a"}});
    };
    std::string good = buildHelpFile(smallHeader(), {{0, 0, "a"}});
    std::string tableTooBig = good;
    tableTooBig[13] = static_cast<char>(160 * 4 & 0xFF);
    tableTooBig[14] = static_cast<char>(160 * 4 >> 8);
    std::string tableOdd = good;
    tableOdd[13] = 9;
    std::string indexPastEnd = good;
    indexPastEnd[17] = 127;
    const std::pair<const char*, std::string> cases[] = {
        {"width 77", with([](HelpHeader& h) { h.width = 77; })},
        {"width 5", with([](HelpHeader& h) { h.width = 5; })},
        {"height 3", with([](HelpHeader& h) { h.height = 3; })},
        {"height 23", with([](HelpHeader& h) { h.height = 23; })},
        {"index flag without an index", with([](HelpHeader& h) { h.hasIndex = 1; })},
        {"table of 160 entries", tableTooBig},
        {"table of part entries", tableOdd},
        {"index past the end", indexPastEnd},
        {"shorter than its header", good.substr(0, 12)},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        HelpViewer v(scr, kbd, win);
        std::string box;
        keys.onWait = [&] { box = row(12); };
        script(" ");
        EXPECT_FALSE(v.openHelpFile(writeFile(bytes)));
        EXPECT_FALSE(v.available());
        EXPECT_NE(box.find("Некорректный Help файл "), std::string::npos) << box;
        EXPECT_EQ(keys.keys.remaining(), 0u);
    }
    // The limits themselves are accepted.
    for (auto [w, h] : {std::pair{6, 4}, std::pair{76, 22}}) {
        HelpViewer v(scr, kbd, win);
        EXPECT_TRUE(v.openHelpFile(writeFile(buildHelpFile(smallHeader(w, h), {{0, 0, "a"}}))));
    }
}

TEST_F(HelpViewerTest, TopicsThatCannotBeReadCloseTheViewerWithoutPushing) {
    std::string big(kHelpMaxTopicBytes, 'x');  // with its prefix: 2004 bytes
    openBytes(buildHelpFile(smallHeader(), {{0, 0, link("big", 2) + link("none", 9) + link("zero", 0)},
                                            {0, 0, big}}));
    std::vector<int> shown;
    keys.onWait = [&] { shown.push_back(viewer.currentTopic()); };
    for (const char* k : {"<Enter>", "<Right><Enter>", "<Right><Right><Enter>"}) {
        SCOPED_TRACE(k);
        script(k);
        viewer.showHelp(HelpMode::Contents);
        std::string pattern;
        for (int i = 0; i < 80; ++i) pattern += "▒";
        EXPECT_EQ(row(kTop), pattern);  // the screen is back
        EXPECT_EQ(viewer.history().back(), 1);  // the jump pushed 1; the failed topic is not pushed
    }
    EXPECT_EQ(viewer.history().size(), 3u);
    EXPECT_EQ(keys.keys.overruns(), 0);
}

}  // namespace
}  // namespace korventa::ide::testing
