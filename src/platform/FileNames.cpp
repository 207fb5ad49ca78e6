#include "platform/FileNames.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/Cp866.h"
#include "platform/Text.h"

namespace korventa::platform {

namespace fs = std::filesystem;

namespace {

enum class Want { Directory, File };

bool isDirectory(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// Joins the resolved directory prefix ("" for the current directory, or ending in "/") and one
// on-disk name.
std::string joined(const std::string& dir, const std::string& name) { return dir + name; }

// The on-disk (UTF-8) name of the entry of `dir` that equals `component` (CP866) without regard
// to case and is of the wanted kind; empty when there is none. An entry whose kind cannot be
// told (a dangling link) counts as a file, so that writing through it still reaches its target.
std::string findIgnoringCase(const std::string& dir, std::string_view component, Want want) {
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    if (ec) return {};
    const std::string upper = upperCase(component);
    std::string first;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string disk = it->path().filename().string();
        std::string name = utf8ToCp866(disk);
        if (!equalsIgnoringCase(name, component)) continue;
        std::error_code kindError;
        bool dirEntry = it->is_directory(kindError);
        if (dirEntry != (want == Want::Directory)) continue;
        if (name == upper) return disk;
        if (first.empty()) first = std::move(disk);
    }
    return first;
}

bool isDotName(std::string_view c) { return c == "." || c == ".."; }

// Resolves every directory of a CP866 directory part (the name up to and including its last
// "/") and gives the on-disk prefix, ending in "/" unless it is empty.
std::string resolveDirectoryPart(std::string_view dirPart) {
    std::string out;
    size_t pos = 0;
    if (!dirPart.empty() && dirPart[0] == '/') {
        out.assign(1, '/');
        pos = 1;
    }
    while (pos < dirPart.size()) {
        size_t slash = dirPart.find('/', pos);
        if (slash == std::string_view::npos) slash = dirPart.size();
        std::string_view component = dirPart.substr(pos, slash - pos);
        pos = slash + 1;
        if (component.empty()) continue;
        std::string typed = cp866ToUtf8(component);
        if (!isDotName(component) && !isDirectory(joined(out, typed))) {
            std::string found = findIgnoringCase(out, component, Want::Directory);
            if (!found.empty()) typed = std::move(found);
        }
        out += typed;
        out += '/';
    }
    return out;
}

// Splits a name into its directory part (up to and including the last "/") and the rest.
std::pair<std::string_view, std::string_view> splitDirectory(std::string_view name) {
    size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) return {{}, name};
    return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

// Matches one part of a mask against one part of a name. '?' at the end of the name may match
// nothing, as the masks of DOS file searches do: "PROG????" matches "PROG".
bool matchPart(std::string_view mask, std::string_view name) {
    const size_t n = name.size();
    // next[j]: the mask from position i + 1 on matches the name from j on.
    std::vector<char> next(n + 1, 0), cur(n + 1, 0);
    next[n] = 1;
    for (size_t i = mask.size(); i-- > 0;) {
        const uint8_t m = static_cast<uint8_t>(mask[i]);
        for (size_t j = n + 1; j-- > 0;) {
            bool ok;
            if (m == '*') {
                ok = next[j] || (j < n && cur[j + 1]);
            } else if (m == '?') {
                ok = j < n ? next[j + 1] : next[n];
            } else {
                ok = j < n && upperCase(m) == upperCase(static_cast<uint8_t>(name[j])) &&
                     next[j + 1];
            }
            cur[j] = ok;
        }
        next.swap(cur);
    }
    return next[0];
}

std::pair<std::string_view, std::string_view> splitExtension(std::string_view name) {
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

// Writes all of `bytes`, going on after short writes and interruptions.
bool writeAll(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t done = ::write(fd, p, left);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += done;
        left -= static_cast<size_t>(done);
    }
    return true;
}

// Follows symbolic links to the path that is finally written, so that saving through a link
// replaces the file it points to and leaves the link itself alone.
std::string followLinks(const std::string& path) {
    fs::path target = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(target, ec)) || ec) break;
        fs::path link = fs::read_symlink(target, ec);
        if (ec) break;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target.string();
}

