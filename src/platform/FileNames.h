// Access to program and data files by the names users and programs type. The system's names are
// CP866 and, as they were always meant to, ignore letter case: "prog.pro", "PROG.PRO" and
// "Prog.Pro" are one file. The disk underneath tells case apart and keeps its names in UTF-8,
// so every place that opens, creates or lists a file goes through here to find the file the
// user means, and never writes a second file that differs from an existing one only in case.
//
// Names may hold a directory part, separated by "/"; each directory on the way is found the same
// way as the file itself. Nothing here throws: failures come back as results.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace korventa::platform {

struct ResolvedName {
    std::string path;     // UTF-8, ready for the system's open and create calls
    bool exists = false;  // an existing file (not a directory) was found for the name
};

// The file a CP866 name stands for, used alike for reading and for writing:
// - a file of exactly that name, if there is one;
// - else the file in that directory whose name equals it without regard to case; of several
//   such, the one spelt exactly as the upper-cased name, else the first in directory order;
// - else no file exists: the path is the name as given, so that a new file is created with the
//   case the user typed (pass the typed name here, not an upper-cased copy of it).
// When `exists` is true, writing to `path` overwrites that file.
ResolvedName resolveFileName(std::string_view name);

// True when the name holds "*" or "?".
bool hasWildcard(std::string_view name);

// A file mask as the file-name box takes it, matched against a bare file name (no directory),
// without regard to case. The mask and the name are each split at their last "." into a name
// part and an extension, matched separately: "*" matches any run of characters of its part,
// "?" one character, or nothing at the end of the part. A mask without "." therefore matches
// only names without an extension, "*.*" matches every name, and "*." the names without one.
bool matchesFileMask(std::string_view mask, std::string_view name);

// The files (not directories) of the mask's directory whose names match the mask's last part,
// as CP866 names without the directory, spelt as on disk, in directory order. Empty when nothing
// matches or the directory cannot be read. A character of a disk name that CP866 lacks shows as
// "?"; resolveFileName still finds such a file by the listed name.
std::vector<std::string> listMatchingFiles(std::string_view mask);

enum class WriteStatus {
    Ok,
    CannotCreate,  // the file cannot be written at all: missing or unwritable directory,
                   // a read-only file, a directory of that name
    WriteError,    // writing, flushing or putting the new file in place failed
};

// Replaces the file at `path` (UTF-8, as resolveFileName gives it) by `bytes` so that it is
// either wholly the new text or untouched: the text goes to a new file in the same directory,
// is flushed to the disk, and only then takes the old file's place. A file of that name keeps
// its permissions; a symbolic link stays a link, and the file it points to is replaced. A file
// with other hard links, or of another owner, is overwritten in place so that it stays that
// file; its old text is copied aside first and the copy removed only after success. A name
// that stands for something other than a regular file (a FIFO, a device) is refused
// (CannotCreate) and left as it is.
WriteStatus writeFileSafely(const std::string& path, std::string_view bytes);

// How openForWriting treats what is already there.
enum class OpenWrite {
    Replace,         // emptied, as fopen "wb" does
    Append,          // added to, as fopen "ab" does
    AppendNoFollow,  // added to, but a symbolic link of that name is refused, not followed
};

// Opens a file for writing as fopen would, without ever waiting: only a regular file (or a
// new one) is opened. A FIFO, a device or a socket of that name is refused and left as it is,
// `notRegular` then set; errno tells the reason of any other failure. The stream is closed on
// exec.
std::FILE* openForWriting(const std::string& path, OpenWrite how, bool* notRegular = nullptr);

// True when a file of that name exists and is not a regular file (a FIFO, a device, a socket;
// a symbolic link counts as what it points to).
bool isSpecialFile(const std::string& path);

// resolveFileName and writeFileSafely together: the save of the editor and the block write.
WriteStatus saveFile(std::string_view name, std::string_view bytes);

// What a file on disk was at one moment: enough to tell that another program has written it
// since (a save by rename gives it a new inode, a write in place a new time or size).
struct FileStamp {
    bool exists = false;
    uint64_t device = 0, inode = 0, size = 0;
    int64_t modifiedNs = 0;  // the modification time, in nanoseconds
    bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at `path` (UTF-8, as resolveFileName gives it), links followed.
FileStamp stampOf(const std::string& path);

// The directory part of a CP866 name (without its last "/") when that directory is not there,
// found as resolveFileName finds directories; empty when the name has no directory part or the
// directory exists.
std::string missingDirectory(std::string_view name);

enum class ChangeDirStatus {
    Ok,
    Missing,  // no such directory (or a part of the path is no directory)
    Refused,  // there, but it may not be entered
};
// Makes the CP866 directory name, found as directories in file names are, the current directory.
ChangeDirStatus changeDirectory(std::string_view name);
// The current directory as a CP866 name (a character CP866 lacks shows as "?"); empty when it
// cannot be told.
std::string currentDirectory();

}  // namespace korventa::platform
