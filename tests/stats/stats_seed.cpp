/*
 * Fills the 科研成果 register through TestDataDir with twelve hand-built records, plus one that
 * carries a photo and a summary. Reference works out the expected group counts and bonus sums with
 * its own SQL, run read-only straight against the SQLite file. The statistics code under test is
 * thus checked against a query it does not share, over whatever the file holds when Reference is
 * called. RunProgram and the helpers built on it read exported workbooks and PDFs through outside
 * tools. They return empty text when a tool does not finish within a minute.
 */
#include "stats_seed.h"

#include "test_data.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QVariant>

#include <sqlite3.h>

namespace StatsSeed {

void Seed(TestDataDir& data) {
    data.addCodes(QStringLiteral("奖励等级"), {"特等奖", "一等奖", "二等奖", "三等奖"});
    // A nullptr text field leaves its column unassigned, so it stays Null. An invalid bonus leaves
    // 奖金总额 unassigned.
    struct R {
        const char *name, *project, *kind, *level, *dept, *awarded;
        QVariant bonus;
        const char *appraised, *unit;
    };
    const QVariant none;
    // nullptr: Null (the field is not assigned).
    const R rows[] = {
        {"油田注水", "局级", "科技进步", "一等奖", "管理局", "2002-03-01", 15000.5, "2001-12-01", "省科委"},
        {"稠油热采", "局级", "科技进步", "二等奖", "管理局", "2002-07-15", 8000, "2002-01-10", "石油大学"},
        {"三次采油", "省部级", "技术革新", "一等奖", "总公司", "2003-05-20", 20000, nullptr, "省科委"},
        {"聚合物驱", "省部级", "科技进步", "特等奖", "总公司", "2003-11-30", 50000, "2003-01-01",
         "总公司科技局"},
        {"螺杆泵", "厂级", "技术革新", "三等奖", "采油厂", "2004-01-05", none, "2003-06-06", ""},
        {"节能降耗", "厂级", "合理化建议", "", "采油厂", "2004-02-02", 500.25, "2003-07-07", "   "},
        {"防砂工艺", nullptr, "科技进步", nullptr, nullptr, nullptr, 3000, "2004-01-01", "石油大学"},
        {"测井解释", "局级", "技术革新", "二等奖", "管理局", "2001-09-09", 6000, "2001-01-01", "石油大学"},
        {"压裂酸化", "局级", "科技进步", "一等奖", "管理局", "2003-03-03", 12000, "2002-12-12", "省科委"},
        {"注水'井", "省部级", "科技进步", "二等奖", "总公司", "2003-08-08", 7000.75, nullptr, nullptr},
        {"地面工程", "局级", "管理创新", "三等奖", "管理局", "2002-10-10", 2500, "2002-05-05", "省科委"},
        {"电泵井", "局级", "科技进步", " 一等奖 ", "管理局", "2002-12-12", 1000, "2002-06-06", "省科委"},
    };
    for (const R& r : rows) {
        QMap<QString, QVariant> v;
        // Only nullptr is skipped. "" and "   " are stored as given, so Reference meets Null,
        // empty and blank values separately.
        auto set = [&v](const char* col, const char* value) {
            if (value) v.insert(QString::fromUtf8(col), QString::fromUtf8(value));
        };
        set("成果名称", r.name);
        set("项目分类", r.project);
        set("成果分类", r.kind);
        set("奖励等级", r.level);
        set("奖励部门", r.dept);
        set("获奖时间", r.awarded);
        set("鉴定时间", r.appraised);
        set("鉴定单位", r.unit);
        if (r.bonus.isValid()) v.insert(QStringLiteral("奖金总额"), r.bonus);
        data.addRecord(v);
    }
    // One record with a photo and a summary: a grouping must never read either.
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The image is PNG-encoded into memory and stored as the photo field's bytes.
    image.save(&buffer, "PNG");
    data.addRecord({{"成果名称", QStringLiteral("污水回注")},
                    {"项目分类", QStringLiteral("院级")},
                    {"成果分类", QStringLiteral("科技进步")},
                    {"奖励等级", QStringLiteral("特等奖")},
                    {"奖励部门", QStringLiteral("科技处")},
                    {"获奖时间", QStringLiteral("2004-12-31")},
                    {"奖金总额", 100000},
                    {"鉴定时间", QStringLiteral("2004-06-30")},
                    {"鉴定单位", QStringLiteral("勘探开发研究院")},
                    {"成果简介", QStringLiteral("本项目针对油田开发后期含水上升快的问题开展了系统的研究。")},
                    {"成果照片", png}});
}

// Each key becomes a CASE that folds Null, '' and blanks into "（未填）" and trims the rest. For
// example, " 一等奖 " groups with 一等奖. A year key takes the first four characters, so "2002-03-01"
// groups as "2002".
QMap<QString, Figure> Reference(const QString& dbPath, const QList<Key>& keys, const QString& sqlWhere) {
    QStringList exprs;
    for (const Key& k : keys) {
        const QString c = QStringLiteral("\"%1\"").arg(k.column);
        const QString value =
            k.year ? QStringLiteral("substr(trim(%1),1,4)").arg(c) : QStringLiteral("trim(%1)").arg(c);
        exprs << QStringLiteral("CASE WHEN %1 IS NULL OR trim(%1) = '' THEN '（未填）' ELSE %2 END")
                     .arg(c, value);
    }
    QStringList positions;
    // The query groups by select positions 1..n, so the CASE expressions need not be written
    // twice.
    for (int i = 1; i <= exprs.size(); ++i) positions << QString::number(i);
    // coalesce counts a record without a bonus as 0 in the sum while still counting it. An empty
    // filter becomes WHERE 1, which selects every record.
    const QString sql =
        QStringLiteral(
            "SELECT %1, count(*), sum(coalesce(\"奖金总额\", 0)) FROM \"科研成果\" WHERE %2 GROUP BY %3")
            .arg(exprs.join(u','), sqlWhere.isEmpty() ? QStringLiteral("1") : sqlWhere, positions.join(u','));
    QMap<QString, Figure> out;
    sqlite3* h = nullptr;
    // If the file cannot be opened, the result is an empty map.
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) == SQLITE_OK) {
        const int n = int(keys.size());
        while (sqlite3_step(st) == SQLITE_ROW) {
            QStringList k;
            for (int i = 0; i < n; ++i)
                k << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
            // The key columns are joined with '|', for example "局级|一等奖". The count and sum sit in
            // the two columns after them.
            out.insert(k.join(u'|'), {sqlite3_column_int64(st, n), sqlite3_column_double(st, n + 1)});
        }
    } else {
        // A query that fails to prepare yields this single entry with count -1, so any comparison
        // with real figures fails.
        out.insert(QStringLiteral("<sql error>"), {-1, 0});
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

QString RunProgram(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // A run still going after 60 seconds gives "", the same as a program that could not start.
    if (!p.waitForFinished(60000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QJsonDocument ReadXlsx(const QString& path) {
    // The script's standard output is parsed as JSON. Empty output yields a null document.
    return QJsonDocument::fromJson(
        RunProgram(QStringLiteral("/usr/bin/python3"),
                   {TestSourceDir() + QStringLiteral("/check_stats_xlsx.py"), path})
            .toUtf8());
}

QString PdfText(const QString& path) {
    return RunProgram(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
}

QString PdfFonts(const QString& path) { return RunProgram(QStringLiteral("pdffonts"), {path}); }

}  // namespace StatsSeed
