/*
 * Kills a child process at random moments while it writes along one Path, then checks the database
 * as the next start would find it. Run re-executes the program through Spawn. In the child,
 * RunChildIfAsked runs either WindowChild, which goes through the windows on a fake platform, or
 * Child, which calls the engine directly. A child writes R on stdout when ready and a C index seq
 * line after each commit. Run reads these back through ParseLines, compares them with what
 * ReadFile finds, and counts each kind of failure in Result. Seqs carry from round to round
 * through nextSeq, so each write can be told from any earlier one.
 */
#include "crashharness.h"

#include "engine.h"
#include "schema.h"
#include "fake_platform.h"
#include "windowpaths.h"
#include "writepaths.h"

#include <QApplication>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace Crash {

// Text for reports. Each enumerator has a case, so the empty result follows only an out-of-range
// value.
QString PathName(Path p) {
    switch (p) {
        case Path::EditRecord:
            return QStringLiteral("edit record");
        case Path::NewRecord:
            return QStringLiteral("new record");
        case Path::Photo:
            return QStringLiteral("photo");
        case Path::CodeRewrite:
            return QStringLiteral("code table rewrite");
        case Path::CodeRewriteNoTxn:
            return QStringLiteral("code table rewrite WITHOUT transaction");
        case Path::SchemaUpgrade:
            return QStringLiteral("schema upgrade");
        case Path::SearchIndexBuild:
            return QStringLiteral("search index build");
        case Path::BulkWrite:
            return QStringLiteral("bulk write");
        case Path::NewRegister:
            return QStringLiteral("new register");
    }
    return {};
}

// Every path but CodeRewriteNoTxn.
QList<Path> AllPaths() {
    return {Path::EditRecord,    Path::NewRecord,        Path::Photo,     Path::CodeRewrite,
            Path::SchemaUpgrade, Path::SearchIndexBuild, Path::BulkWrite, Path::NewRegister};
}

// Paths whose work is Schema::CheckDatabase itself.
bool IsStartupCheck(Path p) {
    return p == Path::SchemaUpgrade || p == Path::SearchIndexBuild || p == Path::NewRegister;
}

// One-shot paths do their work once, report it and wait to be killed; the others loop.
bool IsOneShot(Path p) { return IsStartupCheck(p) || p == Path::BulkWrite; }

