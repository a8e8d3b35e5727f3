/*
 * Paints a Table onto A4 landscape pages, writes such paintings to PDF files, and shows them in a
 * print preview. PaintTable first measures column widths and row heights to split the rows into
 * pages, then draws the title, header row, cells and page number on each page, reporting progress
 * over both passes. WritePdf paints into a private part file, rewrites radical code points in the
 * PDF's ToUnicode maps through MendToUnicode and IdeographOf, and renames the result over the
 * target. Preview and OfferPreview show the painting in a print preview dialog, or hand it to the
 * hook set by SetPreviewHook.
 */
#include "printout.h"

#include "platform.h"
#include "vb.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QHash>
#include <QRawFont>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <vector>

namespace PrintOut {

const QString SerifFamily = QStringLiteral("Noto Serif CJK SC");
const QString SansFamily = QStringLiteral("Noto Sans CJK SC");

namespace {

// A function-local static created on first use; while it is empty, Preview opens the dialog.
PreviewHook& hook() {
    static PreviewHook h;
    return h;
}

QFont Face(const QString& family, double points, bool bold = false) {
    QFont f(family);
    // The requested family comes first, then the two CJK families as fallbacks for characters it
    // lacks.
    f.setFamilies({family, SansFamily, SerifFamily});
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

constexpr int kMaxCellLines = 8;  // a longer text is cut at the end of the cell's eighth line
// Number of rows between progress reports, which are also the points where PaintTable checks for
// cancellation.
constexpr int kProgressStep = 250;

// The table's geometry on one page, in device units.
struct Layout {
    QRectF body;          // the printable area
    double titleHeight;   // title and information line
    double headerHeight;  // the header row
    double footHeight;    // the page number line
    double pad;           // inside each cell
    std::vector<double> widths;
    QFont cellFont, headerFont, titleFont, infoFont;
};

// The height of a row: the most lines any of its cells needs after wrapping (at least 1, at most
// kMaxCellLines) times the line spacing, plus padding above and below. Row 0 is the header row.
double RowHeight(const Layout& l, const QFontMetricsF& fm, const Table& t, int row) {
    const double line = fm.lineSpacing();
    int lines = 1;
    for (int c = 0; c < int(l.widths.size()); ++c) {
        const QString text = row == 0 ? t.headers.value(c) : t.text(row, c);
        if (text.isEmpty()) continue;
        const double inner = l.widths[size_t(c)] - 2 * l.pad;
        // Cheap path: a text that fits its column's inner width and has no line break takes one
        // line.
        if (fm.horizontalAdvance(text) <= inner && !text.contains(u'\n')) continue;
        const QRectF r =
            fm.boundingRect(QRectF(0, 0, inner, line * 1000), Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
        // The 0.01 absorbs rounding in the measured height: 20.1 over a 10-unit line gives
        // ceil(2.0) = 2 lines, not 3.
        lines = std::max(lines, std::min(kMaxCellLines, int(std::ceil(r.height() / line - 0.01))));
    }
    return lines * line + 2 * l.pad;
}

void DrawCell(QPainter& p, const QRectF& r, const QString& text, double pad, double maxHeight) {
    // The border is drawn for empty cells too.
    p.drawRect(r);
    if (text.isEmpty()) return;
    const QRectF inner = r.adjusted(pad, pad, -pad, -pad);
    p.save();
    // The clip keeps text taller than the row, such as a cell cut at kMaxCellLines, inside the
    // cell; a negative maxHeight trims the clip further from below, and callers here pass 0.
    p.setClipRect(inner.adjusted(0, 0, 0, std::min(0.0, maxHeight)));
    p.drawText(inner, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere, text);
    p.restore();
}

// The character a CJK radical stands for. The Noto CJK faces draw a radical (U+2E80..U+2FDF) and
// its ideograph with one glyph, and the PDF writer names each glyph by the lowest character that
// maps to it: "日" would come out of the file as the radical "⽇" and a search for "日期" would
// fail. The ideograph is the radical's compatibility form, else the ideograph that the face draws
// with the same glyph.
char16_t IdeographOf(char16_t radical) {
    // Built once, on the first call, from Unicode data first and then from the installed faces.
    static const QHash<char16_t, char16_t> table = [] {
        QHash<char16_t, char16_t> t;
        for (char16_t u = 0x2E80; u <= 0x2FDF; ++u) {
            const QString nfkc = QString(QChar(u)).normalized(QString::NormalizationForm_KC);
            // NFKC gives a radical's ideograph when Unicode defines one; results below 0x3400 are
            // not kept.
            if (nfkc.size() == 1 && nfkc[0].unicode() >= 0x3400) t.insert(u, nfkc[0].unicode());
        }
        QString ideographs, radicals;
        for (char16_t u = 0x4E00; u <= 0x9FFF; ++u) ideographs += QChar(u);
        for (char16_t u = 0x2E80; u <= 0x2FDF; ++u) radicals += QChar(u);
        // A face that fails to load, or returns a different glyph count, is skipped, and its
        // radicals are left to the other faces.
        for (const QString& family : {SansFamily, SerifFamily}) {
            for (bool bold : {false, true}) {
                QFont font(family);
                font.setBold(bold);
                const QRawFont raw = QRawFont::fromFont(font);
                if (!raw.isValid()) continue;
                const QList<quint32> ig = raw.glyphIndexesForString(ideographs);
                const QList<quint32> rg = raw.glyphIndexesForString(radicals);
                if (ig.size() != ideographs.size() || rg.size() != radicals.size()) continue;
                QHash<quint32, char16_t> byGlyph;
                // Ideographs are scanned upwards and only the first one per glyph is kept, so each
                // glyph maps to the lowest ideograph drawn with it. Glyph 0, used for characters a
                // face lacks, is ignored.
                for (qsizetype i = 0; i < ig.size(); ++i)
                    if (ig[i] != 0 && !byGlyph.contains(ig[i]))
                        byGlyph.insert(ig[i], ideographs[i].unicode());
                for (qsizetype i = 0; i < rg.size(); ++i) {
                    const char16_t u = radicals[i].unicode();
                    // A mapping from NFKC or from an earlier face is not overwritten.
                    if (rg[i] != 0 && !t.contains(u) && byGlyph.contains(rg[i]))
                        t.insert(u, byGlyph.value(rg[i]));
                }
            }
        }
        return t;
    }();
    // A radical with no ideograph, and any other character, comes back unchanged.
    return table.value(radical, radical);
}

// Rewrites the radicals in the PDF's ToUnicode maps (the arrays of their bfrange sections) as the
// ideographs they stand for. Each value keeps its four hex digits, so no offset in the file moves.
bool MendToUnicode(QFile& file) {
    const QByteArray begin("beginbfrange"), end("endbfrange");
    // The file is read in 1 MiB blocks; each read runs past its block by the marker's length, so a
    // beginbfrange split across the boundary is still found.
    constexpr qint64 kBlock = 1 << 20;
    qint64 at = 0;
    const qint64 size = file.size();
    while (at < size) {
        if (!file.seek(at)) return false;
        const QByteArray block = file.read(kBlock + begin.size());
        if (block.isEmpty()) return false;
        qsizetype from = 0;
        qint64 next = at + kBlock;
        while ((from = block.indexOf(begin, from)) >= 0) {
            const qint64 sectionAt = at + from;
            if (!file.seek(sectionAt)) return false;
            // A section must close within 64 KiB of its start, or the whole mend fails.
            QByteArray section = file.read(64 * 1024);
            const qsizetype stop = section.indexOf(end);
            if (stop < 0) return false;
            section.truncate(stop);
            bool changed = false, inArray = false;
            // Codes outside [ ] arrays are left as they are; the bound i + 5 < size keeps
            // section[i + 5] in range.
            for (qsizetype i = 0; i + 5 < section.size(); ++i) {
                const char c = section[i];
                if (c == '[') inArray = true;
                if (c == ']') inArray = false;
                if (!inArray || c != '<' || section[i + 5] != '>') continue;
                bool ok = false;
                const uint u = section.mid(i + 1, 4).toUInt(&ok, 16);
                if (!ok || u < 0x2E80 || u > 0x2FDF) continue;
                const char16_t w = IdeographOf(char16_t(u));
                if (w == u) continue;
                // Upper-case hex padded to four digits keeps the value's length, so the section
                // can be written back over itself.
                section.replace(i + 1, 4, QByteArray::number(uint(w), 16).toUpper().rightJustified(4, '0'));
                changed = true;
            }
            // Only changed sections are written, and only at the position they were read from.
            if (changed && (!file.seek(sectionAt) || file.write(section) != section.size())) return false;
            from += begin.size();
            // The next block starts no earlier than the end of this section, so a section that
            // reaches past its block is not scanned twice.
            next = std::max(next, sectionAt + stop);
        }
        at = next;
    }
    return true;
}

}  // namespace

bool PaintTable(QPagedPaintDevice* device, const Table& t) {
    // Margins are in millimetres; the device's width and height below are then the printable area
    // inside them.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape,
                                      QMarginsF(12, 12, 12, 10), QPageLayout::Millimeter));
    QPainter p;
    if (!p.begin(device)) return false;
    const double dpi = device->logicalDpiX();
    // Device units per millimetre, used for the padding, gaps and pen widths.
    const double mm = dpi / 25.4;

