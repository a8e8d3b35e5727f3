#include "tempfilewatch.h"

#include <xlsxwriter.h>

#include <QByteArray>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

struct TempFileWatch::State {
    int files = 0;
    bool failed = false;
};

namespace {

thread_local std::shared_ptr<TempFileWatch::State> current;

// One watched file: its descriptor and the watch it reports to (kept alive by the file, in case
// the library never closes it).
struct Watched {
    int fd;
    std::shared_ptr<TempFileWatch::State> state;
};

ssize_t ReadWatched(void* cookie, char* buf, size_t size) {
    auto* w = static_cast<Watched*>(cookie);
    for (;;) {
        const ssize_t n = ::read(w->fd, buf, size);
        if (n >= 0) return n;
        if (errno != EINTR) {
            w->state->failed = true;
            return -1;
        }
    }
}

// All or nothing: a short write is a failure (the stream then drops what it held).
ssize_t WriteWatched(void* cookie, const char* buf, size_t size) {
    auto* w = static_cast<Watched*>(cookie);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(w->fd, buf + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            w->state->failed = true;
            return -1;
        }
        done += size_t(n);
    }
    return ssize_t(done);
}

int SeekWatched(void* cookie, off64_t* offset, int whence) {
    const off64_t at = ::lseek64(static_cast<Watched*>(cookie)->fd, *offset, whence);
    if (at < 0) return -1;
    *offset = at;
    return 0;
}

int CloseWatched(void* cookie) {
    auto* w = static_cast<Watched*>(cookie);
    const int rc = ::close(w->fd);
    if (rc != 0) w->state->failed = true;
    delete w;
    return rc;
}

// An unnamed temporary file in `tmpdir` (or the usual temporary folder), gone when closed. Made
// without a name where the file system allows it, so that a program killed at any moment leaves
// nothing in the folder; elsewhere created with a unique name and removed at once, as the library
// makes its own.
int MakeTemporaryFile(const char* tmpdir) {
    QByteArray dir = tmpdir && *tmpdir ? QByteArray(tmpdir) : qgetenv("TMPDIR");
    if (dir.isEmpty()) dir = P_tmpdir;
    int fd = ::open(dir.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    QByteArray name = dir + "/lxw_tmp_XXXXXX";
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.constData());
    return fd;
}

}  // namespace

TempFileWatch::TempFileWatch() : state_(std::make_shared<State>()), outer_(current) { current = state_; }
TempFileWatch::~TempFileWatch() { current = outer_; }
int TempFileWatch::files() const { return state_->files; }
bool TempFileWatch::failed() const { return state_->failed; }

// Takes the place of the library's own function: the library calls it through the dynamic linker,
// which finds this definition first (the program exports it, see src/app/CMakeLists.txt). It makes
// the file the library would make; while a watch lives on this thread, as a watched stream.
extern "C" FILE* lxw_tmpfile(char* tmpdir) {
    const int fd = MakeTemporaryFile(tmpdir);
    if (fd < 0) return nullptr;
    const std::shared_ptr<TempFileWatch::State> state = current;
    if (!state) {
        FILE* plain = ::fdopen(fd, "w+");
        if (!plain) ::close(fd);
        return plain;
    }
    auto* w = new Watched{fd, state};
    FILE* watched =
        fopencookie(w, "w+", cookie_io_functions_t{ReadWatched, WriteWatched, SeekWatched, CloseWatched});
    if (!watched) {
        ::close(fd);
        delete w;
        return nullptr;
    }
    std::setvbuf(watched, nullptr, _IOFBF, 1 << 16);  // fewer, larger writes than the default
    ++state->files;
    return watched;
}
