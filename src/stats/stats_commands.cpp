/*
 * Runs the stats command. It takes the --by and --where options and an optional output file,
 * builds a Request from them, and computes it on the context's database. With no file the groups
 * go to standard output as CSV; otherwise they go to a .csv, .xlsx or .pdf file. Malformed
 * arguments return CommandLine::Usage with the usage text; unknown item names, clauses the engine
 * refuses and write failures return Refused.
 */
#include "stats_commands.h"

#include "appcontext.h"
#include "commandline.h"
#include "engine.h"
#include "platform.h"
#include "statistics.h"
#include "statsexport.h"

#include <QFileInfo>

namespace Stats {
namespace {

const QString kUsage = QStringLiteral(
    "stats --by 项目 [--by 项目] [--where 条件] [文件.xlsx|文件.csv|文件.pdf]"
    "（项目：获奖年份、鉴定年份、奖励等级、奖励部门、项目分类、成果分类、鉴定单位）");

int UsageError(CommandLine::Io& io, const QString& message) {
    io.err << message << '\n' << QStringLiteral("用法：quelvar [--data-dir 目录] %1\n").arg(kUsage);
    return CommandLine::Usage;
}

int RunStats(AppContext& ctx, const QStringList& arguments, CommandLine::Io& io) {
    QStringList args = arguments;
    bool missing = false;
    // TakeOption removes each option and its value from args, leaving only positional arguments.
    // It sets missing when an option has no value after it.
    const QStringList by = CommandLine::TakeOption(args, QStringLiteral("--by"), &missing);
    const QStringList where = CommandLine::TakeOption(args, QStringLiteral("--where"), &missing);
    if (missing) return UsageError(io, QStringLiteral("选项缺少取值。"));
    // A lone "-" passes this test and is treated as the file argument.
    for (const QString& a : args)
        if (a.startsWith(u'-') && a.size() > 1)
            return UsageError(io, QStringLiteral("未知的选项：%1").arg(a));
    if (by.isEmpty()) return UsageError(io, QStringLiteral("请用 --by 给出统计项目。"));
    if (by.size() > 2) return UsageError(io, QStringLiteral("最多按两个项目统计。"));
    if (where.size() > 1) return UsageError(io, QStringLiteral("--where 只能给出一次。"));
    if (args.size() > 1) return UsageError(io, QStringLiteral("多余的参数：%1").arg(args.mid(1).join(u' ')));
    const QString file = args.value(0);
    // The suffix is compared in lower case, so "out.XLSX" is accepted as xlsx.
    const QString ext = QFileInfo(file).suffix().toLower();
    if (!file.isEmpty() && ext != u"xlsx" && ext != u"csv" && ext != u"pdf")
        return UsageError(io, QStringLiteral("不支持的文件类型：%1（可用 .xlsx、.csv、.pdf）").arg(file));

    Statistics::Request request;
    for (const QString& name : by) {
        const std::optional<Statistics::Item> item = Statistics::ItemNamed(name);
        // An unknown item name is Refused rather than a usage error, and the message lists the
        // valid names.
        if (!item) {
            io.err << QStringLiteral("未知的统计项目：%1（可用：%2）\n")
                          .arg(name, Statistics::ItemNames().join(QStringLiteral("、")));
            return CommandLine::Refused;
        }
        request.by << *item;
    }
    if (request.by.size() == 2 && request.by[0] == request.by[1])
        return UsageError(io, QStringLiteral("两个统计项目不能相同。"));
    // Without --where, value(0) is empty, so all records are counted. The command line sets no
    // year range.
    request.where = where.value(0);

    Statistics::Table table;
    try {
        // Only EngineError is caught here; the message carries its description.
        table = Statistics::Compute(*ctx.db(), request);
    } catch (const EngineError& e) {
        io.err << QStringLiteral("无法统计：%1\n").arg(e.description());
        return CommandLine::Refused;
    }

    if (file.isEmpty()) {
        WriteCsv(table, io.out);
        return CommandLine::Done;
    }
    QString error;
    if (ext == u"csv") {
        error = WriteCsvFile(table, file);
    } else {
        // The same figures as the standard output (one row per group, count and bonus total),
        // with the average beside them, the 合计 row and a chart of the counts.
        Sheet sheet = FlatSheet(table, Statistics::Measure::Count);
        sheet.infoLine = InfoLine(request, !request.where.trimmed().isEmpty(), platform().Now().date());
        if (ext == u"xlsx")
            error = WriteXlsx(sheet, table, Statistics::Measure::Count, ChartKind::Bars, file);
        else
            error = WritePdf(sheet, table, Statistics::Measure::Count, ChartKind::Bars, file);
    }
    if (!error.isEmpty()) {
        io.err << error << '\n';
        return CommandLine::Refused;
    }
    return CommandLine::Done;
}

}  // namespace

void RegisterCommands() { CommandLine::Register(QStringLiteral("stats"), kUsage, RunStats); }

}  // namespace Stats
