/*
 * Runs backups or restores in child processes that it kills at random moments, then checks what is
 * left on disk. Run fills a register and spawns this executable again through a pipe.
 * RunChildIfAsked recognises the child's arguments and enters Child, which writes "R" once and
 * then "C path" after each completed operation. The parent reads these lines, sends SIGKILL,
 * drains the pipe and compares every file against dumps taken beforehand. Numbering by seq carries
 * from one round to the next, so targets and restored registers can be matched to the child's
 * reports.
 */
#include "killharness.h"

#include "backup.h"
#include "backupfixture.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace BackupKill {
namespace {

// A failed or short write ends the child with status 3, which the parent counts as a child
// failure.
void Line(const QByteArray& text) {
    const QByteArray l = text + '\n';
    // One write(2) per line: the parent may kill us right after it.
    if (::write(1, l.constData(), size_t(l.size())) != l.size()) std::_Exit(3);
}

// Loops until it is killed; seq names each target, so every backup goes to a new file. A failed
// operation exits with status 2.
[[noreturn]] void Child(Op op, const QString& dataDir, const QString& outDir, int seq) {
    Line("R");
    for (;; ++seq) {
        if (op == Op::UnsafeBackup) {
            const QString target = QDir(outDir).filePath(QStringLiteral("B-%1.MDB").arg(seq));
            sqlite3 *src = nullptr, *dst = nullptr;
            sqlite3_open_v2(QFile::encodeName(Schema::DatabasePath(dataDir)).constData(), &src, SQLITE_OPEN_READONLY, nullptr);
            sqlite3_open(QFile::encodeName(target).constData(), &dst);
            // A 4-page cache and 4 pages per step spread the copy over many writes straight into
            // the final name, so a kill can leave that file partly written.
            sqlite3_exec(dst, "PRAGMA cache_size=4", nullptr, nullptr, nullptr);
            sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
            while (sqlite3_backup_step(b, 4) == SQLITE_OK) {
            }
            sqlite3_backup_finish(b);
            sqlite3_close(dst);
            sqlite3_close(src);
            Line("C " + QFile::encodeName(target));
        } else if (op == Op::Backup) {
            const QString target = QDir(outDir).filePath(QStringLiteral("B-%1.MDB").arg(seq));
            const Backup::Result r = Backup::BackupTo(Schema::DatabasePath(dataDir), target);
            if (!r.ok) {
                std::fprintf(stderr, "child: %s\n", r.message.toUtf8().constData());
                std::_Exit(2);
            }
            Line("C " + QFile::encodeName(target));
        } else {
            // An odd seq restores B.MDB and an even one restores A.MDB; the line reports where the
            // replaced register was kept.
            const char which = seq % 2 ? 'B' : 'A';
            const QString file = QDir(outDir).filePath(QStringLiteral("%1.MDB").arg(QLatin1Char(which)));
            const Backup::Result r = Backup::Restore(dataDir, file, QDateTime(QDate(2026, 1, 1), QTime(0, 0)));
            if (!r.ok) {
                std::fprintf(stderr, "child: %s\n", r.message.toUtf8().constData());
                std::_Exit(2);
            }
            Line("C " + QFile::encodeName(r.keptAside));
        }
    }
}

// Re-executes this program with the child's arguments. The child's standard output becomes the
// pipe's write end, and the parent keeps the read end in *readFd. The function returns -1 when the
// pipe cannot be made.
pid_t Spawn(Op op, const QString& dataDir, const QString& outDir, int seq, int* readFd) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const QByteArray exe = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray o = QByteArray::number(int(op));
    const QByteArray d = QFile::encodeName(dataDir), out = QFile::encodeName(outDir);
    const QByteArray s = QByteArray::number(seq);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        const char* argv[] = {exe.constData(), "--backup-kill-child", o.constData(), d.constData(),
                              out.constData(), s.constData(), nullptr};
        ::execv(exe.constData(), const_cast<char* const*>(argv));
        // Reached only when execv fails.
        std::_Exit(127);
    }
    ::close(fds[1]);
    *readFd = fds[0];
    return pid;
}

// With a timeout of zero or more, it returns once a newline has arrived or a poll times out. With
// a negative timeout, it reads until end of file, waiting at most 10 s per poll, to drain a killed
// child's output.
QByteArray ReadSome(int fd, int timeoutMs) {
    QByteArray out;
    char buf[4096];
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, timeoutMs < 0 ? 10000 : timeoutMs) <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, n);
        if (timeoutMs >= 0 && out.contains('\n')) break;
    }
    return out;
}

}  // namespace

void RunChildIfAsked(int argc, char** argv) {
    // Expects, in order: the flag, the op number, the data folder, the output folder and the
    // starting seq.
    if (argc < 6 || std::string(argv[1]) != "--backup-kill-child") return;
    QCoreApplication app(argc, argv);
    Child(Op(std::atoi(argv[2])), QFile::decodeName(argv[3]), QFile::decodeName(argv[4]), std::atoi(argv[5]));
}