    Layout l;
    l.body = QRectF(0, 0, device->width(), device->height());
    l.cellFont = Face(SansFamily, 8);
    l.headerFont = Face(SansFamily, 8, true);
    l.titleFont = Face(SansFamily, 16, true);
    l.infoFont = Face(SerifFamily, 8);
    const QFontMetricsF cellFm(l.cellFont, device), headerFm(l.headerFont, device);
    const QFontMetricsF titleFm(l.titleFont, device), infoFm(l.infoFont, device);
    l.pad = 0.8 * mm;
    // The title line and the information line, plus 3 mm of gaps around the information line.
    l.titleHeight = titleFm.lineSpacing() + infoFm.lineSpacing() + 3 * mm;
    l.footHeight = infoFm.lineSpacing() + 2 * mm;

    // Column widths: each column's widest text among the header and the first rows, then all
    // scaled together to the page's width.
    const int cols = int(t.headers.size());
    std::vector<double> want(size_t(cols), 0);
    // Widths are sampled from at most the first 400 rows, which bounds the cost on long tables.
    const int sample = std::min(t.rows, 400);
    for (int c = 0; c < cols; ++c) {
        double w = headerFm.horizontalAdvance(t.headers[c]);
        for (int r = 1; r <= sample; ++r) w = std::max(w, cellFm.horizontalAdvance(t.text(r, c)));
        // A column's text width is capped at a quarter of the page, then gets padding on both
        // sides and 1 mm more.
        want[size_t(c)] = std::min(w, l.body.width() / 4) + 2 * l.pad + mm;
    }
    double sum = 0;
    for (double w : want) sum += w;
    l.widths = want;
    if (sum > 0)
        for (double& w : l.widths) w *= l.body.width() / sum;
    l.headerHeight = RowHeight(l, headerFm, t, 0);

