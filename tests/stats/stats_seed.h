// The register the statistics tests count: a dozen records with every kind of value a grouping
// meets (codes in and out of their code table's order, Null, '' and blanks, padded codes, years
// without a date, bonuses without an amount, a name with a quote, one record with a photo), and an
// independent SQL GROUP BY to check the figures against.
#pragma once

#include <QJsonDocument>
#include <QMap>
#include <QString>
#include <QStringList>

class TestDataDir;

namespace StatsSeed {
// Fills the register (and the 奖励等级 code table: 特等奖, 一等奖, 二等奖, 三等奖).
void Seed(TestDataDir& data);

struct Figure {
    qint64 count = 0;
    double bonus = 0;
};
// The groups of a plain SQL GROUP BY over the file: keys joined with '|', empty values named
// "（未填）". columns: record columns; a date column is grouped by its year when year is set.
struct Key {
    QString column;
    bool year = false;
};
QMap<QString, Figure> Reference(const QString& dbPath, const QList<Key>& keys, const QString& sqlWhere);

// Output of a program run to its end (stdout), or "" when it could not run.
QString RunProgram(const QString& program, const QStringList& args);
// The statistics workbook as check_stats_xlsx.py reads it.
QJsonDocument ReadXlsx(const QString& path);
// The text of a PDF (pdftotext).
QString PdfText(const QString& path);
// The fonts of a PDF as pdffonts lists them.
QString PdfFonts(const QString& path);
}  // namespace StatsSeed
