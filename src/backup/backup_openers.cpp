/*
 * Connects the backup module to the program: the opener of the backup window, the backup and
 * restore commands, and the automatic background copy. Both commands check their argument with
 * OneFile. They print the result message to standard output or standard error and return Done or
 * Refused accordingly. The automatic copy runs in an AutoCopier owned by the application object,
 * whose destruction cancels the copy and joins its thread.
 */
#include "backup_openers.h"

#include "appcontext.h"
#include "backup.h"
#include "commandline.h"
#include "frmbackup.h"
#include "openers.h"
#include "platform.h"
#include "restoreflow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QPointer>

#include <atomic>
#include <thread>

namespace Backup {

void RegisterOpeners(AppContext& ctx) {
    // ctx is captured by reference and must outlive the opener. Running it again shows and raises
    // the single existing window.
    Openers::Register(QString::fromLatin1(Openers::Backup), [&ctx](int) {
        FrmBackup* w = FrmBackup::Instance(ctx);
        w->show();
        w->raise();
        w->activateWindow();
    });
}

namespace {
// The one file argument of a command; a usage error otherwise.
bool OneFile(const QStringList& args, QString* file, CommandLine::Io& io, const QString& usage) {
    // Exactly one argument is allowed, and it must not start with '-'. So "backup" with no file,
    // "backup a b" and "backup -x" are all usage errors.
    if (args.size() != 1 || args[0].startsWith(u'-')) {
        io.err << QStringLiteral("用法：quelvar [--data-dir 目录] %1\n").arg(usage);
        return false;
    }
    *file = args[0];
    return true;
}

const QString BackupUsage = QStringLiteral("backup 文件");
const QString RestoreUsage = QStringLiteral("restore 文件");
}  // namespace

void RegisterCommands() {
    CommandLine::Register(QStringLiteral("backup"), BackupUsage,
                          [](AppContext& ctx, const QStringList& args, CommandLine::Io& io) {
                              QString file;
                              if (!OneFile(args, &file, io, BackupUsage)) return CommandLine::Usage;
                              const Result r = BackupTo(ctx.databasePath(), file);
                              (r.ok ? io.out : io.err) << r.message << '\n';
                              return r.ok ? CommandLine::Done : CommandLine::Refused;
                          });
    CommandLine::Register(QStringLiteral("restore"), RestoreUsage,
                          [](AppContext& ctx, const QStringList& args, CommandLine::Io& io) {
                              QString file;
                              if (!OneFile(args, &file, io, RestoreUsage)) return CommandLine::Usage;
                              // Restore works on the data folder, while backup copies the database
                              // file. When the file was replaced, checkDatabase runs on it again.
                              const Result r = Restore(ctx.dataDir(), file, QDateTime::currentDateTime());
                              if (r.replaced) ctx.checkDatabase();
                              (r.ok ? io.out : io.err) << r.message << '\n';
                              return r.ok ? CommandLine::Done : CommandLine::Refused;
                          },
                          CommandLine::Needs::Nothing);
}

namespace {
// The background copy; stopped and joined when the application object is destroyed.
class AutoCopier : public QObject {
  public:
    AutoCopier(const QString& dataDir, QObject* parent) : QObject(parent) {
        // The copy starts as soon as the object is built. dataDir is copied into the thread, and
        // cancel_ lets AutomaticCopy stop early.
        thread_ = std::thread([this, dataDir] {
            const AutoResult r = AutomaticCopy(dataDir, QDateTime::currentDateTime(), &cancel_);
            // A failure that comes after cancellation is not reported.
            if (!r.ok && !cancel_.load()) qWarning("%s", qPrintable(r.message));
        });
    }
    ~AutoCopier() override {
        // cancel_ is set before the join so that a running copy can stop instead of holding up the
        // application's shutdown.
        cancel_ = true;
        if (thread_.joinable()) thread_.join();
    }

  private:
    std::atomic<bool> cancel_{false};
    std::thread thread_;
};
// QPointer becomes null when the copier is deleted.
QPointer<AutoCopier> g_copier;
}  // namespace

void StartAutomaticCopies(AppContext& ctx) {
    // Nothing starts when a copier already exists or when there is no application object to own
    // and destroy it.
    if (g_copier || !QCoreApplication::instance()) return;
    g_copier = new AutoCopier(ctx.dataDir(), QCoreApplication::instance());
}

}  // namespace Backup
