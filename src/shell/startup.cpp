#include "startup.h"

#include "appcontext.h"
#include "schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QWidget>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <future>
#include <tuple>

namespace Startup {
namespace {
QString Clean(const QString& path) {
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

// Watches a window for its first paint event; the task runs from a zero timer after it, so after
// the whole paint and its flush to the screen, not in the middle of it.
class FirstPaintWatch : public QObject {
  public:
    FirstPaintWatch(QWidget* window, std::function<void()> task, int latestMs)
        : QObject(window), task_(std::move(task)) {
        window->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { fire(); });
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched == parent() && e->type() == QEvent::Paint) {
            // Queued behind the paint: the timer fires once the event that paints has returned.
            QTimer::singleShot(0, this, [this] { fire(); });
            watched->removeEventFilter(this);
        }
        return false;
    }

  private:
    void fire() {
        if (!task_) return;
        const std::function<void()> task = std::move(task_);
        task_ = nullptr;
        deleteLater();
        task();
    }
    std::function<void()> task_;
};

// The register being opened ahead, and how far a long check of it has come.
struct RegisterAhead {
    std::future<OpenedRegister> opened;
    std::atomic<qint64> done{0}, total{0};
};
RegisterAhead& Ahead() {
    static RegisterAhead ahead;
    return ahead;
}

// Creates dir when missing; true when it then exists as a folder we can write to.
bool Usable(const QString& dir) {
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir)) return false;
    return QFileInfo(dir).isDir() && IsWritableDir(dir);
}
}  // namespace

void RunBeside(std::thread& thread) {
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (!thread.joinable() || sched_getaffinity(0, sizeof cpus, &cpus) != 0) return;
    const int here = sched_getcpu();
    if (here < 0 || here >= CPU_SETSIZE || !CPU_ISSET(here, &cpus)) return;
    CPU_CLR(here, &cpus);
    if (CPU_COUNT(&cpus) > 0) pthread_setaffinity_np(thread.native_handle(), sizeof cpus, &cpus);
}

void AfterFirstPaint(QWidget* window, std::function<void()> task, int latestMs) {
    if (window && task) new FirstPaintWatch(window, std::move(task), latestMs);
}

bool IsWritableDir(const QString& dir) {
    // Try it: permission bits do not tell the whole story (read-only mounts, ACLs).
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".quelvar-probe-XXXXXX")));
    return probe.open();
}

QString DefaultDataDir(const QString& appDir) { return Clean(QDir(appDir).filePath(QStringLiteral("DATA"))); }

QString UserDataDir() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dir.isEmpty()) dir = QDir::home().filePath(QStringLiteral(".local/share/Quelvar"));
    dir = Clean(dir);
    QDir().mkpath(dir);
    return dir;
}

bool IsInstalled(const QString& appDir) {
    return QFileInfo(QDir(appDir).filePath(QStringLiteral("../share/quelvar"))).isDir();
}

QString ResolveDataDir(const QStringList& args, const QString& appDir) {
    // args[0] is the program itself.
    for (int i = 1; i < args.size(); ++i) {
        QString dir;
        if (args[i] == QLatin1String("--data-dir") && i + 1 < args.size())
            dir = args[i + 1];
        else if (args[i].startsWith(QLatin1String("--data-dir=")))
            dir = args[i].mid(11);
        if (!dir.isEmpty()) {
            dir = Clean(dir);
            QDir().mkpath(dir);
            return dir;
        }
    }
    const QString beside = DefaultDataDir(appDir);
    if (IsInstalled(appDir)) {
        // The program's own folder is no place for data, even where it can be written (~/.local/bin);
        // a register an earlier version left there stays in use, so that no records seem lost.
        if (QFileInfo::exists(Schema::DatabasePath(beside))) return beside;
        return UserDataDir();
    }
    if (Usable(beside)) return beside;
    return UserDataDir();
}

OpenedRegister OpenRegister(const QString& dataDir, const Progress& progress) {
    OpenedRegister opened{dataDir, nullptr, AppContext::DefaultUnitName, AppContext::DefaultUserName};
    if (!QDir(dataDir).exists()) QDir().mkpath(dataDir);
    std::optional<EngineError> error;
    try {
        opened.db = Schema::CheckDatabase(dataDir, &error, progress);
    } catch (const EngineError& e) {
        error = e;
    }
    // A file another program holds locked keeps the defaults at once rather than after a second
    // busy wait.
    if (!AppContext::isLockedError(error)) {
        std::tie(opened.unitName, opened.userName) =
            AppContext::ReadUserInfo(opened.db, Schema::DatabasePath(dataDir));
    }
    return opened;
}

void OpenRegisterAhead(const QString& dataDir) {
    RegisterAhead& ahead = Ahead();
    if (ahead.opened.valid() || dataDir.isEmpty()) return;
    ahead.done = 0;
    ahead.total = 0;
    ahead.opened = std::async(std::launch::async, [dataDir, &ahead] {
        return OpenRegister(dataDir, [&ahead](qint64 done, qint64 total) {
            ahead.done = done;
            ahead.total = total;
        });
    });
}

std::optional<OpenedRegister> TakeRegisterOpenedAhead(const QString& dataDir, const Progress& progress) {
    RegisterAhead& ahead = Ahead();
    if (!ahead.opened.valid()) return std::nullopt;
    // A check that builds an index says how far it has come: from the first report on, its window
    // follows it and is kept painting.
    bool reported = false;
    while (ahead.opened.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (!progress || ahead.total <= 0) continue;
        progress(ahead.done, ahead.total);
        reported = true;
        QCoreApplication::processEvents();
    }
    if (reported) progress(ahead.total, ahead.total);
    OpenedRegister opened = ahead.opened.get();
    if (opened.dataDir != dataDir) return std::nullopt;
    return opened;
}
}  // namespace Startup
