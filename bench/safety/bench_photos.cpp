// Photo files offered to 输照片: how long the record window's picture check takes to refuse (or
// accept) each, and the process's peak memory while it does. Each case runs in a fresh child
// process, so every peak is its own. Target: each refusal well under a second, memory bounded.
#include "badpictures.h"
#include "measure.h"
#include "recordeditor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QList<BadPictures::Entry> cases = BadPictures::Make(dir.path());
    // The largest picture the check lets through: 7000 x 7000 declared, just under 50 million pixels.
    const QString under = QDir(dir.path()).filePath(QStringLiteral("under_limit.png"));
    {
        QFile f(under);
        f.open(QIODevice::WriteOnly);
        f.write(BadPictures::PngDeclaring(7000, 7000, true));
    }
    cases.append({QStringLiteral("whole 7000x7000 PNG (under the limit)"), under, false});

    std::printf("%-44s %10s %12s %12s  %s\n", "file", "ms", "peak MB", "file MB", "result");
    std::fflush(stdout);
    for (const auto& c : cases) {
        int fds[2];
        if (::pipe(fds) != 0) return 1;
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(fds[0]);
            QByteArray bytes;
            QImage image;
            QString error;
            QElapsedTimer t;
            t.start();
            const bool ok = Photo::ReadPictureFile(c.path, bytes, image, error);
            const double ms = t.nsecsElapsed() / 1e6;
            const QByteArray line = QStringLiteral("%1 %2 %3 %4")
                                        .arg(ms, 0, 'f', 2)
                                        .arg(PeakKb() / 1024.0, 0, 'f', 1)
                                        .arg(ok ? QStringLiteral("accepted") : QStringLiteral("refused:"))
                                        .arg(error.left(60).replace(u'\n', u' ').replace(u'\r', u' '))
                                        .toUtf8();
            if (::write(fds[1], line.constData(), line.size()) < 0) std::_Exit(1);
            std::_Exit(0);
        }
        ::close(fds[1]);
        char buf[1024] = {};
        const ssize_t n = ::read(fds[0], buf, sizeof buf - 1);
        ::close(fds[0]);
        ::waitpid(pid, nullptr, 0);
        const QStringList parts = QString::fromUtf8(buf, n > 0 ? n : 0).split(u' ');
        const double fileMb = QFileInfo(c.path).isFile() ? QFileInfo(c.path).size() / 1048576.0 : 0;
        std::printf("%-44s %10s %12s %12.2f  %s\n", c.tag.toUtf8().constData(),
                    parts.value(0).toUtf8().constData(), parts.value(1).toUtf8().constData(), fileMb,
                    parts.mid(2).join(u' ').toUtf8().constData());
        std::fflush(stdout);
    }
    // The baseline: a process that only started.
    std::printf("(baseline peak of this process: %.1f MB)\n", PeakKb() / 1024.0);
    return 0;
}
