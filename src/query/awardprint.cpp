/*
 * Paints an award sheet onto one A4 page of a paged device: a centred title, a unit and date line,
 * a bordered label/value table, a summary cell cut to the room left on the page, and an optional
 * photo below it. Face builds each font with fallback families, and ReadPicture decodes the stored
 * picture bytes. Paint keeps one running y cursor that every block reads and then moves down, so
 * the order of the blocks fixes the layout, and each block only has the height the earlier ones
 * left.
 */
#include "awardprint.h"

#include "printout.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>

namespace AwardPrint {

namespace {
// Listing the family, then PrintOut's serif and sans families, lets text still render when the
// named family is not installed.
QFont Face(const QString& family, double points, bool bold, bool italic) {
    QFont f(family);
    f.setFamilies({family, PrintOut::SerifFamily, PrintOut::SansFamily});
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

// Empty bytes and bytes that fail to decode both give a null image, which Paint takes as no photo.
// setAutoTransform applies the file's stored orientation, so a rotated camera shot is drawn
// upright.
QImage ReadPicture(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}
}  // namespace

// width and height are read after the page layout is set, so every later coordinate is measured on
// the A4 page with 60 pt margins.
bool Paint(QPagedPaintDevice* device, const AwardSheet& s) {
    // The .docx sheet's page: A4 with 60 pt margins.
    device->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(60, 60, 60, 60), QPageLayout::Point));
    QPainter p;
    if (!p.begin(device)) return false;
    // Device units per typographic point. At 300 dpi, pt = 300 / 72 ≈ 4.17, so 2 * pt is a 2-point
    // gap whatever the device resolution.
    const double pt = device->logicalDpiY() / 72.0;
    const double width = device->width(), height = device->height();

    const QFont title = Face(PrintOut::SansFamily, 20, true, false);
    const QFont line = Face(PrintOut::SerifFamily, 10, false, false);
    const QFont label = Face(PrintOut::SerifFamily, 10, true, false);
    const QFont value = Face(PrintOut::SerifFamily, 10, false, true);
    const QFontMetricsF titleFm(title, device), lineFm(line, device);

    double y = 0;
    p.setFont(title);
    p.drawText(QRectF(0, y, width, titleFm.lineSpacing()), Qt::AlignCenter,
               s.name + QStringLiteral("获奖情况表"));
    // Two line spacings: the title line plus one empty line of the same height.
    y += 2 * titleFm.lineSpacing();
    p.setFont(line);
    p.drawText(QRectF(0, y, width, lineFm.lineSpacing()), Qt::AlignCenter,
               QStringLiteral("获奖单位：") + s.unit + QString(30, u' ') + QStringLiteral("制表日期：") +
                   AwardDocument::DateText(s.date));
    y += lineFm.lineSpacing() + 2 * pt;