namespace {

// Records of the file the search index is built on: enough that building it is most of the check.
constexpr int kIndexRecords = 1500;
// Records a bulk write adds to the base file: well past the point where it drops the search index.
constexpr int kBulkRecords = 600;

void Report(int index, int seq) {
    char line[64];
    const int n = std::snprintf(line, sizeof line, "C %d %d\n", index, seq);
    // One write(2) per line: the parent may kill us right after it.
    if (::write(1, line, n) != n) std::_Exit(3);
}

// Runs a looping path through the windows. It loads the window and reports R, then saves with seq
// rising by one each time and the index cycling through the base records, reporting each save. It
// exits 2, with the last message on stderr, when the load shows a message or a save fails, and
// exits 4 for a path with no window version.
[[noreturn]] void WindowChild(Path path, const QString& dataDir, int seq) {
    FakePlatform fp;
    WindowPaths::PrepareState(dataDir);
    const QString picDir = dataDir + QStringLiteral("/pictures");
    QDir().mkpath(picDir);
    // Load the window before reporting ready: its start-up is not the interesting part.
    if (path == Path::CodeRewrite)
        WindowPaths::FillCodes(1);
    else
        WindowPaths::FillEdited(0, 1);
    if (!fp.messages.isEmpty()) {
        std::fprintf(stderr, "child: %s\n", fp.messages.last().text.toUtf8().constData());
        std::_Exit(2);
    }
    if (::write(1, "R\n", 2) != 2) std::_Exit(3);
    for (;; ++seq) {
        const int index = seq % WritePaths::BaseRecords;
        bool ok = false;
        switch (path) {
            case Path::EditRecord:
                ok = WindowPaths::SaveEdited(fp, index, seq);
                break;
            case Path::NewRecord:
                ok = WindowPaths::SaveNew(fp, seq);
                break;
            case Path::Photo:
                ok = WindowPaths::SavePhoto(fp, index, seq, picDir);
                break;
            case Path::CodeRewrite:
                ok = WindowPaths::RewriteCodes(fp, seq);
                break;
            default:
                std::_Exit(4);
        }
        if (!ok) {
            std::fprintf(stderr, "child: %s\n", fp.messages.last().text.toUtf8().constData());
            std::_Exit(2);
        }
        // New records are reported under index 0; Run keeps only their seqs.
        Report(path == Path::NewRecord ? 0 : index, seq);
    }
}

// Engine child. A startup check reports R before it starts, since the check is the work being
// interrupted, while other paths open the database first. One-shot paths report once and then
// pause, so the parent's kill always finds them alive; looping paths write and report each seq. An
// engine error exits 2 with its number and text on stderr.
[[noreturn]] void Child(Path path, const QString& dataDir, int seq) {
    const QString dbPath = Schema::DatabasePath(dataDir);
    try {
        if (IsStartupCheck(path)) {
            if (::write(1, "R\n", 2) != 2) std::_Exit(3);
            Schema::CheckDatabase(dataDir);
            Report(0, 1);
            for (;;) ::pause();
        }
        auto db = Database::OpenDatabase(dbPath);
        if (::write(1, "R\n", 2) != 2) std::_Exit(3);
        if (path == Path::BulkWrite) {
            WritePaths::BulkAdd(*db, seq, kBulkRecords);
            Report(0, seq);
            for (;;) ::pause();
        }
        for (;; ++seq) {
            switch (path) {
                case Path::EditRecord:
                    WritePaths::EditRecord(*db, seq % WritePaths::BaseRecords, seq);
                    break;
                case Path::NewRecord:
                    WritePaths::NewRecord(*db, seq);
                    break;
                case Path::Photo:
                    WritePaths::SavePhoto(*db, seq % WritePaths::BaseRecords, seq);
                    break;
                case Path::CodeRewrite:
                    WritePaths::RewriteCodes(*db, seq, true);
                    break;
                case Path::CodeRewriteNoTxn:
                    WritePaths::RewriteCodes(*db, seq, false);
                    break;
                // One-shot paths never reach the loop; these cases only make the switch cover
                // every enumerator.
                case Path::SchemaUpgrade:
                case Path::SearchIndexBuild:
                case Path::BulkWrite:
                case Path::NewRegister:
                    break;
            }
            Report(path == Path::NewRecord ? 0 : seq % WritePaths::BaseRecords, seq);
        }
    } catch (const EngineError& e) {
        std::fprintf(stderr, "child: engine error %d %s\n", e.number(), e.description().toUtf8().constData());
        std::_Exit(2);
    }
}

// What one child reported: its commits as index and seq, and whether it said R.
struct Reported {
    std::vector<std::pair<int, int>> commits;  // (index, seq)
    bool ready = false;
};

// Lines other than R, and C lines that do not split into three parts, are ignored. Run parses the
// whole buffer again each time, into a cleared Reported.
void ParseLines(const QByteArray& data, Reported& r) {
    for (const QByteArray& line : data.split('\n')) {
        if (line == "R")
            r.ready = true;
        else if (line.startsWith("C ")) {
            const auto parts = line.split(' ');
            if (parts.size() == 3) r.commits.emplace_back(parts[1].toInt(), parts[2].toInt());
        }
    }
}

// Starts the child; returns its pid and the read end of its stdout pipe.
pid_t Spawn(Path path, bool windows, const QString& dataDir, int seq, int* readFd) {
    // Returns -1 without touching readFd when the pipe cannot be made.
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    // The child is this same program. RunChildIfAsked reads the arguments back in this order:
    // marker, path, windows flag, folder, first seq.
    const QByteArray exe = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray p = QByteArray::number(static_cast<int>(path));
    const QByteArray dir = QFile::encodeName(dataDir);
    const QByteArray s = QByteArray::number(seq);
    const char* w = windows ? "1" : "0";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::close(fds[0]);
        ::close(fds[1]);
        const char* argv[] = {exe.constData(), "--crash-child", p.constData(), w,
                              dir.constData(), s.constData(),   nullptr};
        ::execv(exe.constData(), const_cast<char* const*>(argv));
        // Reached only if execv fails; _Exit leaves the forked copy without running exit handlers.
        std::_Exit(127);
    }
    ::close(fds[1]);
    *readFd = fds[0];
    return pid;
}

