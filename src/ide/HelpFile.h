// The help file "korv.hlp" as bytes: its header, topic table, index blocks and topics with
// links. The viewer reads it and the help compiler writes it, both through this one description,
// so the two cannot drift apart. Every reader here takes the bytes it is given as untrusted: a
// damaged or hostile file yields "invalid" or an empty result, never a read outside the bytes.
//
// Layout, little-endian: a 21-byte header; the topic table (32-bit file offsets, entry k for
// topic k, one more entry than topics, the last one the end of the last topic); the index in
// 128-byte blocks; then the topics, each a previous and a next page number (0 = none) and text.
// In topic text byte 1 opens a link and byte 2 closes it, followed by the link's 16-bit target;
// every other byte is a CP866 character that fills the text area row by row.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korventa::ide {

constexpr int kHelpHeaderSize = 21;
constexpr int kHelpMaxWidth = 76;   // 80 columns less the frame and its blank margin
constexpr int kHelpMinWidth = 6;
constexpr int kHelpMaxHeight = 22;  // 25 rows less the frame's two rows and the key line
constexpr int kHelpMinHeight = 4;
constexpr int kHelpMaxTopicBytes = 2000;  // the viewer's topic buffer
constexpr int kHelpMaxTableEntries = 159;  // the viewer's topic table: at most 158 topics
constexpr int kHelpMaxTopics = kHelpMaxTableEntries - 1;
constexpr int kHelpMaxLinks = 160;  // links recorded per topic; later ones show as plain text
constexpr int kHelpIndexBlock = 128;
constexpr int kHelpTopicPrefix = 4;  // previous and next page numbers

constexpr uint8_t kHelpLinkOpen = 1;
constexpr uint8_t kHelpLinkClose = 2;   // followed by the 16-bit target topic
constexpr uint8_t kHelpIndexWordEnd = 13;  // ends an index word; the topic number follows
constexpr uint8_t kHelpIndexBlockEnd = 3;  // where an entry would begin: the block ends early

struct HelpHeader {
    uint8_t width = 0;          // columns of the text area
    uint8_t height = 0;         // rows of the text area
    uint8_t reserved = 0;       // read and kept; no effect
    uint8_t hasIndex = 0;       // nonzero: the file has an index (then indexSize is nonzero)
    uint8_t textFg = 0;         // text, frame, key descriptions, page hints
    uint8_t linkFg = 0;         // links, the title "Help", key names
    uint8_t selFg = 0;          // the selected link
    uint8_t windowBg = 0;       // background of the window
    uint8_t selBg = 0;          // background of the selected link
    uint16_t contentsTopic = 0;  // F1 from the editor and the menu; Alt-F1 with no history
    uint16_t missingTopic = 0;   // Ctrl-F1 when no word is found
    uint32_t tableSize = 0;     // bytes of the topic table
    uint32_t indexSize = 0;     // bytes of the index

    // The checks the viewer makes before it accepts a file.
    bool valid() const;
    int topicCount() const { return tableSize >= 8 ? static_cast<int>(tableSize / 4) - 1 : 0; }
    uint32_t indexOffset() const { return kHelpHeaderSize + tableSize; }
    // The index is read in whole blocks.
    uint32_t indexBlocks() const { return (indexSize + kHelpIndexBlock - 1) / kHelpIndexBlock; }

    uint8_t textAttr() const { return attr(windowBg, textFg); }
    uint8_t linkAttr() const { return attr(windowBg, linkFg); }
    uint8_t selectedAttr() const { return attr(selBg, selFg); }
    static uint8_t attr(uint8_t bg, uint8_t fg) { return static_cast<uint8_t>(bg * 16 + fg); }

    static HelpHeader decode(const uint8_t (&bytes)[kHelpHeaderSize]);
    void encode(std::string& out) const;
};

// One link of a shown topic, in text-area cells counted from 0; a link may wrap onto the next
// rows, so its end may lie on a later row than its start.
struct HelpLink {
    int startRow, startCol;
    int endRow, endCol;
    uint16_t target;
};

// A topic as the viewer lays it out: the characters in cell order (at most width x height; a
// shorter text leaves the rest of the area blank), which link each cell belongs to (-1 for
// none), and the links in text order.
struct HelpPage {
    uint16_t prevTopic = 0;
    uint16_t nextTopic = 0;
    std::string cells;
    std::vector<int16_t> linkOfCell;
    std::vector<HelpLink> links;
};

// Lays out the bytes of one topic (prefix included). A topic shorter than its prefix gives
// nothing. A link that never closes, a close without an open, a target cut off by the end and
// an empty link are not links; characters beyond the text area are dropped.
std::optional<HelpPage> decodeHelpTopic(std::string_view topic, int width, int height);

// The entries of an index region (whole blocks, the last one possibly short), in file order.
// An entry that would cross its block's end, or a block without its end marker, ends the block.
void forEachHelpIndexEntry(std::string_view index,
                           const std::function<void(std::string_view word, uint16_t topic)>& f);
// The first entry equal to the word (exact, case-sensitive).
std::optional<uint16_t> findHelpIndexEntry(std::string_view index, std::string_view word);

uint16_t readLe16(const uint8_t* p);
uint32_t readLe32(const uint8_t* p);
void appendLe16(std::string& out, uint16_t v);
void appendLe32(std::string& out, uint32_t v);

}  // namespace korventa::ide
