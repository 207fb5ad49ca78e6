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

// Replaces `count` lines from `first` on with `with`.
void replaceLines(std::vector<std::string>& lines, int32_t first, size_t count,
                  const std::vector<std::string>& with) {
    const auto at = lines.begin() + first;
    const size_t common = std::min(count, with.size());
    std::copy(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common), at);
    if (count > with.size()) {
        lines.erase(at + static_cast<std::ptrdiff_t>(common), at + static_cast<std::ptrdiff_t>(count));
    } else {
        lines.insert(at + static_cast<std::ptrdiff_t>(common),
                     with.begin() + static_cast<std::ptrdiff_t>(common), with.end());
    }
}

}  // namespace

size_t EditHistory::sizeOf(const Step& s) {
    return kStepOverhead + linesBytes(s.before) + linesBytes(s.after);
}

void EditHistory::reset(const std::vector<std::string>& lines, const EditView& view,
                        const TextBlock& block, bool saved) {
    started_ = true;
    seen_ = lines;
    lastView_ = view;
    lastBlock_ = block;
    steps_.clear();
    pos_ = 0;
    saved_ = saved ? 0 : -1;
    joinable_ = false;
    bytes_ = 0;
}

bool EditHistory::record(const std::vector<std::string>& lines, const EditView& view,
                         const TextBlock& block, EditKind kind, bool saved) {
    if (!started_) {
        reset(lines, view, block, saved);
        return false;
    }
    // The lines that differ: everything between the common beginning and the common end.
    const size_t oldN = seen_.size(), newN = lines.size();
    size_t head = 0;
    while (head < oldN && head < newN && seen_[head] == lines[head]) ++head;
    size_t tail = 0;
    while (tail < oldN - head && tail < newN - head &&
           seen_[oldN - 1 - tail] == lines[newN - 1 - tail])
        ++tail;
    const bool changed = head != oldN || head != newN;
    bool made = false;
    if (changed) {
        Step step;
        step.first = static_cast<int32_t>(head);
        step.before.assign(seen_.begin() + static_cast<std::ptrdiff_t>(head),
                           seen_.end() - static_cast<std::ptrdiff_t>(tail));
        step.after.assign(lines.begin() + static_cast<std::ptrdiff_t>(head),
                          lines.end() - static_cast<std::ptrdiff_t>(tail));
        step.viewBefore = lastView_;
        step.viewAfter = view;
        step.blockBefore = lastBlock_;
        step.blockAfter = block;
        step.kind = kind == EditKind::Between ? EditKind::Other : kind;
        replaceLines(seen_, step.first, step.before.size(), step.after);

        // A run goes on in the step before when it is of the same kind, on the same one line,
        // nothing came between, and that step does not end at the text as saved.
        Step* last = pos_ > 0 ? &steps_[pos_ - 1] : nullptr;
        const bool oneLine = step.before.size() == 1 && step.after.size() == 1;
        if (last && joinable_ && step.kind != EditKind::Other && last->kind == step.kind &&
            pos_ == steps_.size() && saved_ != static_cast<long>(pos_) && oneLine &&
            last->after.size() == 1 && last->before.size() == 1 && last->first == step.first) {
            bytes_ -= last->bytes;
            last->after = std::move(step.after);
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

bool EditHistory::undo(std::vector<std::string>& lines, Applied& out) {
    if (pos_ == 0) return false;
    const Step& s = steps_[--pos_];
    replaceLines(lines, s.first, s.after.size(), s.before);
    replaceLines(seen_, s.first, s.after.size(), s.before);
    out = {s.first, static_cast<int32_t>(s.before.size()), s.viewBefore, s.blockBefore,
           saved_ == static_cast<long>(pos_)};
    lastView_ = s.viewBefore;
    lastBlock_ = s.blockBefore;
    joinable_ = false;
    return true;
}

bool EditHistory::redo(std::vector<std::string>& lines, Applied& out) {
    if (pos_ == steps_.size()) return false;
    const Step& s = steps_[pos_++];
    replaceLines(lines, s.first, s.before.size(), s.after);
    replaceLines(seen_, s.first, s.before.size(), s.after);
    out = {s.first, static_cast<int32_t>(s.after.size()), s.viewAfter, s.blockAfter,
           saved_ == static_cast<long>(pos_)};
    lastView_ = s.viewAfter;
    lastBlock_ = s.blockAfter;
    joinable_ = false;
    return true;
}

}  // namespace korventa::ide