// Reads what is available within timeoutMs (or until EOF when timeoutMs < 0).
QByteArray ReadSome(int fd, int timeoutMs, bool* eof) {
    // With a timeout, it returns once a chunk holding a newline arrives or when nothing arrives in
    // time. With a negative one, it reads until EOF, stopping early if ten seconds pass with no
    // data. eof is set when read returns 0 or fails.
    QByteArray out;
    char buf[4096];
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        const int pr = ::poll(&pfd, 1, timeoutMs < 0 ? 10000 : timeoutMs);
        if (pr <= 0) break;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) {
            *eof = true;
            break;
        }
        out.append(buf, n);
        if (timeoutMs >= 0 && out.contains('\n')) break;
    }
    return out;
}

}  // namespace

// Returns at once unless argv[1] is the marker and five arguments follow; otherwise it becomes the
// child and never returns. Looping paths with a window version run under QApplication on the
// offscreen platform, which is set before the application is made. The rest, CodeRewriteNoTxn
// included, run the engine child.
void RunChildIfAsked(int argc, char** argv) {
    if (argc < 6 || std::string(argv[1]) != "--crash-child") return;
    const auto path = static_cast<Path>(std::atoi(argv[2]));
    const bool windows = std::string(argv[3]) == "1";
    const QString dir = QFile::decodeName(argv[4]);
    const int seq = std::atoi(argv[5]);
    if (windows && !IsOneShot(path) && path != Path::CodeRewriteNoTxn) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        WindowChild(path, dir, seq);
    }
    QCoreApplication app(argc, argv);
    Child(path, dir, seq);
}

