// Program files: whatever a file holds, reading it, saving the text untouched and reading the
// saved file gives the same lines and comments (lines left out of the room included). Then the
// editor edits the text with the keys the input ends with (after its last 0xFF byte, which no
// UTF-8 file holds), and every line that still reads as its file's line did is saved as that
// line's bytes, the save reads back as the edited text, and undoing every edit gives the file
// back byte for byte.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "ide/Editor.h"
#include "platform/Headless.h"
#include "platform/Keyboard.h"
#include "platform/ProgramFile.h"
#include "screen/Screen.h"
#include "screen/Windows.h"

namespace {

using namespace korventa;
using namespace korventa::platform;

// The keys the edits are made of: typing ("?" looks like a character CP866 lacks), breaking,
// joining, deleting and bringing back lines, pastes, the block's commands, undo and redo, and
// the movements between them. A key that asks (a full line, a full text) is answered by the
// next one.
const char* const kEditKeys[] = {
    "a", "?", " ", "<Tab>", "\xD1\x8B", "<Enter>", "<C-j>", "<BS>", "<Del>", "<C-e>", "<C-BS>",
    "<C-y>", "<C-q>l", "<Up>", "<Down>", "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>",
    "<C-PgUp>", "<C-PgDn>", "<C-Left>", "<C-Right>", "<Ins>", "<C-k>b", "<C-k>k", "<C-k>c",
    "<C-k>v", "<C-k>y", "<C-k>i", "<C-k>u", "<C-k>h", "<C-z>", "<C-u>",
    "<PasteBegin>x<C-j>?<PasteEnd>", "<PasteBegin><C-j><PasteEnd>",
};
constexpr size_t kMostKeys = 200;

// A file's bytes as lines, split at `end`.
std::vector<std::string> fileLines(const std::string& b, const std::string& end) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (size_t at; (at = b.find(end, from)) != std::string::npos; from = at + end.size())
        pieces.push_back(b.substr(from, at - from));
    pieces.push_back(b.substr(from));
    return pieces;
}

// The editor on `first`'s text, edited with `script`.
void editAndSave(const FileText& first, const TextLimits& limits, const std::string& script) {
    screen::Screen scr;
    ScriptedKeys keys;
    Keyboard kbd(&keys);
    screen::Windows win(scr, kbd);
    win.scheme.sound = false;
    ide::EditorBuffer buf;
    buf.maxLineLength = 150;
    buf.maxLines = limits.maxLines;
    ide::Editor ed(scr, kbd, win, buf);
    ed.setText(first.text, first.form);
    ed.editorOpen = true;
    ed.openWindow();
    if (!keys.reset(script)) std::abort();
    ed.editLoop();  // to the Esc after the script

    const ForeignLines& kept = ed.fileForm.foreign;
    if (!buf.tags.empty() && buf.tags.size() != buf.lines.size()) std::abort();
    for (const uint32_t t : buf.tags)
        if (t > kept.lines.size()) std::abort();
    const std::string edited = encodeProgramFile(ed.programText(), ed.fileForm).bytes;
    // Each line that reads as its kept line did is written as that line's bytes.
    std::vector<std::string> written = fileLines(edited, ed.fileForm.lfOnly ? "\n" : "\r\n");
    if (ed.fileForm.byteOrderMark) written[0].erase(0, 3);
    for (int32_t i = 0; i <= buf.lastLine(); ++i) {
        const KeptLine* k = kept.find(buf.tag(i));
        if (k && k->shown == buf.line(i) && written[static_cast<size_t>(i)] != k->bytes) std::abort();
    }
    // The saved UTF-8 file reads as the text the editor has, unless a line of it would read as
    // a comment's header.
    const bool header = std::any_of(buf.lines.begin(), buf.lines.end(),
                                    [](const std::string& l) { return l.starts_with('#'); });
    if (ed.fileForm.utf8 && !header && readProgramBytes(edited, limits).text.lines != buf.lines) std::abort();
    // Every edit undone, the file is as it came; every one redone, as edited (the steps that
    // the keys undid last stay undone).
    int undone = 0;
    for (; ed.history.canUndo(); ++undone) ed.undo();
    if (buf.lines != first.text.lines || encodeProgramFile(ed.programText(), ed.fileForm).bytes !=
                                             encodeProgramFile(first.text, first.form).bytes)
        std::abort();
    for (; undone > 0; --undone) ed.redo();
    if (encodeProgramFile(ed.programText(), ed.fileForm).bytes != edited) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TextLimits limits;
    limits.maxLines = 64;  // small, so that the cuts are reached too
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string script;
    if (const size_t mark = bytes.rfind('\xFF'); mark != std::string::npos) {
        for (size_t i = mark + 1; i < bytes.size() && i - mark <= kMostKeys; ++i)
            script += kEditKeys[static_cast<uint8_t>(bytes[i]) % std::size(kEditKeys)];
        bytes.resize(mark);
    }
    const FileText first = readProgramBytes(bytes, limits);
    // A shortened line is a different text, whose encoding may read otherwise: not compared.
    if (first.cut.linesShortened > 0) return 0;
    const FileText again = readProgramBytes(encodeProgramFile(first.text, first.form).bytes, limits);
    if (again.text.lines != first.text.lines ||
        again.text.comments.size() != first.text.comments.size())
        std::abort();
    for (size_t i = 0; i < first.text.comments.size(); ++i) {
        const LineComment& a = first.text.comments[i];
        const LineComment& b = again.text.comments[i];
        for (int k = 0; k < kCommentLines; ++k)
            if (a.text[k] != b.text[k]) std::abort();
    }
    // Each line keeps its own bytes: the untouched save writes every kept line as it came,
    // and a save after an edit of the last program line writes every other line as the
    // untouched save does.
    const EncodedFile untouched = encodeProgramFile(first.text, first.form);
    if (again.form.foreign != first.form.foreign) std::abort();
    ProgramText edited = first.text;
    edited.lines.back() += "x";
    const std::string end = first.form.lfOnly ? "\n" : "\r\n";
    const std::vector<std::string> was = fileLines(untouched.bytes, end);
    const std::vector<std::string> now = fileLines(encodeProgramFile(edited, first.form).bytes, end);
    const size_t last = first.text.lines.size() - 1;
    for (size_t i = 0; i < std::min(was.size(), now.size()); ++i)
        if (i != last && (i + 1 < was.size() || !first.text.comments.empty()) && was[i] != now[i])
            std::abort();
    // The CP866 reading alone, as parseProgramFile gives it, round-trips the same way.
    const ProgramText plain = parseProgramFile(bytes);
    if (parseProgramFile(formatProgramFile(plain)).lines != plain.lines) std::abort();
    if (!script.empty()) editAndSave(first, limits, script);
    return 0;
}
