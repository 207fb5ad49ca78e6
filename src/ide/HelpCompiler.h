// The help compiler: turns the readable help source (UTF-8 text with a light markup) into the
// bytes of "korv.hlp". It lays each topic out to the file's width, splits long topics into
// pages chained for PgUp and PgDn, resolves every link and index word, and refuses the source
// with the line of each fault rather than write a file the viewer would show wrongly.
//
// The source, line by line ("#" in column 1 starts a comment line):
//   @width 76 / @height 22          the text area (6..76 columns, 4..22 rows)
//   @colours T L S B SB             foregrounds of text, links, the selected link; backgrounds of
//                                   the window and of the selected link
//   @contents ID / @missing ID      the contents topic (F1) and the topic for unknown words
//   === ID Title                    starts a topic; the first topic becomes topic 1, the index
//   @index WORD ...                 the topic's index words (underscores are left out, as the
//                                   context lookup leaves them out of the word it forms)
//   @page                           starts a new page of the topic
// Inside a topic: a line that begins with a blank is shown as it stands; a line that begins with
// "- " starts a list item; other lines are running text, joined and wrapped at blanks; an empty
// line ends a paragraph and leaves an empty row. {text|ID} is a link showing text, {ID} a link
// showing its target's ID; a link is never broken across rows. "{{" and "}}" stand for braces.
#pragma once
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace korventa::ide {

struct HelpCompileResult {
    std::string bytes;                     // the help file; empty when there are errors
    std::vector<std::string> errors;       // "LINE: message", in source order
    std::map<std::string, int> topicOfId;  // each topic's first page number
    int pageCount = 0;
};

HelpCompileResult compileHelp(std::string_view utf8Source);

}  // namespace korventa::ide
