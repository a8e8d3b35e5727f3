// Files to import, made by the tests: workbooks written with libxlsxwriter and with openpyxl,
// CSV texts in several encodings, and hostile files (a decompression bomb, a sheet of a million
// rows, a foreign database).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Fixtures {

// A cell of a workbook written by libxlsxwriter: a QString (a shared string), a double (a number)
// or a QDate (a date cell with a date format).
using XlsxRow = QList<QVariant>;

// Writes rows (row 1 first) to a new workbook at path with libxlsxwriter; sheets beyond the first
// are given as more row lists with their names. True on success.
bool WriteXlsx(const QString& path, const QList<XlsxRow>& rows, const QString& sheetName = QString(),
               const QList<QPair<QString, QList<XlsxRow>>>& moreSheets = {});

// Runs /usr/bin/python3 with a script text and arguments; true when it exits 0.
bool RunPython(const QString& script, const QStringList& args, QString* output = nullptr);

// A CSV text in an encoding: "utf8", "utf8bom" or "gb18030".
bool WriteText(const QString& path, const QString& text, const QString& encoding);

// A zip package that looks like a workbook whose sheet inflates to about `inflated` bytes of one
// repeated character.
bool WriteZipBomb(const QString& path, qint64 inflated);

// A workbook with `rows` data rows under a header (成果名称, 奖金总额), streamed by libxlsxwriter.
bool WriteLongSheet(const QString& path, int rows);

// A zip package of the given parts (name -> bytes), for workbooks written by hand.
bool WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& parts);

// An SQLite file of another program (its own tables, no 科研成果).
bool WriteForeignDatabase(const QString& path);

}  // namespace Fixtures