// Runs the given number of kill rounds on one path. Each round resets what the path starts from,
// spawns a child with the next seq and waits up to ten seconds for R. It then sleeps a random
// delay, kills the child with SIGKILL, drains its pipe and checks the file against every commit
// reported so far. The seed fixes the sequence of random draws.
Result Run(Path path, int kills, unsigned seed, bool windows, int maxDelayMs) {
    Result res;
    QElapsedTimer clock;
    clock.start();
    std::mt19937 rng(seed);
    QTemporaryDir tmp;
    const QString dataDir = tmp.path();
    const QString dbPath = Schema::DatabasePath(dataDir);
    // Only the first eight problem texts are kept; the counters count every case.
    auto problem = [&](const QString& text) {
        if (res.problems.size() < 8) res.problems << text;
    };

    // Kept across rounds: a commit reported in one round must still be there after every later
    // kill.
    std::map<int, int> lastReported;  // index -> highest seq reported committed
    std::vector<int> newReported;     // seqs of new records reported committed
    // The first seq a child is given; after each round it is raised above any seq seen.
    int nextSeq = WritePaths::BaseRecords + 1;
    // The file a one-shot path starts from (the one the search index is built on, or the base file
    // the bulk write adds to) is made once and copied before each round.
    QTemporaryDir templateDir;
    const QString templatePath = Schema::DatabasePath(templateDir.path());
    auto freshCopy = [&] {
        QFile::remove(dbPath);
        QFile::copy(templatePath, dbPath);
    };
    // Looping paths build the base file in dataDir once, so their state carries over between
    // rounds. SchemaUpgrade builds its old file each round, and NewRegister starts from no file.
    if (path == Path::SearchIndexBuild)
        WritePaths::MakeWithoutSearchIndex(templateDir.path(), kIndexRecords);
    else if (path == Path::BulkWrite)
        WritePaths::MakeBase(templateDir.path());
    else if (path != Path::SchemaUpgrade && path != Path::NewRegister)
        WritePaths::MakeBase(dataDir);
    // Zero means the delay range is still to be measured.
    int maxDelayUs = maxDelayMs * 1000;
    // On a one-shot path the kills fall within the time one run of it takes (and a little beyond),
    // timed once here from the file the child starts from.
    auto timeOneRun = [&](const std::function<void()>& prepare, const std::function<void()>& run) {
        prepare();
        QElapsedTimer t;
        t.start();
        run();
        res.cycleUs = static_cast<int>(t.nsecsElapsed() / 1000);
        maxDelayUs = res.cycleUs * 13 / 10 + 1000;
    };
    // Looping paths leave it at zero here and measure it in their first round.
    if (maxDelayUs == 0) {
        if (path == Path::SchemaUpgrade) {
            timeOneRun([&] { WritePaths::MakeOldSchema(dbPath); }, [&] { Schema::CheckDatabase(dataDir); });
        } else if (path == Path::SearchIndexBuild) {
            // A warm file, as the child finds it.
            timeOneRun(freshCopy, [&] { Schema::CheckDatabase(dataDir); });
        } else if (path == Path::NewRegister) {
            timeOneRun([] {}, [&] { Schema::CheckDatabase(dataDir); });
            // The measured run made a register; it is removed so the first round starts without
            // one.
            QFile::remove(dbPath);
        } else if (path == Path::BulkWrite) {
            std::shared_ptr<Database> db;
            timeOneRun([&] {
                freshCopy();
                db = Database::OpenDatabase(dbPath);
            },
                       [&] { WritePaths::BulkAdd(*db, WritePaths::BaseRecords + 1, kBulkRecords); });
        }
    }
    // The base code table counts as generation 1, already committed, so the first rewrite writes
    // 2.
    if (path == Path::CodeRewrite || path == Path::CodeRewriteNoTxn) {
        nextSeq = 2;
        lastReported[0] = 1;
    }

    for (int k = 0; k < kills; ++k) {
        QFile::remove(dbPath + QStringLiteral("-journal"));
        // Each round starts the one-shot work from the same file, so every kill interrupts that
        // same work.
        if (path == Path::SchemaUpgrade) WritePaths::MakeOldSchema(dbPath);
        if (path == Path::SearchIndexBuild || path == Path::BulkWrite) freshCopy();
        // Each batch is written onto a fresh copy of the base file, so its seqs restart too.
        if (path == Path::BulkWrite) nextSeq = WritePaths::BaseRecords + 1;
        int fd = -1;
        const pid_t pid = Spawn(path, windows, dataDir, nextSeq, &fd);
        Reported rep;
        bool eof = false;
        // Wait for the child to be ready (its start-up is not the interesting part), then kill it at
        // a random moment of its work.
        QByteArray got;
        QElapsedTimer wait;
        wait.start();
        // The buffer is cleared and parsed whole on each pass, so no line is counted twice.
        while (!rep.ready && !eof && wait.elapsed() < 10000) {
            got += ReadSome(fd, 100, &eof);
            rep = {};
            ParseLines(got, rep);
        }
        // The first round of a looping path measures how long one write takes: the later kills
        // then fall anywhere within about two writes.
        const bool calibrate = maxDelayUs == 0;
        res.readyMs += wait.elapsed();
        std::uniform_int_distribution<int> delay(0, std::max(maxDelayUs, 1));
        ::usleep(static_cast<useconds_t>(calibrate ? 500000 : delay(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Lines written before the kill are still in the pipe; they are read to EOF.
        got += ReadSome(fd, -1, &eof);
        ::close(fd);
        rep = {};
        ParseLines(got, rep);
        if (calibrate) {
            // Traced: 250 commits in the 500 ms give cycleUs 2000 and maxDelayUs 4000. The max
            // with 1 avoids dividing by zero when nothing committed, which gives a cycle of 500000
            // µs.
            res.cycleUs = 500000 / std::max<int>(1, static_cast<int>(rep.commits.size()));
            maxDelayUs = 2 * res.cycleUs;
        }
        ++res.kills;
        // A child that exited, or died some other way, did not test the kill.
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
            problem(QStringLiteral("kill %1: the child ended by itself (status %2)").arg(k).arg(status));
            ++res.lostCommits;  // counted as a failure: the harness did not test anything
        }
        res.committedReported += static_cast<int>(rep.commits.size());
        // New records are kept as seqs; the others keep the highest seq per index.
        for (auto [index, seq] : rep.commits) {
            if (path == Path::NewRecord)
                newReported.push_back(seq);
            else
                lastReported[index] = std::max(lastReported[index], seq);
        }

        if (path == Path::NewRegister) {
            // No register or a whole one, never one half made; the next start has a whole one.
            const auto whole = [](const WritePaths::FileState& f) {
                // A whole register opens, passes the integrity check, and has 7 tables, 14 record
                // columns and 1 user row.
                return f.opened && f.integrity == QLatin1String("ok") && f.tables.size() == 7 &&
                       f.recordColumns.size() == 14 && f.userRows == 1;
            };
            auto report = [&](const char* what, const WritePaths::FileState& f) {
                ++res.incompleteUpgrade;
                problem(QStringLiteral("kill %1: %2: %3 tables, %4 user rows, %5")
                            .arg(k)
                            .arg(QString::fromUtf8(what))
                            .arg(f.tables.size())
                            .arg(f.userRows)
                            .arg(f.integrity));
            };
            const bool made = QFileInfo::exists(dbPath);
            const WritePaths::FileState fs = WritePaths::ReadFile(dbPath);
            if (made && !whole(fs)) {
                report("a register half made", fs);
            } else if (!made && !rep.commits.empty()) {
                ++res.lostCommits;
                problem(QStringLiteral("kill %1: the register was reported made but is missing").arg(k));
            }
            // Whatever the kill left, the next check must open the file and finish a whole
            // register.
            const bool opened = Schema::CheckDatabase(dataDir) != nullptr;
            const WritePaths::FileState after = WritePaths::ReadFile(dbPath);
            if (!opened || !whole(after)) report("after the next check", after);
            // The register and any hidden .new files are removed, so every round starts from
            // nothing. Hidden is needed because those names begin with a dot.
            QFile::remove(dbPath);
            for (const QString& left : QDir(dataDir).entryList({QStringLiteral(".*.new")}, QDir::Files | QDir::Hidden))
                QFile::remove(QDir(dataDir).filePath(left));
            continue;
        }
        // Check the file as the next start of the program would find it.
        const WritePaths::FileState fs =
            WritePaths::ReadFile(dbPath, windows && path == Path::Photo ? WindowPaths::PhotoSeq : nullptr);
        // A file that fails to open or fails the integrity check is not read further this round.
        if (!fs.opened || fs.integrity != QLatin1String("ok")) {
            ++res.integrityErrors;
            problem(QStringLiteral("kill %1: integrity: %2").arg(k).arg(fs.integrity));
            continue;
        }
        // The highest seq seen, whether the child reported it or not. The next round starts above
        // it, so its writes cannot be mistaken for these.
        int maxSeq = nextSeq - 1;
        for (const auto& r : fs.records) {
            // A record without a seq, or with a problem noted by the reader, counts as partial.
            if (!r.seq || !r.problem.isEmpty()) {
                ++res.partialRecords;
                problem(QStringLiteral("kill %1: %2").arg(k).arg(r.problem));
            }
            if (r.seq) maxSeq = std::max(maxSeq, *r.seq);
            if (r.photoSeq) maxSeq = std::max(maxSeq, *r.photoSeq);
        }
        switch (path) {
            case Path::EditRecord:
            case Path::Photo:
                // Each reported commit must still be there: record 3 reported at seq 40 but
                // holding 37 counts as a lost commit.
                for (auto [index, seq] : lastReported) {
                    const auto& r = fs.records.at(index);
                    const int have = path == Path::Photo ? r.photoSeq.value_or(-1) : r.seq.value_or(-1);
                    if (have < seq) {
                        ++res.lostCommits;
                        problem(QStringLiteral("kill %1: record %2 holds write %3, %4 was committed")
                                    .arg(k)
                                    .arg(index)
                                    .arg(have)
                                    .arg(seq));
                    }
                }
                break;
            // Each reported new seq must be present exactly once; missing and duplicated both
            // count as lost.
            case Path::NewRecord: {
                std::vector<int> present;
                for (const auto& r : fs.records)
                    if (r.seq) present.push_back(*r.seq);
                for (int s : newReported) {
                    if (std::count(present.begin(), present.end(), s) != 1) {
                        ++res.lostCommits;
                        problem(QStringLiteral("kill %1: new record %2 committed but found %3 times")
                                    .arg(k)
                                    .arg(s)
                                    .arg(std::count(present.begin(), present.end(), s)));
                    }
                }
                // Replaced by every new record present, reported or not, so all of them are
                // checked after later kills.
                newReported.clear();
                for (int s : present)
                    if (s > WritePaths::BaseRecords)
                        newReported.push_back(s);  // must survive later kills too
                break;
            }
            case Path::CodeRewrite:
            case Path::CodeRewriteNoTxn:
                // No generation means a half-rewritten table. It is rewritten in a transaction at
                // maxSeq + 1, which becomes the generation later rounds must keep.
                if (!fs.codeGen) {
                    ++res.halfRewritten;
                    problem(
                        QStringLiteral("kill %1: code table half rewritten: %2").arg(k).arg(fs.codeProblem));
                    // Start the next round from a whole table again.
                    auto db = Database::OpenDatabase(dbPath);
                    WritePaths::RewriteCodes(*db, maxSeq + 1, true);
                    maxSeq += 1;
                    lastReported[0] = maxSeq;
                } else {
                    // A table older than the last committed generation has lost a commit.
                    if (*fs.codeGen < lastReported[0]) {
                        ++res.lostCommits;
                        problem(QStringLiteral("kill %1: code table at generation %2, %3 was committed")
                                    .arg(k)
                                    .arg(*fs.codeGen)
                                    .arg(lastReported[0]));
                    }
                    maxSeq = std::max(maxSeq, *fs.codeGen);
                }
                break;
            case Path::SchemaUpgrade: {
                const bool reportedDone = !rep.commits.empty();
                // The kill must leave the row count at 500, whether or not the upgrade finished.
                if (fs.records.size() != 500) {
                    ++res.lostCommits;
                    problem(QStringLiteral("kill %1: %2 rows after the kill").arg(k).arg(fs.records.size()));
                }
                // Once reported done, the file must have 14 record columns and at least 7 tables.
                if (reportedDone && (fs.recordColumns.size() != 14 || fs.tables.size() < 7)) {
                    ++res.lostCommits;
                    problem(
                        QStringLiteral("kill %1: upgrade reported done but the schema is incomplete").arg(k));
                }
                // The next start's check must complete the file without losing a row.
                Schema::CheckDatabase(dataDir);
                const WritePaths::FileState after = WritePaths::ReadFile(dbPath);
                if (after.integrity != QLatin1String("ok") || after.recordColumns.size() != 14 ||
                    after.tables.size() < 7 || after.records.size() != 500) {
                    ++res.incompleteUpgrade;
                    problem(
                        QStringLiteral("kill %1: after the next check: %2 columns, %3 tables, %4 rows, %5")
                            .arg(k)
                            .arg(after.recordColumns.size())
                            .arg(after.tables.size())
                            .arg(after.records.size())
                            .arg(after.integrity));
                }
                break;
            }
            case Path::SearchIndexBuild: {
                const bool reportedDone = !rep.commits.empty();
                // An index that is present counts toward indexWhole, yet it must still hold a row
                // for each of the 1500 records. A missing index is a failure only once the check
                // has reported done.
                const bool present = fs.recordIndexes.contains(Schema::SearchIndex);
                if (fs.records.size() != size_t(kIndexRecords)) {
                    ++res.lostCommits;
                    problem(QStringLiteral("kill %1: %2 rows after the kill").arg(k).arg(fs.records.size()));
                }
                if (present) {
                    ++res.indexWhole;
                    if (fs.searchIndexRows != kIndexRecords) {
                        ++res.partialIndex;
                        problem(QStringLiteral("kill %1: the index holds %2 of %3 records")
                                    .arg(k)
                                    .arg(fs.searchIndexRows)
                                    .arg(kIndexRecords));
                    }
                } else if (reportedDone) {
                    ++res.lostCommits;
                    problem(QStringLiteral("kill %1: check reported done but the index is missing").arg(k));
                }
                // The next start builds it (again) whole.
                Schema::CheckDatabase(dataDir);
                const WritePaths::FileState after = WritePaths::ReadFile(dbPath);
                if (after.integrity != QLatin1String("ok") || after.records.size() != size_t(kIndexRecords) ||
                    after.searchIndexRows != kIndexRecords) {
                    ++res.incompleteUpgrade;
                    problem(QStringLiteral("kill %1: after the next check: index of %2, %3 rows, %4")
                                .arg(k)
                                .arg(after.searchIndexRows)
                                .arg(after.records.size())
                                .arg(after.integrity));
                }
                break;
            }
            case Path::NewRegister:  // checked above
                break;
            case Path::BulkWrite: {
                // All of the batch or none of it, with the search index there and whole either way:
                // its drop and its build happen inside the batch's transaction.
                const bool reportedDone = !rep.commits.empty();
                // Traced: either BaseRecords or BaseRecords + 600 records; any count in between
                // counts as half written.
                const size_t whole = size_t(WritePaths::BaseRecords + kBulkRecords);
                const size_t n = fs.records.size();
                if (n != whole && n != size_t(WritePaths::BaseRecords)) {
                    ++res.halfWritten;
                    problem(QStringLiteral("kill %1: %2 records, neither the base nor the whole batch")
                                .arg(k)
                                .arg(n));
                } else if (reportedDone && n != whole) {
                    ++res.lostCommits;
                    problem(QStringLiteral("kill %1: the batch was committed but is missing").arg(k));
                }
                // The index must be there and hold n rows, n being the count of records actually
                // present.
                if (!fs.recordIndexes.contains(Schema::SearchIndex) || fs.searchIndexRows != qint64(n)) {
                    ++res.partialIndex;
                    problem(QStringLiteral("kill %1: the index holds %2 of %3 records")
                                .arg(k)
                                .arg(fs.searchIndexRows)
                                .arg(n));
                } else {
                    ++res.indexWhole;
                }
                break;
            }
        }
        // The next child continues above every seq seen, written or reported.
        nextSeq = maxSeq + 1;
    }
    // Seconds for the whole run, with setup and calibration included.
    res.seconds = clock.elapsed() / 1000.0;
    return res;
}

}  // namespace Crash