// Opens a fresh file beside the target for the new text; its name starts with "." and carries
// no extension of a program file, so that file lists do not show it while it exists.
int createTemporary(const std::string& target, std::string& tempPath) {
    auto [dir, base] = splitDirectory(target);
    // Keep the temporary name within the length a directory entry may have.
    std::string stem(base.substr(0, 200));
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = std::string(dir) + "." + stem + ".sav" + std::to_string(::getpid()) + "-" +
                   std::to_string(++counter);
        int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes the rename itself lasting; a directory that cannot be synced costs nothing but that.
void syncDirectoryOf(const std::string& target) {
    std::string dir(splitDirectory(target).first);
    if (dir.empty()) dir.push_back('.');
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Copies the file at `from` into `fd`, already open for writing, and flushes it to the disk.
bool copyInto(const std::string& from, int fd) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) return false;
    char chunk[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!writeAll(fd, std::string_view(chunk, static_cast<size_t>(n)))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ok && ::fsync(fd) == 0;
}

// Writes `bytes` over the file itself, so that its inode (its other names, its owner) stays.
// The old text waits in a copy beside it; after a failure it is written back, and if even that
// fails the copy is left where it is, so the old text is never lost.
WriteStatus overwriteInPlace(const std::string& target, std::string_view bytes) {
    std::string aside;
    int copy = createTemporary(target, aside);
    if (copy < 0) return WriteStatus::CannotCreate;
    bool ok = copyInto(target, copy);
    ok = (::close(copy) == 0) && ok;
    if (!ok) {
        ::unlink(aside.c_str());
        return WriteStatus::WriteError;
    }
    // Without waiting, and only if it is still the regular file it was.
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat now;
    if (fd < 0 || ::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || ::ftruncate(fd, 0) != 0) {
        if (fd >= 0) ::close(fd);
        ::unlink(aside.c_str());
        return WriteStatus::CannotCreate;
    }
    ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok && ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && copyInto(aside, fd))
        ::unlink(aside.c_str());  // the old text is back in place
    ok = (::close(fd) == 0) && ok;
    if (ok) ::unlink(aside.c_str());
    return ok ? WriteStatus::Ok : WriteStatus::WriteError;
}

}  // namespace

ResolvedName resolveFileName(std::string_view name) {
    ResolvedName result;
    auto [dirPart, last] = splitDirectory(name);
    std::string dir = resolveDirectoryPart(dirPart);
    std::string typed = cp866ToUtf8(last);
    result.path = joined(dir, typed);
    if (last.empty() || isDotName(last)) return result;
    if (isFile(result.path)) {
        result.exists = true;
        return result;
    }
    std::string found = findIgnoringCase(dir, last, Want::File);
    if (!found.empty()) {
        result.path = joined(dir, found);
        result.exists = true;
    }
    return result;
}

bool hasWildcard(std::string_view name) {
    return name.find_first_of("*?") != std::string_view::npos;
}

bool matchesFileMask(std::string_view mask, std::string_view name) {
    auto [maskBase, maskExt] = splitExtension(mask);
    auto [nameBase, nameExt] = splitExtension(name);
    return matchPart(maskBase, nameBase) && matchPart(maskExt, nameExt);
}

std::vector<std::string> listMatchingFiles(std::string_view mask) {
    std::vector<std::string> names;
    auto [dirPart, pattern] = splitDirectory(mask);
    if (pattern.empty()) return names;
    std::string dir = resolveDirectoryPart(dirPart);
    std::error_code ec;
    fs::directory_iterator it(dir.empty() ? fs::path(".") : fs::path(dir), ec);
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code kindError;
        if (!it->is_regular_file(kindError)) continue;
        std::string name = utf8ToCp866(it->path().filename().string());
        if (matchesFileMask(pattern, name)) names.push_back(std::move(name));
    }
    return names;
}