Result Run(Op op, int kills, unsigned seed, int records, int photoBytes) {
    Result res;
    QElapsedTimer clock;
    clock.start();
    std::mt19937 rng(seed);
    QTemporaryDir data, out;
    // Only the first 8 problems are kept as text; the counters still count every one.
    auto problem = [&](const QString& t) {
        if (res.problems.size() < 8) res.problems << t;
    };
    const QString dbPath = Schema::DatabasePath(data.path());
    BackupFixture::Fill(data.path(), records, QStringLiteral("甲"), photoBytes);
    res.registerBytes = QFileInfo(dbPath).size();
    QByteArray dumpA = BackupFixture::Dump(dbPath), dumpB;
    if (op == Op::Restore) {
        // Two registers to restore in turn: A (the register as it is) and B (another one).
        QTemporaryDir other;
        // Eleven more records make B differ from A in row count as well as contents.
        BackupFixture::Fill(other.path(), records + 11, QStringLiteral("乙"), photoBytes);
        if (!Backup::BackupTo(dbPath, out.filePath(QStringLiteral("A.MDB"))).ok ||
            !Backup::BackupTo(Schema::DatabasePath(other.path()), out.filePath(QStringLiteral("B.MDB"))).ok) {
            problem(QStringLiteral("could not make the two backups"));
            ++res.childFailures;
            return res;
        }
        dumpB = BackupFixture::Dump(out.filePath(QStringLiteral("B.MDB")));
    }
    const QString keptDir = Backup::BackupFolder(data.path());
    int maxDelayUs = 0;
    int seq = 1;
    char current = 'A';  // the register VURN.MDB holds
    // Mirrors the child's choice of file for a given seq.
    auto letter = [](int s) { return s % 2 ? 'B' : 'A'; };
    for (int k = 0; k < kills; ++k) {
        const int startSeq = seq;
        int fd = -1;
        const pid_t pid = Spawn(op, data.path(), out.path(), seq, &fd);
        QByteArray got;
        QElapsedTimer wait;
        wait.start();
        while (!got.contains("R\n") && wait.elapsed() < 10000) got += ReadSome(fd, 100);
        // The first round sleeps 0.5 s and measures the cycle from the completions. For example,
        // 25 reports give cycleUs = 20000, and later delays fall uniformly in [0, 40000] µs. With
        // no reports, cycleUs is 500000.
        const bool calibrate = maxDelayUs == 0;
        std::uniform_int_distribution<int> delay(0, std::max(maxDelayUs, 1));
        ::usleep(useconds_t(calibrate ? 500000 : delay(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Lines written before the kill are still in the pipe and are read to end of file here.
        got += ReadSome(fd, -1);
        ::close(fd);
        QStringList reported;
        for (const QByteArray& l : got.split('\n'))
            if (l.startsWith("C ")) reported << QFile::decodeName(l.mid(2));
        if (calibrate) {
            res.cycleUs = 500000 / std::max<int>(1, int(reported.size()));
            maxDelayUs = 2 * res.cycleUs;
        }
        ++res.kills;
        res.completed += int(reported.size());
        // Skips past the reported operations and the one in flight. For example, with startSeq 5
        // and three reports (5, 6, 7), seq 8 was interrupted and the next child starts at 9.
        seq += int(reported.size()) + 1;
        // A child that ended other than by SIGKILL tested nothing in this round.
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
            ++res.childFailures;
            problem(QStringLiteral("kill %1: the child ended by itself (status %2)").arg(k).arg(status));
        }
        if (op != Op::Restore) {
            // Every file named like a backup is a whole copy; reported ones are all there.
            const QStringList names = QDir(out.path()).entryList({QStringLiteral("*.MDB")}, QDir::Files);
            for (const QString& r : reported)
                if (!QFileInfo::exists(r)) {
                    ++res.partialBackups;
                    problem(QStringLiteral("kill %1: reported backup %2 is missing").arg(k).arg(r));
                }
            for (const QString& n : names) {
                const QString p = QDir(out.path()).filePath(n);
                if (BackupFixture::Dump(p) != dumpA) {
                    ++res.partialBackups;
                    problem(QStringLiteral("kill %1: %2 is not a whole backup").arg(k).arg(n));
                }
                QFile::remove(p);
            }
            for (const QString& n : QDir(out.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files))
                QFile::remove(QDir(out.path()).filePath(n));
        } else {
            const QByteArray now = BackupFixture::Dump(dbPath);
            // Example: with startSeq 4 and two reports (4 restored A, 5 restored B), before is B
            // and inflight is letter(6), which is A. Finding A then counts as swapped but
            // unreported.
            const char before = reported.isEmpty() ? current : letter(startSeq + int(reported.size()) - 1);
            const char inflight = letter(startSeq + int(reported.size()));
            const char after = now == dumpA ? 'A' : now == dumpB ? 'B' : '?';
            if (after != '?' && after != before && after == inflight) ++res.swappedUnreported;
            // An unrecognised register leaves current unchanged, so the next round still compares
            // against the last known one.
            if (after != '?') current = after;
            if (now != dumpA && now != dumpB) {
                ++res.brokenRegisters;
                problem(QStringLiteral("kill %1: VURN.MDB is neither register (%2)").arg(k).arg(QString::fromUtf8(now.left(60))));
            }
            for (const QString& r : reported)
                if (!QFileInfo::exists(r)) {
                    ++res.lostKeptAside;
                    problem(QStringLiteral("kill %1: the register kept aside as %2 is gone").arg(k).arg(r));
                }
            // Every copy in the backup folder must be one whole register. Copies the child never
            // reported are counted in keptUnreported, and all are removed before the next round.
            for (const QString& n : QDir(keptDir).entryList({QStringLiteral("*.MDB")}, QDir::Files)) {
                const QString p = QDir(keptDir).filePath(n);
                if (!reported.contains(p)) ++res.keptUnreported;
                const QByteArray kept = BackupFixture::Dump(p);
                if (kept != dumpA && kept != dumpB) {
                    ++res.lostKeptAside;
                    problem(QStringLiteral("kill %1: %2 kept aside is not whole").arg(k).arg(n));
                }
                QFile::remove(p);
            }
            for (const QString& n : QDir(keptDir).entryList({QStringLiteral("*.tmp")}, QDir::Files))
                QFile::remove(QDir(keptDir).filePath(n));
        }
    }
    res.seconds = clock.elapsed() / 1000.0;
    return res;
}

}  // namespace BackupKill
