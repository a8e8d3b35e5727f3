// The award sheet of one record as a WordprocessingML (.docx) document: title, unit and date line,
// a 9 × 4 table of labels and values, the summary and the photo as a floating picture after the
// table. Written by our own small writer over libzip.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QMap>
#include <QSize>
#include <QString>

class QueryWindow;

// What goes into the sheet, already as text.
struct AwardSheet {
    QString name;                   // the title's name (trimmed)
    QMap<QString, QString> values;  // field name -> the grid's text, trimmed; a missing field is ""
    QString summary;                // plain text, untrimmed
    QByteArray picture;             // bytes of a picture file in any format Qt reads; empty: none
    QString unit;
    QDate date;
};

namespace AwardDocument {
// "YYYY年MM月DD日".
QString DateText(const QDate& date);
// Text made safe for an XML text node: & < > " escaped; characters that XML 1.0 forbids (control
// characters other than tab and line ends, unpaired surrogates, U+FFFE, U+FFFF) become U+FFFD so
// that the user sees where something unreadable stood.
QString XmlText(const QString& text);
// The size (EMU) the picture is shown at: its own size when that fits the page's width and the
// room left under the table on the sheet's page; otherwise scaled down to fit, keeping its
// proportions.
QSize FittedPictureEmu(const AwardSheet& sheet, const QSize& ownEmu);
// The document.xml of the sheet; pictureSize in EMU, empty when there is no picture.
QByteArray DocumentXml(const AwardSheet& sheet, const QSize& pictureEmu);
// Writes the sheet as a .docx package to a temporary name beside `path` and renames it to `path`
// once it is complete (an existing `path` is not overwritten). False with a message on failure.
bool Write(const AwardSheet& sheet, const QString& path, QString* error);
// A new file name in the user's temporary folder for the sheet of `name`.
QString NewDocumentPath(const QString& name);
}  // namespace AwardDocument

// The query window's 单项输出: the award sheet of the record selected in its grid, opened with the
// desktop's word processor. An empty result set shows "没有可输出的记录！" and creates nothing.
void WriteRecordDocument(QueryWindow* form);
// The same sheet in the program's print preview (printable, or printed to a PDF file).
void PreviewRecordDocument(QueryWindow* form);