    // First pass: the rows' heights and so the pages.
    const double pageRows = l.body.height() - l.titleHeight - l.headerHeight - l.footHeight;
    std::vector<float> heights(size_t(t.rows) + 1, 0.f);
    std::vector<int> pageStarts{1};
    double y = 0;
    for (int r = 1; r <= t.rows; ++r) {
        // Capping at the page's row height makes even the tallest row fit on one page.
        const double h = std::min(RowHeight(l, cellFm, t, r), pageRows);
        heights[size_t(r)] = float(h);
        // A page break comes before a row that would overflow, unless the page has no rows yet.
        if (y + h > pageRows && y > 0) {
            pageStarts.push_back(r);
            y = 0;
        }
        y += h;
        // The first pass reports r out of 2 × rows; a false answer ends the painting and the call
        // returns false.
        if (t.progress && r % kProgressStep == 0 && !t.progress(r, 2 * t.rows)) {
            p.end();
            return false;
        }
    }
    // A table without rows still gets one page with only the title and header: pageStarts holds 1,
    // and the row loop runs from 1 to rows + 1.
    const int pages = int(pageStarts.size());

    const QColor headerBack = Vb::Color(0x00FFC0C0), headerFore = Vb::Color(0x000000FF);
    p.setPen(QPen(Qt::black, 0.2 * mm));
    for (int page = 0; page < pages; ++page) {
        if (page > 0) device->newPage();
        // Title and information line, every page.
        p.setFont(l.titleFont);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, l.body.width(), titleFm.lineSpacing()), Qt::AlignCenter, t.title);
        p.setFont(l.infoFont);
        p.drawText(QRectF(0, titleFm.lineSpacing() + 1 * mm, l.body.width(), infoFm.lineSpacing()),
                   Qt::AlignLeft | Qt::AlignVCenter, t.infoLine);
        // The header row in the grid's header colours.
        double top = l.titleHeight, x = 0;
        p.setPen(QPen(Qt::black, 0.2 * mm));
        p.setFont(l.headerFont);
        for (int c = 0; c < cols; ++c) {
            const QRectF cell(x, top, l.widths[size_t(c)], l.headerHeight);
            p.fillRect(cell, headerBack);
            // Header text is drawn in the header colour, then the pen returns to black for the
            // cell's border.
            p.setPen(QPen(headerFore, 0.2 * mm));
            p.drawText(cell.adjusted(l.pad, l.pad, -l.pad, -l.pad), Qt::AlignCenter | Qt::TextWordWrap,
                       t.headers[c]);
            p.setPen(QPen(Qt::black, 0.2 * mm));
            p.drawRect(cell);
            x += l.widths[size_t(c)];
        }
        top += l.headerHeight;
        p.setFont(l.cellFont);
        // A page's rows end where the next page starts; the last page's rows end at rows + 1.
        const int end = page + 1 < pages ? pageStarts[size_t(page) + 1] : t.rows + 1;
        for (int r = pageStarts[size_t(page)]; r < end; ++r) {
            const double h = heights[size_t(r)];
            x = 0;
            for (int c = 0; c < cols; ++c) {
                // A maxHeight of 0 clips the text to the cell's inside.
                DrawCell(p, QRectF(x, top, l.widths[size_t(c)], h), t.text(r, c), l.pad, 0);
                x += l.widths[size_t(c)];
            }
            top += h;
            // The second pass continues on the same scale, from rows up to 2 × rows.
            if (t.progress && r % kProgressStep == 0 && !t.progress(t.rows + r, 2 * t.rows)) {
                p.end();
                return false;
            }
        }
        p.setFont(l.infoFont);
        p.drawText(QRectF(0, l.body.height() - infoFm.lineSpacing(), l.body.width(), infoFm.lineSpacing()),
                   Qt::AlignCenter, QStringLiteral("第 %1 页 共 %2 页").arg(page + 1).arg(pages));
    }
    // Returns p.end()'s result, so a failure to finish the device reaches the caller.
    return p.end();
}

