// The help compiler: source lines to topics of laid-out rows, rows to pages, pages to the bytes
// of the help file with the index blocks and the topic table.
#include "ide/HelpCompiler.h"

#include <cstdio>
#include <cstdlib>

#include "ide/HelpFile.h"
#include "platform/Cp866.h"

namespace korventa::ide {

namespace {

// Turns UTF-8 help source into the bytes of a help file, or into a list of errors with line
// numbers. Reading converts each line to CP866 and hands it to the directive or text handling,
// which collects running text in para_ and lays it out as rows of the last topic in topics_. After
// reading, every topic is cut into pages and numbered before any page is written, because links,
// the index and the header hold page numbers and may point forward. Errors gather in errors_ and
// are tested between the stages, so a later stage can rely on what an earlier one checked.
constexpr int kTitleRows = 2;         // the title and an empty row open every page
constexpr int kPageMarkWidth = 6;     // room kept right of a title for " 12/15"
constexpr int kBreakLookBack = 6;     // a page may end up to this many rows early at an empty row
constexpr size_t kMaxIndexWord = 100; // far below a block; the context word is at most 78

// One character of laid-out text and the link it belongs to (-1 for none).
struct RichChar {
    uint8_t ch;
    // Index into the links of the topic being read; equal values on neighbouring characters make
    // them one link.
    int link;
};
using Rich = std::vector<RichChar>;

// An empty text is a blank row. A page break has an empty text too, so code that must tell them
// apart has to test pageBreak first.
struct Row {
    Rich text;
    bool pageBreak = false;  // not a row: the next rows start a new page
};

struct LinkRef {
    std::string target;  // the target topic's ID, CP866
    int line;
};

struct IndexWord {
    std::string word;  // CP866, underscores left out
    int line;
};

// Filled in two steps: reading adds index, rows and links, then paginate copies the rows into
// pages. Each page becomes a numbered topic of its own in the help file, so one source topic may
// take several numbers.
struct Topic {
    std::string id;     // CP866
    std::string title;  // CP866
    int line = 0;
    std::vector<IndexWord> index;
    std::vector<Row> rows;
    std::vector<LinkRef> links;
    std::vector<std::vector<Row>> pages;
    // Number of the first page in the whole file, counted from 1; it is 0 until run has paginated
    // the topic.
    int firstPage = 0;
};

// Dropping "\r" lets sources with CR LF line ends through, and dropping blanks makes a line of
// blanks count as an empty one, which ends a paragraph.
std::string trimRight(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

std::vector<std::string> splitWords(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ') ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

class Compiler {
public:
    HelpCompileResult run(std::string_view source);

private:
    // Reporting does not stop the work: reading goes on to the next line so that one run can list
    // many errors. Whoever calls this must still leave the state usable.
    void error(int line, const std::string& msg) {
        errors_.push_back(std::to_string(line) + ": " + msg);
    }
    bool toCp866(std::string_view utf8, int line, std::string& out);
    void directive(const std::string& text, int line);
    void textLine(const std::string& cp866, int line);
    bool parseRich(const std::string& text, int line, Rich& out);
    void flushParagraph();
    void wrap(const Rich& text, size_t restIndent, int line);
    void paginate(Topic& t);
    void serializePage(const Topic& t, size_t pageIndex, std::string& out);
    std::string buildIndex(bool& any);
    // Points into topics_, so it holds only until the next topic is added. Null before the first
    // topic.
    Topic* topic() { return topics_.empty() ? nullptr : &topics_.back(); }

    std::vector<std::string> errors_;
    // 0 means not set yet; run reports a topic that begins while either is 0.
    int width_ = 0, height_ = 0;
    // In the order of the @colours numbers: text, link and selected foreground, then window and
    // selected background.
    uint8_t colours_[5] = {7, 14, 0, 1, 3};
    std::string contentsId_, missingId_;
    int contentsLine_ = 0, missingLine_ = 0;
    std::vector<Topic> topics_;
    // Holds positions in topics_ rather than pointers, since the vector moves its elements as it
    // grows.
    std::map<std::string, size_t> topicById_;

    Rich para_;  // the running paragraph or list item not yet wrapped
    // Blanks put before each row after the first, so that a list item's text lines up behind its
    // "- ".
    size_t paraIndent_ = 0;
    // The line on which the paragraph began; an error found while wrapping is reported there, even
    // if the word came from a later line.
    int paraLine_ = 0;
};

// Converts one source line, reporting the first character that cannot be used. On false, out may
// hold the part converted so far, and the caller must skip the line.
bool Compiler::toCp866(std::string_view utf8, int line, std::string& out) {
    out.clear();
    platform::Utf8Decoder dec;
    for (unsigned char b : utf8) {
        long cp = dec.feed(b);
        if (cp < 0) continue;
        if (cp == '\t') {
            error(line, "a TAB in the help text; use blanks");
            return false;
        }
        int c = platform::unicodeToCp866(static_cast<char32_t>(cp));
        // The two link marks are refused even though they have a code, because serializePage
        // writes these bytes around links and a literal one in the text would be read as a mark.
        if (c < 0 || c == kHelpLinkOpen || c == kHelpLinkClose) {
            char hex[24];
            std::snprintf(hex, sizeof hex, "U+%04lX", cp);
            error(line, std::string("character ") + hex + " has no place in a help topic");
            return false;
        }
        out += static_cast<char>(c);
    }
    if (dec.midSequence()) {
        error(line, "the line ends inside a UTF-8 sequence");
        return false;
    }
    return true;
}

// Expects a text that starts with "@", so there is at least one word. Header directives only store
// values; those inside a topic first end the running paragraph, so that they take effect at their
// place in the text.
void Compiler::directive(const std::string& text, int line) {
    auto words = splitWords(text);
    const std::string& name = words[0];
    // Stores the number only when the whole word is one within the limits: "12x" fails at the
    // leftover "x", and a value too large for long comes back as the largest long and fails the
    // upper limit.
    auto number = [&](size_t i, int lo, int hi, int& out) {
        if (i >= words.size()) {
            error(line, name + " wants a number");
            return false;
        }
        char* end = nullptr;
        long v = std::strtol(words[i].c_str(), &end, 10);
        if (*end || v < lo || v > hi) {
            error(line, name + ": " + words[i] + " is not a number from " + std::to_string(lo) +
                            " to " + std::to_string(hi));
            return false;
        }
        out = static_cast<int>(v);
        return true;
    };
    bool header = name == "@width" || name == "@height" || name == "@colours" ||
                  name == "@contents" || name == "@missing";
    // Rows are wrapped to width_ as they are read, so a width changed after the first topic would
    // leave rows of different widths behind.
    if (header && topic()) {
        error(line, name + " belongs before the first topic");
        return;
    }
    if ((name == "@index" || name == "@page") && !topic()) {
        error(line, name + " outside a topic");
        return;
    }
    if (name == "@width") {
        number(1, kHelpMinWidth, kHelpMaxWidth, width_);
    } else if (name == "@height") {
        number(1, kHelpMinHeight, kHelpMaxHeight, height_);
    } else if (name == "@colours") {
        for (size_t i = 0; i < 5; ++i) {
            int v = 0;
            // Foregrounds may be 0 to 15, backgrounds only 0 to 7.
            if (!number(i + 1, 0, i < 3 ? 15 : 7, v)) return;
            colours_[i] = static_cast<uint8_t>(v);
        }
    } else if (name == "@contents" || name == "@missing") {
        if (words.size() != 2) {
            error(line, name + " wants one topic ID");
            return;
        }
        (name == "@contents" ? contentsId_ : missingId_) = words[1];
        (name == "@contents" ? contentsLine_ : missingLine_) = line;
    } else if (name == "@index") {
        flushParagraph();
        for (size_t i = 1; i < words.size(); ++i) {
            std::string w;
            // HelpViewer::contextWord leaves underscores out of the word it looks up, so they must
            // go here too: "read_term" is stored as "readterm".
            for (char c : words[i])
                if (c != '_') w += c;
            if (w.empty() || w.size() > kMaxIndexWord)
                error(line, "index word \"" + words[i] + "\" is empty or too long");
            else
                topic()->index.push_back({w, line});
        }
    } else if (name == "@page") {
        // Without this the text before the directive would be laid out after the break.
        flushParagraph();
        topic()->rows.push_back({{}, true});
    } else {
        error(line, "unknown directive " + name);
    }
}

// Replaces the link markup by its visible text, each character tagged with its link. "See
// {Lists|lists}" gives "See " untagged and "Lists" tagged with a new link to topic "lists";
// "{lists}" uses the one word as both text and target. The target's existence is checked by run,
// once all topics are known.
bool Compiler::parseRich(const std::string& s, int line, Rich& out) {
    out.clear();
    Topic* t = topic();
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        // Tested before the single braces, so that "{{" gives a literal brace instead of opening a
        // link.
        if ((c == '{' || c == '}') && i + 1 < s.size() && s[i + 1] == c) {
            out.push_back({static_cast<uint8_t>(c), -1});
            ++i;
        } else if (c == '}') {
            error(line, "a \"}\" without its \"{\" (write \"}}\" for a brace)");
            return false;
        } else if (c == '{') {
            size_t close = s.find('}', i + 1);
            if (close == std::string::npos) {
                error(line, "a link without its closing \"}\"");
                return false;
            }
            std::string inner = s.substr(i + 1, close - i - 1);
            size_t bar = inner.find('|');
            std::string label = bar == std::string::npos ? inner : inner.substr(0, bar);
            std::string target = bar == std::string::npos ? inner : inner.substr(bar + 1);
            auto targetWords = splitWords(target);
            // splitWords ignores blanks around the ID, so "{Lists| lists }" is accepted, while an
            // ID of two words is not. A "{" in the label usually means that an earlier link was
            // not closed.
            if (label.empty() || targetWords.size() != 1 || label.find('{') != std::string::npos) {
                error(line, "a link is written {text|ID} or {ID}");
                return false;
            }
            // Taken before the push, so it is the position the new link gets.
            int id = static_cast<int>(t->links.size());
            t->links.push_back({targetWords[0], line});
            for (char lc : label) out.push_back({static_cast<uint8_t>(lc), id});
            i = close;
        } else {
            out.push_back({static_cast<uint8_t>(c), -1});
        }
    }
    return true;
}

// Sorts a line by its start: an empty one ends the paragraph and leaves a blank row, one with a
// leading blank is a row kept as typed, "- " starts a list item, and anything else continues the
// running paragraph or item.
void Compiler::textLine(const std::string& s, int line) {
    Topic* t = topic();
    if (!t && s.empty()) return;  // blank lines between the header and the first topic
    if (!t) {
        error(line, "text before the first topic (a topic starts with \"=== ID Title\")");
        return;
    }
    if (s.empty()) {
        flushParagraph();
        t->rows.push_back({});
        return;
    }
    Rich rich;
    if (!parseRich(s, line, rich)) return;
    if (s[0] == ' ') {
        flushParagraph();
        // Counts the columns shown, not the characters typed: " {Lists|lists}" takes 6.
        if (static_cast<int>(rich.size()) > width_)
            error(line, "the line is " + std::to_string(rich.size()) + " columns wide, the help " +
                            std::to_string(width_));
        else
            t->rows.push_back({std::move(rich)});
        return;
    }
    bool item = s.size() > 1 && s[0] == '-' && s[1] == ' ';
    if (item) flushParagraph();
    if (para_.empty()) {
        paraIndent_ = item ? 2 : 0;
        paraLine_ = line;
    } else {
        // The line end between two joined source lines becomes a blank, at which wrap may break
        // the row.
        para_.push_back({' ', -1});
    }
    para_.insert(para_.end(), rich.begin(), rich.end());
}

// Lays the gathered text out into the last topic. It must run before anything else adds a row and
// before a new topic is pushed, or the text would land in the wrong place.
void Compiler::flushParagraph() {
    if (para_.empty()) return;
    wrap(para_, paraIndent_, paraLine_);
    para_.clear();
}

// Greedy filling at blanks; the blanks inside a link do not break, so a link stays on one row.
void Compiler::wrap(const Rich& text, size_t restIndent, int line) {
    // Only blanks outside links separate words, so a link's text with its blanks stays in one
    // word. Runs of blanks count as one.
    std::vector<Rich> words(1);
    for (const RichChar& rc : text) {
        if (rc.ch == ' ' && rc.link < 0) {
            if (!words.back().empty()) words.emplace_back();
        } else {
            words.back().push_back(rc);
        }
    }
    if (words.back().empty()) words.pop_back();
    const size_t width = static_cast<size_t>(width_);
    Rich row;
    size_t indent = 0;
    for (const Rich& w : words) {
        // A row longer than its indent already holds a word. With 20 columns, "- alpha beta gamma
        // delta" fills 18 up to "gamma"; "delta" would need 24, so the row is stored and the next
        // one is "  delta", with an indent of 2.
        if (row.size() > indent && row.size() + 1 + w.size() <= width) {
            row.push_back({' ', -1});
        } else if (row.size() > indent) {
            topic()->rows.push_back({std::move(row)});
            indent = restIndent;
            // The row was moved from, so assign gives it a known content again.
            row.assign(indent, RichChar{' ', -1});
        }
        // The first row has no indent, so a word as wide as the help fits there but not on an
        // indented row.
        if (indent + w.size() > width) {
            error(line, "a word or link of " + std::to_string(w.size()) + " columns does not fit a row");
            return;
        }
        row.insert(row.end(), w.begin(), w.end());
    }
    if (row.size() > indent) topic()->rows.push_back({std::move(row)});
}

// Cuts the rows into pages of at most height_ less the title rows. Needs height_ to be set, which
// run makes sure of by stopping on errors first.
void Compiler::paginate(Topic& t) {
    auto& rows = t.rows;
    while (!rows.empty() && rows.back().text.empty()) rows.pop_back();
    const size_t capacity = static_cast<size_t>(height_ - kTitleRows);
    size_t i = 0;
    while (true) {
        while (i < rows.size() && (rows[i].pageBreak || rows[i].text.empty())) ++i;
        if (i >= rows.size()) break;
        size_t end = i;
        while (end < rows.size() && !rows[end].pageBreak && end - i < capacity) ++end;
        if (end < rows.size() && !rows[end].pageBreak && end - i == capacity) {
            // Overfull: end the page at a paragraph's end if one lies near the bottom.
            for (size_t j = end; j + kBreakLookBack > end && j > i + 1; --j) {
                if (rows[j - 1].text.empty()) {
                    end = j;
                    break;
                }
            }
        }
        t.pages.emplace_back(rows.begin() + static_cast<long>(i), rows.begin() + static_cast<long>(end));
        i = end;
    }
    // A topic without text still gets a page with its title, so that links to it have a number to
    // lead to.
    if (t.pages.empty()) t.pages.emplace_back();
}

// Appends one page to out: the previous and next page numbers, then the rows as one stream of
// cells with link marks in between. All topics must be paginated and numbered, and every link
// target checked, before the first call.
void Compiler::serializePage(const Topic& t, size_t pageIndex, std::string& out) {
    const int number = t.firstPage + static_cast<int>(pageIndex);
    const size_t count = t.pages.size();
    std::string page;
    // 0 stands for no such page, so PgUp and PgDn stay within the topic: of pages 5 to 7, page 6
    // gets 5 and 7, page 5 gets 0 and 6.
    appendLe16(page, static_cast<uint16_t>(pageIndex > 0 ? number - 1 : 0));
    appendLe16(page, static_cast<uint16_t>(pageIndex + 1 < count ? number + 1 : 0));

    std::vector<Rich> rows;
    Rich title;
    for (char c : t.title) title.push_back({static_cast<uint8_t>(c), -1});
    if (count > 1) {
        std::string mark = std::to_string(pageIndex + 1) + "/" + std::to_string(count);
        // Fills the title with blanks so that the mark ends in the last column: at width 78, "2/3"
        // starts after 75 characters.
        title.resize(static_cast<size_t>(width_) - mark.size(), RichChar{' ', -1});
        for (char c : mark) title.push_back({static_cast<uint8_t>(c), -1});
    }
    rows.push_back(std::move(title));
    rows.emplace_back();
    for (const Row& r : t.pages[pageIndex]) rows.push_back(r.text);

    int links = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        int open = -1;
        // Ends the open link, if there is one, with the closing mark and the number of the
        // target's first page.
        auto close = [&] {
            if (open < 0) return;
            page += static_cast<char>(kHelpLinkClose);
            // run has already reported unknown targets and stopped, so at() finds the topic.
            appendLe16(page, static_cast<uint16_t>(topics_[topicById_.at(t.links[open].target)].firstPage));
            open = -1;
        };
        for (const RichChar& rc : rows[r]) {
            // Covers plain text after a link as well as two links side by side, where the first is
            // closed before the second opens.
            if (rc.link != open) {
                close();
                if (rc.link >= 0) {
                    page += static_cast<char>(kHelpLinkOpen);
                    open = rc.link;
                    ++links;
                }
            }
            page += static_cast<char>(rc.ch);
        }
        // Closing before the padding keeps the fill blanks out of the link.
        close();
        // Rows are padded to the width so the next one starts in the first column; the last row
        // needs no padding, the rest of the area stays blank.
        if (r + 1 < rows.size()) page.append(static_cast<size_t>(width_) - rows[r].size(), ' ');
    }
    // The size includes the four bytes of page numbers. HelpViewer::readTopic refuses a topic
    // above the byte limit, so it has to be caught here.
    if (page.size() > kHelpMaxTopicBytes || links > kHelpMaxLinks)
        error(t.line, "page " + std::to_string(pageIndex + 1) + " of topic " + t.id + " takes " +
                          std::to_string(page.size()) + " bytes and " + std::to_string(links) +
                          " links (at most " + std::to_string(kHelpMaxTopicBytes) + " and " +
                          std::to_string(kHelpMaxLinks) + "); start a new page with @page");
    out += page;
}

// Writes the words into whole blocks of kHelpIndexBlock bytes. Words lead to the first page of
// their topic, even when @index stands after a @page.
std::string Compiler::buildIndex(bool& any) {
    std::string index;
    std::map<std::string, int> seen;  // word -> topic
    size_t blockUsed = 0;
    any = false;
    for (const Topic& t : topics_) {
        for (const IndexWord& w : t.index) {
            auto [it, fresh] = seen.emplace(w.word, t.firstPage);
            // A word repeated within its topic is dropped silently; one that another topic already
            // holds is an error, as a lookup can give only one page.
            if (!fresh) {
                if (it->second != t.firstPage)
                    error(w.line, "index word " + w.word + " already leads to another topic");
                continue;
            }
            // The word, its end byte and a two-byte page number: "append" takes 9.
            size_t need = w.word.size() + 3;
            // An entry is not split between blocks: if it does not fit, the rest of the block is
            // filled and the entry opens the next one.
            if (blockUsed + need > kHelpIndexBlock) {
                index.append(kHelpIndexBlock - blockUsed, static_cast<char>(kHelpIndexBlockEnd));
                blockUsed = 0;
            }
            index += w.word;
            index += static_cast<char>(kHelpIndexWordEnd);
            appendLe16(index, static_cast<uint16_t>(t.firstPage));
            blockUsed += need;
            any = true;
        }
    }
    if (blockUsed > 0) index.append(kHelpIndexBlock - blockUsed, static_cast<char>(kHelpIndexBlockEnd));
    return index;
}

HelpCompileResult Compiler::run(std::string_view source) {
    HelpCompileResult result;
    int line = 0;
    size_t pos = 0;
    // "<=" gives an empty source one pass, and a source ending in a newline one more empty line;
    // blank rows at the end of a topic are dropped later.
    while (pos <= source.size()) {
        size_t nl = source.find('\n', pos);
        if (nl == std::string_view::npos) nl = source.size();
        std::string raw(source.substr(pos, nl - pos));
        pos = nl + 1;
        ++line;
        // Skipped after counting, so error line numbers stay right, and without ending the
        // paragraph around it.
        if (!raw.empty() && raw[0] == '#') continue;
        std::string text;
        if (!toCp866(trimRight(raw), line, text)) continue;
        if (text.rfind("===", 0) == 0) {
            // Must come before the push below, because the text still belongs to the previous
            // topic.
            flushParagraph();
            auto words = splitWords(text.substr(3));
            if (words.empty()) {
                error(line, "a topic wants an ID and a title");
                continue;
            }
            Topic t;
            t.id = words[0];
            t.line = line;
            // The title is the rest of the line, with its inner blanks kept. It does not pass
            // through parseRich, so braces in it are plain characters.
            size_t at = text.find(t.id, 3) + t.id.size();
            while (at < text.size() && text[at] == ' ') ++at;
            t.title = text.substr(at);
            if (t.title.empty()) t.title = t.id;
            if (topicById_.count(t.id)) error(line, "a second topic " + t.id);
            if (width_ == 0 || height_ == 0) error(line, "@width and @height belong before the first topic");
            if (static_cast<int>(t.title.size()) + kPageMarkWidth > width_)
                error(line, "the title is too long for the row");
            // The position the topic gets by the push that follows.
            topicById_[t.id] = topics_.size();
            topics_.push_back(std::move(t));
        } else if (!text.empty() && text[0] == '@') {
            directive(text, line);
        } else {
            textLine(text, line);
        }
    }
    flushParagraph();
    if (topics_.empty()) error(line, "the help has no topics");
    // Pagination needs a width and a height, and a topic read without them has left an error, so
    // this stop protects the arithmetic there.
    if (!errors_.empty()) {
        result.errors = std::move(errors_);
        return result;
    }

    // Numbers run through all topics in source order: topics of 2, 1 and 3 pages start at 1, 3 and
    // 4, and the page count is 6. The writing loop below must keep this order, since a page's
    // number is its place in the offset table.
    int next = 1;
    for (Topic& t : topics_) {
        paginate(t);
        t.firstPage = next;
        next += static_cast<int>(t.pages.size());
        result.topicOfId[platform::cp866ToUtf8(t.id)] = t.firstPage;
    }
    result.pageCount = next - 1;
    if (result.pageCount > kHelpMaxTopics)
        error(line, "the help has " + std::to_string(result.pageCount) + " pages, the viewer takes " +
                        std::to_string(kHelpMaxTopics));
    for (const Topic& t : topics_)
        for (const LinkRef& l : t.links)
            if (!topicById_.count(l.target)) error(l.line, "a link to the unknown topic " + l.target);
    // The 0 returned with an error does not reach a file, because the errors are tested before
    // anything is written. Both directives are required, @missing even when the help has no index
    // words.
    auto topicNumber = [&](const std::string& id, int idLine, const char* what) -> uint16_t {
        if (id.empty()) {
            error(line, std::string(what) + " is missing");
            return 0;
        }
        auto it = topicById_.find(id);
        if (it == topicById_.end()) {
            error(idLine, std::string(what) + " names the unknown topic " + id);
            return 0;
        }
        return static_cast<uint16_t>(topics_[it->second].firstPage);
    };
    HelpHeader h;
    h.width = static_cast<uint8_t>(width_);
    h.height = static_cast<uint8_t>(height_);
    h.textFg = colours_[0];
    h.linkFg = colours_[1];
    h.selFg = colours_[2];
    h.windowBg = colours_[3];
    h.selBg = colours_[4];
    h.contentsTopic = topicNumber(contentsId_, contentsLine_, "@contents");
    h.missingTopic = topicNumber(missingId_, missingLine_, "@missing");
    if (!errors_.empty()) {
        result.errors = std::move(errors_);
        return result;
    }

    bool anyIndex = false;
    std::string index = buildIndex(anyIndex);
    std::string body;
    std::vector<uint32_t> offsets;
    // One entry more than there are pages, since a page's length is the distance to the next
    // offset: 6 pages take 7 entries, 28 bytes.
    h.tableSize = static_cast<uint32_t>(4 * (result.pageCount + 1));
    h.indexSize = static_cast<uint32_t>(index.size());
    h.hasIndex = anyIndex ? 1 : 0;
    // Offsets count from the start of the file, so this sum has to match the order in which the
    // parts are joined at the end: header, table, index, pages.
    const uint32_t first = kHelpHeaderSize + h.tableSize + h.indexSize;
    for (const Topic& t : topics_) {
        for (size_t p = 0; p < t.pages.size(); ++p) {
            offsets.push_back(first + static_cast<uint32_t>(body.size()));
            serializePage(t, p, body);
        }
    }
    // The end of the last page, which closes the table.
    offsets.push_back(first + static_cast<uint32_t>(body.size()));
    // Catches what only shows while writing: index words claimed by two topics and pages over the
    // limits.
    if (!errors_.empty()) {
        result.errors = std::move(errors_);
        return result;
    }
    h.encode(result.bytes);
    for (uint32_t o : offsets) appendLe32(result.bytes, o);
    result.bytes += index;
    result.bytes += body;
    return result;
}

}  // namespace

// Uses a new Compiler for each source, as run leaves its topics and settings behind.
HelpCompileResult compileHelp(std::string_view utf8Source) { return Compiler().run(utf8Source); }

}  // namespace korventa::ide