WriteStatus writeFileSafely(const std::string& path, std::string_view bytes) {
    if (path.empty()) return WriteStatus::CannotCreate;
    const std::string target = followLinks(path);

    struct stat old;
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // The old file decides as it would if it were simply opened for writing: a directory or a
    // read-only file is refused, although a rename over it could succeed.
    if (replacing && (S_ISDIR(old.st_mode) || ::access(target.c_str(), W_OK) != 0))
        return WriteStatus::CannotCreate;
    // A FIFO, a device or a socket is no program file: a rename would put a file in its place,
    // and writing into it could wait for ever for the other side.
    if (replacing && !S_ISREG(old.st_mode)) return WriteStatus::CannotCreate;

    // A rename would give the name a new file: other names of a hard-linked file would keep
    // the old text, and a file of another owner would become ours. Such a file is written in
    // place instead, with its old text copied aside until the new one is safely on the disk.
    if (replacing && (old.st_nlink > 1 || old.st_uid != ::geteuid()))
        return overwriteInPlace(target, bytes);

    std::string temp;
    int fd = createTemporary(target, temp);
    if (fd < 0) return WriteStatus::CannotCreate;

    bool ok = true;
    if (replacing) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    ok = ok && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return WriteStatus::WriteError;
    }
    syncDirectoryOf(target);
    return WriteStatus::Ok;
}

bool isSpecialFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::FILE* openForWriting(const std::string& path, OpenWrite how, bool* notRegular) {
    if (notRegular) *notRegular = false;
    int flags = O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC;
    if (how != OpenWrite::Replace) flags |= O_APPEND;
    if (how == OpenWrite::AppendNoFollow) flags |= O_NOFOLLOW;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) {
        // A FIFO without a reader refuses a writer that will not wait.
        if (errno == ENXIO && notRegular) *notRegular = true;
        return nullptr;
    }
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        if (notRegular) *notRegular = true;
        errno = EINVAL;
        ok = false;
    }
    // Emptied only now that it is known to be a regular file; blocking again for the writes.
    ok = ok && (how != OpenWrite::Replace || ::ftruncate(fd, 0) == 0) &&
         ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    std::FILE* f = ok ? ::fdopen(fd, how == OpenWrite::Replace ? "wb" : "ab") : nullptr;
    if (!f) {
        const int why = errno;
        ::close(fd);
        errno = why;
    }
    return f;
}

WriteStatus saveFile(std::string_view name, std::string_view bytes) {
    return writeFileSafely(resolveFileName(name).path, bytes);
}

FileStamp stampOf(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<uint64_t>(st.st_size);
    stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return stamp;
}

std::string missingDirectory(std::string_view name) {
    const std::string_view dirPart = splitDirectory(name).first;
    if (dirPart.empty()) return {};
    if (isDirectory(resolveDirectoryPart(dirPart))) return {};
    std::string shown(dirPart);
    if (shown.size() > 1) shown.pop_back();  // "/" alone stays
    return shown;
}

ChangeDirStatus changeDirectory(std::string_view name) {
    std::string typed(name);
    if (typed.empty()) return ChangeDirStatus::Missing;
    if (typed.back() != '/') typed.push_back('/');
    const std::string dir = resolveDirectoryPart(typed);
    if (!isDirectory(dir)) return ChangeDirStatus::Missing;
    if (::chdir(dir.c_str()) == 0) return ChangeDirStatus::Ok;
    return errno == ENOENT || errno == ENOTDIR ? ChangeDirStatus::Missing : ChangeDirStatus::Refused;
}

std::string currentDirectory() {
    std::error_code ec;
    const fs::path dir = fs::current_path(ec);
    return ec ? std::string() : utf8ToCp866(dir.string());
}

}  // namespace korventa::platform
