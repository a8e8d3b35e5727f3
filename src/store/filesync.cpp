/*
 * Wraps POSIX open, fsync, link, unlink and rename so that a file gets its final name without
 * replacing another, and the folder's entry for it is flushed to disk.
 */
#include "filesync.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace FileSync {

bool Flush(const QString& path, bool dir) {
    // A folder is opened read-only with O_DIRECTORY, since a directory cannot be opened for
    // writing; a file is opened read-write.
    const int fd = ::open(QFile::encodeName(path).constData(), (dir ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool MoveToNewName(const QString& from, const QString& to) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(to);
    // link fails with EEXIST when `to` exists, so no file already there is replaced; on success
    // the old name is removed.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
    } else {
        // Any other link failure falls back to rename once `to` is found missing.
        if (errno == EEXIST || QFileInfo::exists(to)) return false;
        if (::rename(source.constData(), target.constData()) != 0) return false;
    }
    // Flushing the folder makes the new name itself survive a crash.
    return Flush(QFileInfo(to).absolutePath(), true);
}

}  // namespace FileSync
