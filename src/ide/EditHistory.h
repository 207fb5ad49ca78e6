// The editor's history of changes, for undo and redo. It keeps its own copy of the text as it
// last saw it; after each command it compares the text with that copy and records the lines
// that differ (in their text or in the kept line they came from) as one step, with the view
// and the block before and after. So every command that changes the text is recorded the
// same way, whoever made the change (the keys, the block and search commands, the menus), and
// a command is one step however many lines it touched. A run of typed characters on one line is one step, and so is a run of deletions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ide/Blocks.h"
#include "ide/EditorBuffer.h"

namespace korventa::ide {

// Where the window and the cursor stood.
struct EditView {
    int32_t topLine = 0;
    int cursorRow = 0;
    int cursorCol = 0;
    int hScroll = 0;
};

// What the command that changed the text was, for joining steps.
enum class EditKind : uint8_t {
    Typing,    // a character typed: joins the typing just before it on the same line
    Deleting,  // Del or Backspace within a line: joins the deletions just before it
    Other,     // anything else: a step of its own, and the end of a run of typing
    Between,   // a look between commands for changes made elsewhere: ends no run by itself
};

class EditHistory {
public:
    // The history holds at most this many bytes of text; the oldest steps go first. One step
    // is kept whatever its size, so the last change can always be undone.
    static constexpr size_t kDefaultLimit = size_t{4} << 20;
    size_t limit = kDefaultLimit;

    // Starts afresh on this text (a load): nothing to undo or redo. `saved` says that the text
    // is the one on disk.
    void reset(const EditorBuffer& text, const EditView& view, const TextBlock& block, bool saved);
    bool started() const { return started_; }

    // Records the text's changes since the last look as a step; `saved` says that the text is
    // now the one on disk (a save just happened). True when a step was made or extended.
    bool record(const EditorBuffer& text, const EditView& view, const TextBlock& block, EditKind kind,
                bool saved);

    // What an undo or redo changed and where the editor is to stand afterwards.
    struct Applied {
        int32_t firstLine;  // the first line the step changed
        int32_t lineCount;  // and how many lines its text takes now
        EditView view;
        TextBlock block;
        bool saved;         // the text is now the one on disk
    };
    // Take back the last step, or make the step undone last again; false when there is none.
    // The text must be as the last record left it. Its lines come back with their tags: a line
    // whose change is undone is the line it was, kept bytes and all.
    bool undo(EditorBuffer& text, Applied& out);
    bool redo(EditorBuffer& text, Applied& out);

    bool canUndo() const { return pos_ > 0; }
    bool canRedo() const { return pos_ < steps_.size(); }
    size_t steps() const { return steps_.size(); }
    size_t bytes() const { return bytes_; }

private:
    struct Step {
        int32_t first = 0;
        std::vector<std::string> before, after;  // lines first.. as they were and became
        std::vector<uint32_t> tagsBefore, tagsAfter;  // and their tags (empty: none)
        EditView viewBefore, viewAfter;
        TextBlock blockBefore, blockAfter;
        EditKind kind = EditKind::Other;
        size_t bytes = 0;
    };
    static size_t sizeOf(const Step& s);
    void dropOldest();
    // Puts the step's lines of one side in place of the other's (`forward`: redo), in the text
    // and in the history's own copy, and says where the editor is to stand.
    void apply(const Step& s, bool forward, EditorBuffer& text, Applied& out);

    bool started_ = false;
    EditorBuffer seen_;              // the text as the last look or undo left it
    EditView lastView_;              // and the view then: the "before" of the next change
    TextBlock lastBlock_;
    std::vector<Step> steps_;
    size_t pos_ = 0;                 // steps_[0 .. pos_) are applied
    long saved_ = -1;                // the pos_ at which the text is the one on disk, or -1
    bool joinable_ = false;          // the last step may take in the next of its kind
    size_t bytes_ = 0;
};

}  // namespace korventa::ide
