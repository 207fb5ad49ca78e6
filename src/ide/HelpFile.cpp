// The help file's byte layout: header coding, topic layout with its links, and the index blocks.
#include "ide/HelpFile.h"

#include <algorithm>

namespace korventa::ide {

uint16_t readLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before it is shifted: p[3] << 24 alone would be done in int, where a top
// byte of 0x80 or more reaches the sign bit.
uint32_t readLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void appendLe16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
void appendLe32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The bounds are inclusive, so areas of 6 x 4 and 76 x 22 both pass. An index flag with an index
// size of 0 is refused; a size without the flag is accepted.
bool HelpHeader::valid() const {
    return width >= kHelpMinWidth && width <= kHelpMaxWidth && height >= kHelpMinHeight &&
           height <= kHelpMaxHeight && (hasIndex == 0 || indexSize != 0);
}

HelpHeader HelpHeader::decode(const uint8_t (&b)[kHelpHeaderSize]) {
    HelpHeader h;
    h.width = b[0];
    h.height = b[1];
    h.reserved = b[2];
    h.hasIndex = b[3];
    h.textFg = b[4];
    h.linkFg = b[5];
    h.selFg = b[6];
    h.windowBg = b[7];
    h.selBg = b[8];
    h.contentsTopic = readLe16(b + 9);
    h.missingTopic = readLe16(b + 11);
    h.tableSize = readLe32(b + 13);
    h.indexSize = readLe32(b + 17);
    return h;
}

// The order here must mirror the offsets in decode: nine single bytes, 16-bit numbers at 9 and 11,
// 32-bit numbers at 13 and 17, 21 bytes in all. The bytes are appended, so whatever out already
// holds stays in front.
void HelpHeader::encode(std::string& out) const {
    for (uint8_t v : {width, height, reserved, hasIndex, textFg, linkFg, selFg, windowBg, selBg})
        out += static_cast<char>(v);
    appendLe16(out, contentsTopic);
    appendLe16(out, missingTopic);
    appendLe32(out, tableSize);
    appendLe32(out, indexSize);
}

std::optional<HelpPage> decodeHelpTopic(std::string_view topic, int width, int height) {
    if (topic.size() < kHelpTopicPrefix || width <= 0 || height <= 0) return std::nullopt;
    const auto* b = reinterpret_cast<const uint8_t*>(topic.data());
    HelpPage page;
    page.prevTopic = readLe16(b);
    page.nextTopic = readLe16(b + 2);
    const size_t area = static_cast<size_t>(width) * static_cast<size_t>(height);

    bool open = false;
    size_t linkStart = 0;  // first cell of the open link
    auto closeLink = [&](uint16_t target) {
        size_t end = page.cells.size();  // one past the link's last cell
        // The cell count stops growing once the area is full, so a link opened after that is empty
        // and dropped here, while one begun earlier ends at the last cell kept. Past the link
        // limit the cells keep their -1 and show as plain text.
        if (end == linkStart || page.links.size() >= kHelpMaxLinks) return;
        int16_t id = static_cast<int16_t>(page.links.size());
        for (size_t c = linkStart; c < end; ++c) page.linkOfCell[c] = id;
        int w = width;
        // The end is the last cell itself, not the one after it. With width 76, a link over cells
        // 70 to 79 runs from row 0, column 70 to row 1, column 3.
        page.links.push_back({static_cast<int>(linkStart) / w, static_cast<int>(linkStart) % w,
                              static_cast<int>(end - 1) / w, static_cast<int>(end - 1) % w,
                              target});
    };

    for (size_t i = kHelpTopicPrefix; i < topic.size(); ++i) {
        uint8_t c = b[i];
        if (c == kHelpLinkOpen) {
            // A second open without a close restarts the link where it stands.
            open = true;
            linkStart = page.cells.size();
        } else if (c == kHelpLinkClose) {
            if (i + 2 >= topic.size()) break;  // the target is cut off: no link, no more text
            uint16_t target = readLe16(b + i + 1);
            // The target's bytes are stepped over even when no link is open; otherwise the low
            // byte of target 1 would be taken for the mark that opens a link.
            i += 2;
            if (open) closeLink(target);
            open = false;
        } else if (page.cells.size() < area) {
            page.cells += static_cast<char>(c);
            // Both grow together, one entry per cell, so closeLink can use positions in cells to
            // index linkOfCell.
            page.linkOfCell.push_back(-1);
        }
        // Characters beyond the text area are not shown, but a link they close still counts.
    }
    return page;
}

void forEachHelpIndexEntry(std::string_view index,
                           const std::function<void(std::string_view, uint16_t)>& f) {
    // Blocks start at fixed multiples of 128, so one that ends early or is damaged loses only its
    // own remaining entries.
    for (size_t block = 0; block < index.size(); block += kHelpIndexBlock) {
        size_t end = std::min(index.size(), block + kHelpIndexBlock);
        size_t p = block;
        while (p < end && static_cast<uint8_t>(index[p]) != kHelpIndexBlockEnd) {
            // The search is not limited to the block and may find a mark in a later one; the check
            // below then ends this block.
            size_t stop = index.find(static_cast<char>(kHelpIndexWordEnd), p);
            // The word's end and its two-byte topic must lie inside this block.
            if (stop == std::string_view::npos || stop + 2 >= end) break;
            const auto* t = reinterpret_cast<const uint8_t*>(index.data() + stop + 1);
            f(index.substr(p, stop - p), readLe16(t));
            // Skips the mark and the topic number: a 5-byte word at 0 has its mark at 5, its topic
            // at 6 and 7, and the next entry at 8.
            p = stop + 3;
        }
    }
}

std::optional<uint16_t> findHelpIndexEntry(std::string_view index, std::string_view word) {
    std::optional<uint16_t> found;
    forEachHelpIndexEntry(index, [&](std::string_view w, uint16_t topic) {
        // The callback cannot stop the walk, so it runs to the end of the index; testing found
        // first keeps the earliest of several equal words.
        if (!found && w == word) found = topic;
    });
    return found;
}

}  // namespace korventa::ide
