#include "startup.h"

#include "schema.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace Startup {
namespace {
QString Clean(const QString& path) {
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

// Creates dir when missing; true when it then exists as a folder we can write to.
bool Usable(const QString& dir) {
    if (!QFileInfo(dir).isDir() && !QDir().mkpath(dir)) return false;
    return QFileInfo(dir).isDir() && IsWritableDir(dir);
}
}  // namespace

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
}  // namespace Startup
