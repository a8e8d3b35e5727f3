#include "import_commands.h"

#include "appcontext.h"
#include "catalog.h"
#include "commandline.h"
#include "importplan.h"
#include "sources.h"

namespace Import {

namespace {

const QString ImportUsage = QStringLiteral("import 文件(.xlsx|.csv|.MDB) [--sheet 工作表] [--dry-run]");

// Headers are matched by name only; rows with a problem are refused, duplicates skipped, code
// values missing from their lists added. Exit 0 when no row was refused, 1 when one was, 2 for bad
// usage or a file that cannot be read (nothing written then).
int RunImport(AppContext& ctx, const QStringList& arguments, CommandLine::Io& io) {
    QStringList args = arguments;
    const bool dryRun = CommandLine::TakeFlag(args, QStringLiteral("--dry-run"));
    bool missingSheet = false;
    const QStringList sheets = CommandLine::TakeOption(args, QStringLiteral("--sheet"), &missingSheet);
    const QString usage = QStringLiteral("用法：quelvar [--data-dir 目录] ") + ImportUsage;
    if (missingSheet || sheets.size() > 1 || args.size() != 1 || args[0].startsWith(QStringLiteral("--"))) {
        io.err << usage << Qt::endl;
        return CommandLine::Usage;
    }
    auto db = ctx.db();
    if (!db) {
        io.err << QStringLiteral("无法打开数据库“%1”。").arg(ctx.databasePath()) << Qt::endl;
        return CommandLine::Usage;
    }
    QString error;
    auto source = OpenSource(args[0], sheets.value(0), ctx.databasePath(), &error);
    if (!source) {
        io.err << error << Qt::endl;
        return CommandLine::Usage;
    }
    const Mapping mapping = Mapping::ByName(source->headers());
    const int nameCol = int(Catalog::RecordColumnNames().indexOf(Catalog::NameColumn));
    if (mapping.sourceOf(nameCol) < 0) {
        io.err << QStringLiteral("文件“%1”中找不到“%2”列，无法导入。").arg(args[0], Catalog::NameColumn)
               << Qt::endl;
        return CommandLine::Usage;
    }
    Options options;
    options.write = !dryRun;
    options.addMissingCodes = true;
    options.duplicates = Duplicates::Skip;
    const Summary sum = Run(*db, *source, mapping, options);
    if (!sum.error.isEmpty()) {
        io.err << sum.error << Qt::endl;
        return CommandLine::Usage;
    }
    if (dryRun) io.out << QStringLiteral("试运行，没有写入任何记录。") << Qt::endl;
    io.out << sum.Text(dryRun);
    io.out.flush();
    return sum.refused > 0 ? CommandLine::Refused : CommandLine::Done;
}

}  // namespace

void RegisterCommands() {
    CommandLine::Register(QStringLiteral("import"), ImportUsage, RunImport);
}

}  // namespace Import