bool WritePdf(const QString& path, const QString& title, const Painter& paint, QString* error) {
    const QFileInfo target(path);
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    // error is dereferenced on every failure, so it must be non-null; it is set to an empty text
    // when the painting returned false.
    auto fail = [&](const QString& text) {
        *error = text;
        return false;
    };
    // Written complete under a name of its own beside the target, then moved over it.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.quelvar-XXXXXX.pdf.part"));
    // A directory as the target fails before anything is written.
    if (target.isDir() || !file.open()) return fail(QStringLiteral("无法写入文件：%1").arg(shown));
    bool painted = false;
    {
        // The writer is scoped to this block, so it is gone before the file is checked and mended.
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quelvar"));
        writer.setResolution(600);
        painted = paint(&writer);
    }
    // A painting that returned false, such as a cancelled one, fails with an empty message and
    // leaves the target untouched; the part file is removed along with file.
    if (!painted) return fail(QString());
    // MendToUnicode edits the written bytes in place, between two flushes.
    if (file.error() != QFileDevice::NoError || !file.flush() || !MendToUnicode(file) || !file.flush())
        return fail(QStringLiteral("无法写入文件：%1").arg(shown));
    file.close();
    // A file for reading by others too, as a newly created file would be (the part file is private).
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    // If the rename fails, the part file still has autoRemove set and is deleted along with file.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QStringLiteral("无法写入文件：%1").arg(shown));
    // The part file's name no longer exists after the rename, so nothing must be removed.
    file.setAutoRemove(false);
    return true;
}

void Preview(const QString& title, const Painter& paint, QWidget* parent) {
    // A hook, when set, replaces the dialog entirely.
    if (hook()) {
        hook()(title, paint, parent);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageSize(QPageSize(QPageSize::A4));
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览 - ") + title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [&paint](QPrinter* pr) { paint(pr); });
    dialog.exec();
}

// An empty hook brings back the dialog.
void SetPreviewHook(PreviewHook h) { hook() = std::move(h); }

bool OfferPreview(const QString& savedPath, const QString& caption, const QString& title,
                  const Painter& paint, QWidget* parent) {
    // Only Yes opens the preview; the return value tells the caller whether it ran.
    const MsgAnswer a = platform().MsgBox(
        QStringLiteral(
            "没有找到打开该文件的程序。\n报表已保存为：%1\n\n是否在程序中打印预览（可打印或输出为PDF文件）？")
            .arg(QDir::toNativeSeparators(savedPath)),
        MsgButtons::YesNo, MsgIcon::Question, caption, parent);
    if (a != MsgAnswer::Yes) return false;
    Preview(title, paint, parent);
    return true;
}

}  // namespace PrintOut
