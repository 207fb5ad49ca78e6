#include "ide/EditHistory.h"

#include <algorithm>

namespace korventa::ide {

namespace {

// What a line costs the history beside its characters.
constexpr size_t kLineOverhead = sizeof(std::string);
constexpr size_t kStepOverhead = 128;

size_t linesBytes(const std::vector<std::string>& lines) {
    size_t n = 0;
    for (const std::string& l : lines) n += l.size() + kLineOverhead;
    return n;
}

// Lines first to first + count - 1 of a text, and their tags: none when none of them has one.
void slice(const EditorBuffer& text, size_t first, size_t count, std::vector<std::string>& lines,
           std::vector<uint32_t>& tags) {
    const auto from = text.lines.begin() + static_cast<std::ptrdiff_t>(first);
    lines.assign(from, from + static_cast<std::ptrdiff_t>(count));
    tags.clear();
    if (text.tags.size() != text.lines.size()) return;
    const auto t = text.tags.begin() + static_cast<std::ptrdiff_t>(first);
    if (std::any_of(t, t + static_cast<std::ptrdiff_t>(count), [](uint32_t v) { return v != 0; }))
        tags.assign(t, t + static_cast<std::ptrdiff_t>(count));
}

}  // namespace

size_t EditHistory::sizeOf(const Step& s) {
    return kStepOverhead + linesBytes(s.before) + linesBytes(s.after) +
           (s.tagsBefore.size() + s.tagsAfter.size()) * sizeof(uint32_t);
}

void EditHistory::reset(const EditorBuffer& text, const EditView& view, const TextBlock& block,
                        bool saved) {
    started_ = true;
    seen_.lines = text.lines;
    seen_.tags = text.tags;
    lastView_ = view;
    lastBlock_ = block;
    steps_.clear();
    pos_ = 0;
    saved_ = saved ? 0 : -1;
    joinable_ = false;
    bytes_ = 0;
}

bool EditHistory::record(const EditorBuffer& text, const EditView& view, const TextBlock& block,
                         EditKind kind, bool saved) {
    if (!started_) {
        reset(text, view, block, saved);
        return false;
    }
    // The lines that differ: everything between the common beginning and the common end.
    const std::vector<std::string>& lines = text.lines;
    const size_t oldN = seen_.lines.size(), newN = lines.size();
    auto same = [&](size_t was, size_t is) {
        return seen_.lines[was] == lines[is] &&
               seen_.tag(static_cast<int32_t>(was)) == text.tag(static_cast<int32_t>(is));
    };
    size_t head = 0;
    while (head < oldN && head < newN && same(head, head)) ++head;
    size_t tail = 0;
    while (tail < oldN - head && tail < newN - head && same(oldN - 1 - tail, newN - 1 - tail)) ++tail;
    const bool changed = head != oldN || head != newN;
    bool made = false;
    if (changed) {
        Step step;
        step.first = static_cast<int32_t>(head);
        slice(seen_, head, oldN - tail - head, step.before, step.tagsBefore);
        slice(text, head, newN - tail - head, step.after, step.tagsAfter);
        step.viewBefore = lastView_;
        step.viewAfter = view;
        step.blockBefore = lastBlock_;
        step.blockAfter = block;
        step.kind = kind == EditKind::Between ? EditKind::Other : kind;
        seen_.replaceLines(step.first, step.before.size(), step.after, step.tagsAfter);

        // A run goes on in the step before when it is of the same kind, on the same one line,
        // nothing came between, and that step does not end at the text as saved.
        Step* last = pos_ > 0 ? &steps_[pos_ - 1] : nullptr;
        const bool oneLine = step.before.size() == 1 && step.after.size() == 1;
        if (last && joinable_ && step.kind != EditKind::Other && last->kind == step.kind &&
            pos_ == steps_.size() && saved_ != static_cast<long>(pos_) && oneLine &&
            last->after.size() == 1 && last->before.size() == 1 && last->first == step.first) {
            bytes_ -= last->bytes;
            last->after = std::move(step.after);
            last->tagsAfter = std::move(step.tagsAfter);
            last->viewAfter = view;
            last->blockAfter = block;
            last->bytes = sizeOf(*last);
            bytes_ += last->bytes;
        } else {
            // A new step: whatever was undone cannot be redone any more.
            for (size_t i = pos_; i < steps_.size(); ++i) bytes_ -= steps_[i].bytes;
            steps_.resize(pos_);
            if (saved_ > static_cast<long>(pos_)) saved_ = -1;
            step.bytes = sizeOf(step);
            bytes_ += step.bytes;
            steps_.push_back(std::move(step));
            ++pos_;
            while (bytes_ > limit && steps_.size() > 1) dropOldest();
        }
        joinable_ = kind != EditKind::Other;
        made = true;
    } else if (kind == EditKind::Other) {
        joinable_ = false;  // a command between two runs of typing parts them
    }
    if (saved) saved_ = static_cast<long>(pos_);
    lastView_ = view;
    lastBlock_ = block;
    return made;
}

void EditHistory::dropOldest() {
    bytes_ -= steps_.front().bytes;
    steps_.erase(steps_.begin());
    --pos_;
    // The text as saved was before the dropped step: no undo reaches it now.
    saved_ = saved_ > 0 ? saved_ - 1 : -1;
}

void EditHistory::apply(const Step& s, bool forward, EditorBuffer& text, Applied& out) {
    const std::vector<std::string>& from = forward ? s.before : s.after;
    const std::vector<std::string>& to = forward ? s.after : s.before;
    const std::vector<uint32_t>& tags = forward ? s.tagsAfter : s.tagsBefore;
    const EditView& view = forward ? s.viewAfter : s.viewBefore;
    const TextBlock& block = forward ? s.blockAfter : s.blockBefore;
    text.replaceLines(s.first, from.size(), to, tags);
    seen_.replaceLines(s.first, from.size(), to, tags);
    out = {s.first, static_cast<int32_t>(to.size()), view, block, saved_ == static_cast<long>(pos_)};
    lastView_ = view;
    lastBlock_ = block;
    joinable_ = false;
}

bool EditHistory::undo(EditorBuffer& text, Applied& out) {
    if (pos_ == 0) return false;
    --pos_;
    apply(steps_[pos_], false, text, out);
    return true;
}

bool EditHistory::redo(EditorBuffer& text, Applied& out) {
    if (pos_ == steps_.size()) return false;
    ++pos_;
    apply(steps_[pos_ - 1], true, text, out);
    return true;
}

}  // namespace korventa::ide