    // The table: four equal columns; a row is as high as its tallest cell.
    const double col = width / 4, pad = 5.4 * pt;
    // TextWrapAnywhere lets a run without spaces, such as Chinese text, break between any two
    // characters, so no cell text overflows its width.
    const int flags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextWrapAnywhere;
    auto v = [&](const char* field) { return s.values.value(QString::fromUtf8(field)); };
    struct CellSpec {
        QString text;
        const QFont* font;
        int span;
    };
    // Measures the wrapped text in a box 1e7 units high, so the height is in effect unbounded.
    // Empty text is measured as a space, so an empty cell is still one line high. A span-3 cell
    // wraps within col * 3 - 2 * pad.
    auto cellHeight = [&](const CellSpec& c) {
        const QFontMetricsF fm(*c.font, device);
        const QRectF r = fm.boundingRect(QRectF(0, 0, col * c.span - 2 * pad, 1e7), flags,
                                         c.text.isEmpty() ? QStringLiteral(" ") : c.text);
        return r.height() + 2 * pad / 2;
    };
    // Two passes: the first finds the tallest cell, and the second draws every cell at that
    // height, moving x right by col * span. Each row's spans add to 4, which fills the page width.
    auto row = [&](const QList<CellSpec>& cells) {
        double h = 0;
        for (const CellSpec& c : cells) h = std::max(h, cellHeight(c));
        double x = 0;
        p.setPen(QPen(Qt::black, 0.5 * pt));
        for (const CellSpec& c : cells) {
            const QRectF r(x, y, col * c.span, h);
            p.drawRect(r);
            p.setFont(*c.font);
            p.drawText(r.adjusted(pad, pad / 2, -pad, -pad / 2), flags, c.text);
            x += col * c.span;
        }
        y += h;
    };
    // L makes a bold one-column label with literal text; V makes an italic value cell read from
    // the sheet's values under the given field name.
    auto L = [&](const char* text) { return CellSpec{QString::fromUtf8(text), &label, 1}; };
    auto V = [&](const char* field, int span = 1) { return CellSpec{v(field), &value, span}; };
    row({L("成果名称"), V("成果名称", 3)});
    row({L("成果分类"), V("成果分类"), L("项目分类"), V("项目分类")});
    row({L("项目起始时间"), V("起始时间"), L("项目终止时间"), V("终止时间")});
    row({L("奖励等级"), V("奖励等级"), L("奖励部门"), V("奖励部门")});
    row({L("获奖时间"), V("获奖时间"), L("奖金总额"), V("奖金总额")});
    row({L("鉴定时间"), V("鉴定时间"), L("鉴定单位"), V("鉴定单位")});
    row({L("项目人员"), V("项目人员", 3)});
    row({CellSpec{QStringLiteral("成 果 简 介"), &label, 4}});
    // A summary longer than the page allows is cut at the page's foot: the sheet stays one page.
    {
        // The summary is capped at the room left above the page foot, less 4 points, and is never
        // less than one line high.
        const double h = std::min(cellHeight(CellSpec{s.summary, &line, 4}), height - y - 4 * pt);
        const QRectF r(0, y, width, std::max(h, lineFm.lineSpacing()));
        p.drawRect(r);
        p.setFont(line);
        // save/restore keeps the clip to this cell only, so the photo drawn below is not clipped
        // away.
        p.save();
        p.setClipRect(r);
        p.drawText(r.adjusted(pad, pad / 2, -pad, -pad / 2),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextWrapAnywhere, s.summary);
        p.restore();
        y += r.height();
    }

    // The photo under the table: its own size when it fits, else scaled down keeping proportions.
    const QImage image = ReadPicture(s.picture);
    if (!image.isNull()) {
        y += 6 * pt;
        // Converts the image's dots per metre to dots per inch. For example, 3780 * 0.0254 =
        // 96.012, which rounds to 96. A missing or absurd resolution (0, or outside 10..4800)
        // falls back to 96.
        auto dpi = [](int dotsPerMeter) {
            const double d = qRound(dotsPerMeter * 0.0254);
            return d >= 10 && d <= 4800 ? d : 96.0;
        };
        // Pixels are turned into inches, then points, then device units. A 960-pixel width at 96
        // dpi is 10 in = 720 pt.
        QSizeF size(image.width() / dpi(image.dotsPerMeterX()) * 72 * pt,
                    image.height() / dpi(image.dotsPerMeterY()) * 72 * pt);
        const QSizeF room(width, std::max(0.0, height - y));
        if (size.width() > room.width() || size.height() > room.height())
            size.scale(room, Qt::KeepAspectRatio);
        // When less than one device unit of height is left, the photo is skipped.
        if (size.height() >= 1) {
            // At most 300 dpi on paper: a camera photo need not go into the file at full size.
            const QSize most((size / pt / 72 * 300).toSize());
            const QImage shown = image.width() > most.width() || image.height() > most.height()
                                     ? image.scaled(most, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                                     : image;
            p.drawImage(QRectF(QPointF(0, y), size), shown);
        }
    }
    // The result of end() is returned, so a failed finish also reports false.
    return p.end();
}

}  // namespace AwardPrint
