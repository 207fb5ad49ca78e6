#include "ide/Rescue.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "ide/Editor.h"
#include "platform/Cp866.h"
#include "platform/FileNames.h"

namespace korventa::ide::rescue {

namespace {

// What a signal handler reads: set by ordinary code before any handler can need it. The path
// is marked not ready while it is rewritten, so a handler never reads half a name.
std::atomic<const Editor*> gEditor{nullptr};
constexpr size_t kPathRoom = 4096;
char gPath[kPathRoom];
std::atomic<bool> gPathReady{false};

// Writes through a fixed buffer with write(2) alone: usable from a signal handler.
class RawWriter {
public:
    RawWriter(int fd, const FileForm& form) : fd_(fd), utf8_(form.utf8), lfOnly_(form.utf8 && form.lfOnly) {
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

bool writeText(const Editor& ed, const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    RawWriter w(fd, ed.fileForm);
    for (const std::string& line : ed.buf.lines) {
        w.text(line.data(), line.size());
        w.lineEnd();
    }
    for (const LineComment& c : ed.comments) {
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
    bool ok = w.finish();
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

void say(const char* text) {
    const ssize_t w = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)w;
}

}  // namespace

void watch(const Editor* editor) { gEditor.store(editor); }

void noteFileName(const std::string& diskName) {
    gPathReady.store(false);
    const std::string path = platform::resolveFileName(diskName).path + kSuffix;
    if (path.size() >= kPathRoom) return;
    std::memcpy(gPath, path.c_str(), path.size() + 1);
    gPathReady.store(true);
}

std::string rescuePath() { return gPathReady.load() ? std::string(gPath) : std::string(); }

bool saveIfModified(std::string& path) {
    const Editor* ed = gEditor.load();
    if (!ed || !ed->modified || !gPathReady.load()) return false;
    path = gPath;
    return writeText(*ed, gPath);
}

void onAbnormalExit(int) {
    const Editor* ed = gEditor.load();
    if (!ed || !ed->modified || !gPathReady.load()) return;
    if (writeText(*ed, gPath)) {
        say("korventa: изменённый текст программы записан в ");
    } else {
        say("korventa: изменённый текст программы не удалось записать в ");
    }
    say(gPath);
    say("\n");
}

}  // namespace korventa::ide::rescue
