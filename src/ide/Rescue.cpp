#include "ide/Rescue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ide/Editor.h"
#include "platform/Cp866.h"
#include "platform/FileNames.h"

namespace korventa::ide::rescue {

namespace {

// What a signal handler reads: set by ordinary code before any handler can need it. The places
// are marked not ready while they are rewritten, so a handler never reads half a name.
std::atomic<const Editor*> gEditor{nullptr};
constexpr size_t kPathRoom = 4096;

// One folder the copy may go to: its final name, the name it is written under first (hidden,
// and with no program file's extension, so that file lists do not show it), and the folder.
struct Place {
    char path[kPathRoom];
    char plain[kPathRoom];  // the name the copy has unless another user holds it (see writeFresh)
    char temp[kPathRoom];
    char folder[kPathRoom];
};
// Beside the program file, then the home folder, then the temporary folder.
constexpr int kMaxPlaces = 3;
Place gPlaces[kMaxPlaces];
int gPlaceCount = 0;
char gProgram[kPathRoom];  // the program file itself, whose permissions the copy beside it takes
std::atomic<bool> gPlacesReady{false};

// Writes through a fixed buffer with write(2) alone: usable from a signal handler.
class RawWriter {
public:
    RawWriter(int fd, const platform::FileForm& form)
        : fd_(fd), utf8_(form.utf8), lfOnly_(form.lfOnly) {
        if (form.utf8 && form.byteOrderMark) text("\xEF\xBB\xBF", 3, false);
    }
    void text(const char* p, size_t n, bool convert = true) {
        for (size_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(p[i]);
            if (!convert || !utf8_ || c < 0x80) {
                byte(static_cast<char>(c));
                continue;
            }
            const char32_t u = platform::kCp866ToUnicode[c];
            if (u < 0x800) {
                byte(static_cast<char>(0xC0 | (u >> 6)));
            } else {
                byte(static_cast<char>(0xE0 | (u >> 12)));
                byte(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            }
            byte(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    void lineEnd() {
        if (!lfOnly_) byte('\r');
        byte('\n');
    }
    void number5(int32_t v) {
        char digits[5];
        uint32_t u = static_cast<uint32_t>(v < 0 ? 0 : v) % 100000;
        for (int i = 4; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + u % 10);
            u /= 10;
        }
        text(digits, 5, false);
    }
    bool finish() {
        flush();
        return ok_;
    }

private:
    void byte(char c) {
        if (n_ == sizeof buf_) flush();
        buf_[n_++] = c;
    }
    void flush() {
        const char* p = buf_;
        size_t left = n_;
        while (left > 0 && ok_) {
            const ssize_t w = ::write(fd_, p, left);
            if (w < 0) {
                if (errno == EINTR) continue;
                ok_ = false;
                break;
            }
            p += w;
            left -= static_cast<size_t>(w);
        }
        n_ = 0;
    }

    int fd_;
    bool utf8_, lfOnly_;
    bool ok_ = true;
    char buf_[4096];
    size_t n_ = 0;
};

bool writeText(const Editor& ed, int fd) {
    RawWriter w(fd, ed.fileForm);
    for (const std::string& line : ed.buf.lines) {
        w.text(line.data(), line.size());
        w.lineEnd();
    }
    for (const platform::LineComment& c : ed.comments) {
        w.text("#", 1, false);
        w.number5(c.firstLine);
        w.text(" ", 1, false);
        w.number5(c.lastLine);
        w.lineEnd();
        for (const std::string& t : c.text) {
            w.text(t.data(), t.size());
            w.lineEnd();
        }
    }
    return w.finish();
}

// The rename into a folder made lasting; a folder that cannot be synced costs nothing but that.
void syncFolder(const Place& place) {
    const int dir = ::open(place.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Writes the whole text into `fd` and closes it; true when all of it is on the disk.
bool writeAndClose(const Editor& ed, int fd) {
    bool ok = writeText(ed, fd);
    ok = ::fsync(fd) == 0 && ok;
    return ::close(fd) == 0 && ok;
}

// A folder away from the program's may be shared, and another user may hold the copy's name
// (or the temporary one) there: the copy then goes to a fresh name of its own, made with
// O_EXCL, and the place keeps that name for every later copy and for the message; an earlier
// copy under a fresh name goes once the new one is whole.
bool writeFresh(const Editor& ed, Place& place, mode_t mode) {
    const size_t length = std::strlen(place.plain);
    if (length + 4 > kPathRoom) return false;
    char name[kPathRoom];
    std::memcpy(name, place.plain, length);
    for (int n = 1; n < 100; ++n) {
        size_t at = length;
        name[at++] = '-';
        if (n >= 10) name[at++] = static_cast<char>('0' + n / 10);
        name[at++] = static_cast<char>('0' + n % 10);
        name[at] = '\0';
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        if (!writeAndClose(ed, fd)) {
            ::unlink(name);
            return false;
        }
        if (std::strcmp(place.path, place.plain) != 0) ::unlink(place.path);
        syncFolder(place);
        std::memcpy(place.path, name, at + 1);
        return true;
    }
    return false;
}

// Writes the copy under the temporary name, flushes it and only then gives it the final name,
// so that an earlier copy stays whole until the new one is. Async-signal-safe: open, write,
// fsync, stat, rename, unlink, close.
bool writeCopy(const Editor& ed, Place& place, bool besideProgram) {
    // Beside the program the copy is as open as the program file (the umask applies); in a
    // shared folder it is the user's alone.
    struct stat program;
    mode_t mode = 0600;
    if (besideProgram) mode = ::stat(gProgram, &program) == 0 ? program.st_mode & 0666 : 0666;
    ::unlink(place.temp);  // left by an earlier end that did not get as far as the rename
    const int fd = ::open(place.temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
        if (!writeAndClose(ed, fd)) {  // the disk, not the name, refused it
            ::unlink(place.temp);
            return false;
        }
        if (::rename(place.temp, place.path) == 0) {
            syncFolder(place);
            return true;
        }
        ::unlink(place.temp);
    }
    return !besideProgram && writeFresh(ed, place, mode);
}

// The first place that takes the whole copy: its index, or -1 when none does.
int keep(const Editor& ed) {
    for (int i = 0; i < gPlaceCount; ++i)
        if (writeCopy(ed, gPlaces[i], i == 0)) return i;
    return -1;
}

void say(const char* text) {
    const ssize_t w = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)w;
}

bool copyInto(char (&to)[kPathRoom], const std::string& from) {
    if (from.size() >= kPathRoom) return false;
    std::memcpy(to, from.c_str(), from.size() + 1);
    return true;
}

// The folder's place for the copy of `base` (`folder` empty: the current one).
bool makePlace(Place& place, const std::string& folder, const std::string& base) {
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    return copyInto(place.path, prefix + base + kSuffix) &&
           copyInto(place.plain, prefix + base + kSuffix) &&
           copyInto(place.temp, prefix + "." + base + kSuffix + "." + std::to_string(::getpid())) &&
           copyInto(place.folder, folder.empty() ? std::string(".") : folder);
}

// A folder from the environment, when it names one by a full path; empty otherwise.
std::string folderFrom(const char* variable) {
    const char* value = std::getenv(variable);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

bool sameFolder(const std::string& a, const std::string& b) {
    std::error_code ea, eb;
    const auto ca = std::filesystem::weakly_canonical(a.empty() ? "." : a, ea);
    const auto cb = std::filesystem::weakly_canonical(b.empty() ? "." : b, eb);
    return !ea && !eb && ca == cb;
}

}  // namespace

void watch(const Editor* editor) { gEditor.store(editor); }

namespace {

// Where the copy of a program goes: its name there and the folders it is tried in, in order.
struct Plan {
    std::string program;  // the program file, UTF-8
    std::string base;     // the file's own name, which the copy's name starts with
    std::vector<std::string> folders;
};

Plan planFor(const std::string& diskName) {
    Plan plan;
    plan.program = platform::resolveFileName(diskName).path;
    const size_t slash = plan.program.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : plan.program.substr(0, slash + 1);
    plan.base = slash == std::string::npos ? plan.program : plan.program.substr(slash + 1);
    if (plan.base.empty()) return plan;
    auto add = [&](const std::string& where) {
        for (const std::string& f : plan.folders)
            if (sameFolder(f, where)) return;
        plan.folders.push_back(where);
    };
    add(folder);
    // When the program's folder cannot be written, the copy goes where the user will find it.
    const std::string home = folderFrom("HOME"), tmp = folderFrom("TMPDIR");
    if (!home.empty()) add(home);
    add(tmp.empty() ? std::string("/tmp") : tmp);
    return plan;
}

}  // namespace

void noteFileName(const std::string& diskName) {
    gPlacesReady.store(false);
    gPlaceCount = 0;
    const Plan plan = planFor(diskName);
    if (plan.folders.empty() || !copyInto(gProgram, plan.program)) return;
    for (const std::string& folder : plan.folders) {
        if (gPlaceCount == kMaxPlaces) break;
        if (makePlace(gPlaces[gPlaceCount], folder, plan.base)) ++gPlaceCount;
        else if (gPlaceCount == 0) return;  // no copy at all rather than none beside the program
    }
    gPlacesReady.store(true);
}

std::string keptCopyFor(const std::string& diskName) {
    const Plan plan = planFor(diskName);
    const platform::FileStamp file = platform::stampOf(plan.program);
    std::string best;
    int64_t bestTime = 0;
    for (size_t i = 0; i < plan.folders.size(); ++i) {
        const std::string& folder = plan.folders[i];
        const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
        const std::string path = prefix + plan.base + kSuffix;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        if (i > 0 && st.st_uid != ::geteuid()) continue;
        const int64_t time = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        if (file.exists && time <= file.modifiedNs) continue;  // older than the file: stale
        if (best.empty() || time > bestTime) {
            best = path;
            bestTime = time;
        }
    }
    if (best.empty()) return best;
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(best, ec);
    return ec ? best : full.lexically_normal().string();
}

std::string rescuePath() {
    return gPlacesReady.load() ? std::string(gPlaces[0].path) : std::string();
}

bool saveIfModified(std::string& path) {
    const Editor* ed = gEditor.load();
    if (!ed || !ed->modified || !gPlacesReady.load()) return false;
    const int at = keep(*ed);
    path = gPlaces[at < 0 ? 0 : at].path;
    return at >= 0;
}

void onAbnormalExit(int) {
    const Editor* ed = gEditor.load();
    if (!ed || !ed->modified || !gPlacesReady.load()) return;
    const int at = keep(*ed);
    if (at >= 0) {
        say("korventa: изменённый текст программы записан в ");
    } else {
        say("korventa: изменённый текст программы не удалось записать в ");
    }
    say(gPlaces[at < 0 ? 0 : at].path);
    say("\n");
}

}  // namespace korventa::ide::rescue
