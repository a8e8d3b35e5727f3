// Database files the program is given: missing, empty, foreign, damaged, read-only, locked. The
// start-up, the record window and the code table window open each one; the record window shows the
// engine's specific Chinese message, nothing crashes, and the file is byte for byte what it was (a
// file that is not a database is never replaced by a new empty one). A locked file answers within
// the busy timeout and the user's edits stay on screen to save again once the lock is gone.
#include "appcontext.h"
#include "engine.h"
#include "fake_platform.h"
#include "codetablewindow.h"
#include "recordeditor.h"
#include "querywindow.h"
#include "sortabletablewindow.h"
#include "summarytablewindow.h"
#include "mainwindow.h"
#include "schema.h"
#include "windowpaths.h"
#include "writepaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Case {
    MissingFile,
    MissingFolder,
    ZeroBytes,
    TextFile,
    RandomBytes,
    HeaderOverwritten,
    Truncated,
    DamagedInnerPage,
    JetFile,
    AceFile,
    ReadOnlyFile,
    ReadOnlyFolder,
    LockedReserved,
    LockedExclusive,
};

// Marks a file or folder immutable (chattr +i): the only way to make it read-only for root, which
// the tests run as. Undone when the guard goes.
struct Immutable {
    QString path;
    bool ok = false;
    explicit Immutable(const QString& p) : path(p) {
        ok = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~Immutable() {
        if (ok) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    }
};

// Another process holding a lock on the file: this executable started again with --lock-child.
struct LockHolder {
    pid_t pid = -1;
    LockHolder(const QString& db, bool exclusive) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const QByteArray exe = QFile::encodeName(QCoreApplication::applicationFilePath());
        const QByteArray path = QFile::encodeName(db);
        pid = ::fork();
        if (pid == 0) {
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            const char* argv[] = {exe.constData(), "--lock-child", path.constData(), exclusive ? "1" : "0",
                                  nullptr};
            ::execv(exe.constData(), const_cast<char* const*>(argv));
            std::_Exit(127);
        }
        ::close(fds[1]);
        char c = 0;
        pollfd pfd{fds[0], POLLIN, 0};
        if (::poll(&pfd, 1, 10000) <= 0 || ::read(fds[0], &c, 1) != 1 || c != 'L') release();
        ::close(fds[0]);
    }
    bool holding() const { return pid > 0; }
    void release() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            pid = -1;
        }
    }
    ~LockHolder() { release(); }
};

[[noreturn]] void LockChild(const char* path, bool exclusive) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(path, &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::_Exit(2);
    if (sqlite3_exec(h, exclusive ? "BEGIN EXCLUSIVE" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) !=
        SQLITE_OK)
        std::_Exit(3);
    if (::write(1, "L", 1) != 1) std::_Exit(4);
    for (;;) ::pause();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray Random(int n, quint32 seed) {
    QRandomGenerator rng(seed);
    QByteArray b(n, '\0');
    for (char& c : b) c = static_cast<char>(rng.bounded(256));
    return b;
}

}  // namespace

Q_DECLARE_METATYPE(Case)

class TstSafetyFiles : public QObject {
    Q_OBJECT
  private slots:
    void givenFile_data();
    void givenFile();
    void cleanup() { WindowPaths::UnloadWindows(); }
};

void TstSafetyFiles::givenFile_data() {
    QTest::addColumn<Case>("kind");
    QTest::addColumn<int>("number");      // the engine error the record window shows (0: none at opening)
    QTest::addColumn<QString>("detail");  // a text the message must also hold
    QTest::newRow("missing file (created)") << Case::MissingFile << 0 << QString();
    QTest::newRow("missing folder") << Case::MissingFolder << EngineErr::InvalidPath << QString();
    QTest::newRow("0-byte file") << Case::ZeroBytes << EngineErr::UnrecognizedFormat << QString();
    QTest::newRow("text file") << Case::TextFile << EngineErr::UnrecognizedFormat << QString();
    QTest::newRow("random bytes") << Case::RandomBytes << EngineErr::UnrecognizedFormat << QString();
    QTest::newRow("header overwritten")
        << Case::HeaderOverwritten << EngineErr::UnrecognizedFormat << QString();
    QTest::newRow("truncated") << Case::Truncated << EngineErr::Corrupt << QString();
    QTest::newRow("damaged inner page") << Case::DamagedInnerPage << EngineErr::Corrupt << QString();
    QTest::newRow("Access (Jet) file")
        << Case::JetFile << EngineErr::UnrecognizedFormat << QStringLiteral("旧式桌面数据库");
    QTest::newRow("Access (ACE) file")
        << Case::AceFile << EngineErr::UnrecognizedFormat << QStringLiteral("旧式桌面数据库");
    QTest::newRow("read-only file") << Case::ReadOnlyFile << EngineErr::ReadOnly << QString();
    QTest::newRow("read-only folder") << Case::ReadOnlyFolder << EngineErr::ReadOnly << QString();
    QTest::newRow("locked (RESERVED)") << Case::LockedReserved << EngineErr::Locked << QString();
    QTest::newRow("locked (EXCLUSIVE)") << Case::LockedExclusive << EngineErr::Locked << QString();
}

