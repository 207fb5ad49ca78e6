// Keeping the text when the program ends before the user could be asked whether to save it:
// Ctrl-C during a run, the terminal gone, an ending or fatal signal. The changed text goes to
// the file's name with ".save" appended, never over the file itself, and a line on standard
// error says where. The next start on that file offers the copy back while it is newer than
// the file (see keptCopyFor).
//
// The copy is written under a hidden name beside its place and renamed only once it is whole
// on the disk, so an earlier copy survives a full disk. When the program's folder takes no
// copy (gone, read-only, full), it goes to the home folder, then to the temporary folder
// ($TMPDIR or /tmp), and the line on standard error names that place.
//
// The signal path may use only async-signal-safe calls, so the places are worked out whenever
// the editor's name changes, and the writer formats lines with no allocation.
#pragma once
#include <string>

namespace korventa::ide {
class Editor;
}

namespace korventa::ide::rescue {

// Appended to the file's name for the rescued text.
constexpr const char* kSuffix = ".save";

// The editor whose text is kept; nullptr once the program has ended as the user asked.
void watch(const Editor* editor);
// The editor's file has a new name: the rescue path follows it.
void noteFileName(const std::string& diskName);
// Where the text would go now, beside the program (empty before a name is known).
std::string rescuePath();

// From ordinary code: writes the text if it is modified. True, with the path, when it wrote;
// false, with the path beside the program, when no place took it.
bool saveIfModified(std::string& path);
// The copy an earlier end kept of the program `diskName` names: of the places the copy is
// written to, the newest copy there that is newer than the file (or any, when the file is
// gone), as a full path; empty when there is none. In the shared folders only a plain file of
// the user's own counts, so that nobody else can plant a text to be offered.
std::string keptCopyFor(const std::string& diskName);

// The terminal's exit hook: the same from a signal handler, with the message on standard error.
void onAbnormalExit(int signal);

}  // namespace korventa::ide::rescue
