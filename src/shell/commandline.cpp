/*
 * Keeps one table of named commands for the whole process, each with its usage line, its function
 * and whether it needs the database, and hands the program's arguments to one of them. Run drops
 * the data-folder option and takes the first word that is not an option as the name. It then
 * checks the database through the context and refuses a database command when that check fails or
 * no database is open. The remaining words go to the command, which can take its own options out
 * of them with TakeOption and TakeFlag.
 */
#include "commandline.h"

#include "appcontext.h"

#include <QMap>

namespace CommandLine {
namespace {
// One registered command; needs defaults to Needs::Database, as Register's default argument does.
struct Entry {
    QString usage;
    Command command;
    Needs needs = Needs::Database;
};

// A function-local static, so the table exists at the first Register call whatever order modules
// register in; QMap keeps names sorted, which also orders UsageText.
QMap<QString, Entry>& table() {
    static QMap<QString, Entry> t;
    return t;
}

// The arguments after the program, without the data folder option.
QStringList WithoutDataDir(const QStringList& arguments) {
    QStringList rest;
    // Index 0 is the program and is skipped. Example: {prog, --data-dir, /d, export, f} gives
    // {export, f}.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--data-dir")) {
            // Skips the folder word as well; a trailing --data-dir with nothing after it is simply
            // dropped.
            ++i;
            continue;
        }
        if (a.startsWith(QLatin1String("--data-dir="))) continue;
        rest << a;
    }
    return rest;
}
}  // namespace

void Register(const QString& name, const QString& usage, Command command, Needs needs) {
    // insert replaces an entry of the same name, so the last registration of a name wins.
    table().insert(name, {usage, std::move(command), needs});
}
void Clear() { table().clear(); }
bool Has(const QString& name) { return table().contains(name); }

QString CommandName(const QStringList& arguments) {
    const QStringList rest = WithoutDataDir(arguments);
    // The command's own options are skipped too, so "--dry-run export" names export.
    for (const QString& a : rest)
        if (!a.startsWith(u'-')) return a;
    return QString();
}

QString UsageText() {
    QString text = QStringLiteral("用法：quelvar [--data-dir 目录] 命令 …\n");
    for (auto it = table().cbegin(); it != table().cend(); ++it)
        text += QStringLiteral("  quelvar [--data-dir 目录] %1\n").arg(it.value().usage);
    return text;
}

int Run(AppContext& ctx, const QStringList& arguments, Io& io) {
    QStringList rest = WithoutDataDir(arguments);
    int at = 0;
    while (at < rest.size() && rest[at].startsWith(u'-')) ++at;
    if (at == rest.size()) {
        io.err << UsageText();
        return Usage;
    }
    const QString name = rest.takeAt(at);
    const auto it = table().constFind(name);
    if (it == table().cend()) {
        io.err << QStringLiteral("未知的命令：%1\n").arg(name) << UsageText();
        return Usage;
    }
    // The check runs for every known command; a Needs::Nothing command runs even when it reports
    // an error.
    const std::optional<EngineError> error = ctx.checkDatabase();
    if (it.value().needs == Needs::Database && (error || !ctx.db())) {
        io.err << QStringLiteral("无法打开数据库 %1：%2\n")
                      .arg(ctx.databasePath(), error ? error->description() : QStringLiteral("无法创建数据库文件"));
        return Refused;
    }
    const int code = it.value().command(ctx, rest, io);
    // Flushed so that everything written reaches the streams before the exit code is returned.
    io.out.flush();
    io.err.flush();
    return code;
}

QStringList TakeOption(QStringList& args, const QString& name, bool* missingValue) {
    QStringList values;
    const QString prefix = name + u'=';
    // i advances only when nothing was removed, since a removal shifts the next word into place.
    for (int i = 0; i < args.size();) {
        if (args[i] == name) {
            if (i + 1 < args.size()) {
                values << args[i + 1];
                args.remove(i, 2);
            } else {
                if (missingValue) *missingValue = true;
                args.removeAt(i);
            }
        } else if (args[i].startsWith(prefix)) {
            values << args[i].mid(prefix.size());
            args.removeAt(i);
        } else {
            ++i;
        }
    }
    return values;
}

// removeAll takes every occurrence, so a repeated flag still yields one true.
bool TakeFlag(QStringList& args, const QString& name) { return args.removeAll(name) > 0; }

}  // namespace CommandLine
