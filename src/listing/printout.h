// Printing and PDF inside the program: reports laid out for paper with Qt's print support, so that
// a desktop without an office suite can still preview, print and save them. The text is real text
// in Noto Sans/Serif CJK SC, embedded in the PDF, so it can be searched and copied.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace PrintOut {

// The faces the printed reports use: serif for 宋体 text, sans for 黑体 titles and headers.
extern const QString SerifFamily;  // Noto Serif CJK SC
extern const QString SansFamily;   // Noto Sans CJK SC

// A table report: the title, the information line and the rows of a grid, on A4 landscape pages
// with the header row repeated on each page and "第 N 页 共 M 页" at the foot.
struct Table {
    QString title;
    QString infoLine;
    QStringList headers;  // the first column is the row number column (序号)
    int rows = 0;
    // The text of data row 1..rows, column 0..headers.size() - 1.
    std::function<QString(int row, int col)> text;
    // Called every few hundred rows with the rows laid out so far (twice over the rows: once to
    // count the pages, once to paint them); returning false cancels.
    std::function<bool(int done, int total)> progress;
};

// What paints a report onto a page device (a printer or a PDF writer); false when cancelled.
using Painter = std::function<bool(QPagedPaintDevice* device)>;

// Paints the table. Sets the device to A4 landscape.
bool PaintTable(QPagedPaintDevice* device, const Table& table);

// Writes a PDF file at path (an existing file is replaced only once the new one is complete; a
// failure or a cancel leaves nothing behind). False with *error set (empty when cancelled).
bool WritePdf(const QString& path, const QString& title, const Painter& paint, QString* error);

// Shows the print preview of a report (from which it can be printed or printed to a PDF file).
void Preview(const QString& title, const Painter& paint, QWidget* parent);
// Tests replace the preview dialog: the hook receives what Preview receives. An empty hook
// restores the dialog.
using PreviewHook = std::function<void(const QString& title, const Painter& paint, QWidget* parent)>;
void SetPreviewHook(PreviewHook hook);

// After a report could not be opened with the desktop's application: tells where the file is and
// offers the print preview. Returns true when the preview was shown.
bool OfferPreview(const QString& savedPath, const QString& caption, const QString& title,
                  const Painter& paint, QWidget* parent);

}  // namespace PrintOut