void TstSafetyFiles::givenFile() {
    QFETCH(Case, kind);
    QFETCH(int, number);
    QFETCH(QString, detail);
    QTemporaryDir tmp;
    const QString dataDir = tmp.filePath(QStringLiteral("DATA"));
    const QString db = Schema::DatabasePath(dataDir);
    if (kind != Case::MissingFolder) QVERIFY(QDir().mkpath(dataDir));

    // A real file of ours, with enough records that the table spans several pages.
    auto makeReal = [&] {
        WritePaths::MakeBase(dataDir);
        auto d = Database::OpenDatabase(db);
        for (int s = 100; s < 160; ++s) WritePaths::NewRecord(*d, s);
    };
    switch (kind) {
        case Case::MissingFile:
        case Case::MissingFolder:
            break;
        case Case::ZeroBytes:
            WriteFile(db, {});
            break;
        case Case::TextFile:
            WriteFile(db, QStringLiteral("成果名称,项目分类\r\n采油技术,一等奖\r\n").toUtf8());
            break;
        case Case::RandomBytes:
            WriteFile(db, Random(64 * 1024, 7));
            break;
        case Case::HeaderOverwritten: {
            makeReal();
            QByteArray b = WritePaths::FileBytes(db);
            b.replace(0, 100, Random(100, 8));
            WriteFile(db, b);
            break;
        }
        case Case::Truncated: {
            makeReal();
            const QByteArray b = WritePaths::FileBytes(db);
            WriteFile(db, b.left(b.size() / 2));
            break;
        }
        case Case::DamagedInnerPage: {
            makeReal();
            sqlite3* h = nullptr;
            sqlite3_open(db.toUtf8().constData(), &h);
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(h, "SELECT rootpage FROM sqlite_master WHERE name='科研成果'", -1, &st,
                               nullptr);
            const int root = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
            sqlite3_finalize(st);
            sqlite3_close(h);
            QVERIFY(root > 1);
            QByteArray b = WritePaths::FileBytes(db);
            const int pageSize = (quint8(b[16]) << 8) | quint8(b[17]);
            b.replace((root - 1) * pageSize, pageSize, Random(pageSize, 9));
            WriteFile(db, b);
            break;
        }
        case Case::JetFile:
        case Case::AceFile: {
            QByteArray b = Random(4096, 10);
            const QByteArray magic = kind == Case::JetFile
                                         ? QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20)
                                         : QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20);
            b.replace(0, magic.size(), magic);
            WriteFile(db, b);
            break;
        }
        case Case::ReadOnlyFile:
        case Case::ReadOnlyFolder:
        case Case::LockedReserved:
        case Case::LockedExclusive:
            makeReal();
            break;
    }

    const bool existed = QFile::exists(db);
    const QByteArray before = WritePaths::FileBytes(db);
    std::unique_ptr<Immutable> ro;
    if (kind == Case::ReadOnlyFile || kind == Case::ReadOnlyFolder) {
        ro = std::make_unique<Immutable>(kind == Case::ReadOnlyFile ? db : dataDir);
        if (!ro->ok)
            QSKIP(
                "chattr +i is not available here; root ignores permission bits, so read-only cannot be "
                "shown");
    }
    std::unique_ptr<LockHolder> lock;
    if (kind == Case::LockedReserved || kind == Case::LockedExclusive) {
        lock = std::make_unique<LockHolder>(db, kind == Case::LockedExclusive);
        QVERIFY(lock->holding());
    }

    FakePlatform fp;
    WindowPaths::PrepareState(dataDir);
    // Start-up: never a message, the defaults in the title when the file cannot be read.
    if (kind != Case::MissingFolder) {
        MainWindow::Instance(WindowPaths::Context());
        QVERIFY2(fp.messages.isEmpty(), qPrintable(fp.texts().join('\n')));
        QVERIFY(!WindowPaths::Context().appTitle().isEmpty());
        MainWindow::Unload();
        if (kind == Case::MissingFile) {
            // The one case where a file appears: a new, complete one.
            QVERIFY(QFile::exists(db));
            QCOMPARE(Database::OpenDatabase(db)->TableDefs().size(), 7);
        }
    }

    // The record window: opening, and for a file that opens, a save.
    QElapsedTimer clock;
    clock.start();
    RecordEditor* w = RecordEditor::Instance(WindowPaths::Context());
    const qint64 openMs = clock.elapsed();
    const bool opensClean = fp.messages.isEmpty();
    qint64 saveMs = -1;
    if (opensClean && kind != Case::MissingFile) {
        // The file opens: unlock, edit the first record, save.
        w->toggleLock();
        WindowPaths::FillEdited(0, 500);
        clock.restart();
        w->saveRecord();
        saveMs = clock.elapsed();
        QVERIFY2(WindowPaths::EditsOnScreen(500), "the edits must stay on screen");
    }
    if (number == 0) {
        QVERIFY2(fp.messages.isEmpty(), qPrintable(fp.texts().join('\n')));
    } else {
        QVERIFY2(!fp.messages.isEmpty(), "a message was expected");
        const ShownMessage& m = fp.messages.first();
        QVERIFY2(m.text.startsWith(EngineErrorText(number)), qPrintable(m.text));
        if (!detail.isEmpty()) QVERIFY2(m.text.contains(detail), qPrintable(m.text));
        QCOMPARE(m.icon, MsgIcon::Critical);
        QCOMPARE(m.title, RecordEditor::Caption);
    }
    qInfo("%s: %s (opening %lld ms%s)", QTest::currentDataTag(),
          fp.messages.isEmpty() ? "no message" : qPrintable(fp.messages.first().text), openMs,
          saveMs >= 0 ? qPrintable(QStringLiteral(", save %1 ms").arg(saveMs)) : "");
    WindowPaths::UnloadWindows();

    // The code table, query, summary and sortable table windows open it too (each with its own
    // message), without crashing.
    fp.clear();
    CodeTableWindow::Instance(WindowPaths::Context());
    CodeTableWindow::Unload();
    QueryWindow::Instance(WindowPaths::Context());
    QueryWindow::Unload();
    SummaryTableWindow::Instance(WindowPaths::Context());
    SummaryTableWindow::Unload();
    SortableTableWindow::Instance(WindowPaths::Context());
    SortableTableWindow::Unload();
    WindowPaths::UnloadWindows();
    // A file that cannot be read is reported there too; one that reads (read-only, RESERVED lock)
    // opens quietly.
    const bool readable = number == 0 || number == EngineErr::ReadOnly || kind == Case::LockedReserved;
    QVERIFY2(readable || !fp.messages.isEmpty(), "the other windows must say that the file cannot be read");

    if (kind == Case::LockedReserved) {
        // Once the other program lets go, the same edits save.
        lock->release();
        fp.clear();
        w = RecordEditor::Instance(WindowPaths::Context());
        w->toggleLock();
        WindowPaths::FillEdited(0, 500);
        w->saveRecord();
        QVERIFY2(fp.messages.isEmpty(), qPrintable(fp.texts().join('\n')));
        WindowPaths::UnloadWindows();
        const WritePaths::FileState fs = WritePaths::ReadFile(db);
        QCOMPARE(fs.records.at(0).seq.value_or(-1), 500);
        return;
    }
    ro.reset();
    lock.reset();
    if (kind == Case::MissingFolder) {
        QVERIFY2(!QFile::exists(db), "nothing may be created in a folder that is not there");
    } else if (existed) {
        QVERIFY2(WritePaths::FileBytes(db) == before, "the file must be byte for byte what it was");
        QVERIFY(!QFile::exists(db + QStringLiteral("-journal")));
    }
}

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--lock-child") LockChild(argv[2], std::string(argv[3]) == "1");
    QApplication app(argc, argv);
    TstSafetyFiles t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_safety_files.moc"
