// The file commands of the editor: loading the text from a program file and saving it back,
// the box that asks for a file name, the question whether to save a changed text, and the
// sorted list from which a file is picked when the name holds wildcards. Files are found and
// written through the case-blind file names of the platform, and saved so that a failure
// never costs the old file.
#pragma once
#include <string>
#include <vector>

#include "screen/Windows.h"

namespace korventa::ide {

class Editor;

enum FileCommand : int {
    FC_SAVE = 0,          // under the editor's name
    FC_SAVE_AS = 1,       // asks for a name first
    FC_LOAD = 2,          // asks for a name first (and whether to save a changed text)
    FC_LOAD_CURRENT = 3,  // the editor's name: the file named at start
};

// Performs the command and draws the editor's decorations again, also after an error. True
// when the file was saved or loaded (a load cut short by an error counts as loaded, and so does
// a typed name that stands for no file yet: a new text under it). A load or a save under a new
// name that fails leaves the text its old name. A save asks before it writes over a file that
// is not the text's own, or over the text's own file when that changed on the disk since it was
// loaded or saved.
bool fileCommand(Editor& editor, FileCommand kind);

// The dialog before a load or a save under a new name: false when it was cancelled, with the
// editor's name as it was.
bool askFileName(Editor& editor, FileCommand kind);

// The name a block is written to: the file-name box with the write prompt and, for a wildcard
// name, the file list. False when either was left with Esc; the editor's own name stays.
bool askWriteFileName(screen::Windows& windows, std::string& name);

// Before a block is written to the name: false, after its message, when the name's directory
// is not there, or when a file of that name exists and the user does not want it replaced.
bool readyToWrite(Editor& editor, const std::string& name);

// Сменить Директорию: asks for the new current directory (the box opens with the current one),
// changes to it and says which it is now, or says that it is not there. The text's file keeps
// being the same file. True when the directory changed.
bool changeDirectoryCommand(Editor& editor);

// " Файл изменен. Сохранить его ? ": 1 yes, 2 no, 3 or 0 (Esc) cancel.
int askSaveChanges(screen::Windows& windows);

// Lets the user pick one of the files matching a wildcard name; " Нет таких файлов " and
// "NONAME.PRO" when none does. The pick keeps the directory part of the pattern. Esc sets the
// window layer's menuCancelled, and the caller drops the result.
std::string chooseFile(screen::Windows& windows, const std::string& pattern);

// The list's order: by the three characters from the first "." (the first three of a name
// without one), then by the name up to and including that "."; byte by byte, ties in the
// directory's order.
void sortFileList(std::vector<std::string>& names);
// The list's menu lines: the heading, then rows of file names.
std::vector<std::string> fileListLines(const std::vector<std::string>& names);

// The characters a file name may be typed with.
const screen::CharSet& fileNameChars();

}  // namespace korventa::ide
