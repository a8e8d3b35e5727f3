#include "captionlabel.h"

#include "vb.h"

#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QStyle>
#include <QTextLayout>
#include <QTransform>

namespace {
// Qt draws glyphs of up to this many pixels from its glyph cache, and fills the outlines of larger
// ones at every paint.
constexpr int kLargestCachedGlyph = 64;
// From this many pixels up a caption's text is drawn unhinted. Hinting moves stems to whole pixels,
// which at such sizes changes nothing one can see; for a face without hinting instructions of its
// own (the Kai and Ming faces) FreeType first studies the whole face, the longest step of a large
// caption's first paint.
constexpr int kUnhintedFrom = 32;

bool OnOneLine(const QString& text) {
    for (QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\t') || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            return false;
    return true;
}

// Draws one line of text where QPainter::drawText(contents, flags, text) puts it (aligned left or
// centred), each glyph from the picture FreeType renders of it at the nearest whole pixel. Filling
// the outlines of a 96-pixel line costs the GUI thread about a millisecond at every paint;
// rendering its glyphs costs a tenth of that.
void DrawLargeLine(QPainter& painter, const QRect& contents, int flags, const QString& text, const QColor& color) {
    QTextLayout layout(text, painter.font(), painter.device());
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection((flags & Qt::TextForceRightToLeft) ? Qt::RightToLeft : Qt::LeftToRight);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(qMax(0, contents.width()));
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const qreal height = line.height();
    qreal top = 0;
    if (flags & Qt::AlignBottom)
        top = contents.height() - height;
    else if (flags & Qt::AlignVCenter)
        top = (contents.height() - height) / 2;
    const qreal left = (flags & Qt::AlignHCenter) ? (contents.width() - line.horizontalAdvance()) / 2 : 0;
    const QPointF origin(contents.x() + left, contents.y() + top);
    painter.save();
    // As drawText: clipped to the contents where the line does not fit in them.
    if (!QRectF(contents).contains(QRectF(origin, QSizeF(line.naturalTextWidth(), height))))
        painter.setClipRect(contents, Qt::IntersectClip);
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont face = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QImage coverage = face.alphaMapForGlyph(glyphs[i], QRawFont::PixelAntialiasing);
            if (coverage.isNull()) continue;
            // The glyph in the pen's colour, its coverage as alpha.
            QImage glyph(coverage.size(), QImage::Format_ARGB32_Premultiplied);
            glyph.fill(color);
            glyph.setAlphaChannel(coverage);
            const QPointF at = origin + positions[i] + face.boundingRect(glyphs[i]).topLeft();
            painter.drawImage(QPoint(qRound(at.x()), qRound(at.y())), glyph);
        }
    }
    painter.restore();
}
}  // namespace

bool CaptionLabel::ShowsPlainLine() const {
    const bool plainText =
        textFormat() == Qt::PlainText || (textFormat() == Qt::AutoText && !Qt::mightBeRichText(text()));
    const Qt::TextInteractionFlags editing =
        Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::TextEditable;
    return plainText && pixmap().isNull() && !movie() && picture().isNull() && !wordWrap() && !buddy() &&
           margin() == 0 && indent() < 0 && frameWidth() == 0 && !(textInteractionFlags() & editing) &&
           minimumWidth() == 0;
}

Qt::LayoutDirection CaptionLabel::TextDirection() const {
    return text().isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
}

QFont CaptionLabel::DrawnFont() const {
    QFont drawn = Vb::InstalledFace(font());
    const qreal pixels = drawn.pixelSize() > 0 ? drawn.pixelSize() : drawn.pointSizeF() * logicalDpiY() / 72.0;
    if (pixels >= kUnhintedFrom) drawn.setHintingPreference(QFont::PreferNoHinting);
    return drawn;
}

QSize CaptionLabel::sizeHint() const {
    if (!ShowsPlainLine()) return QLabel::sizeHint();
    // As QLabel measures a line: its bounding box at its alignment, centring left out (halving
    // would round), within the contents margins.
    const int flags =
        QStyle::visualAlignment(TextDirection(), alignment()) & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QMargins m = contentsMargins();
    const QRect box = QFontMetrics(DrawnFont())
                          .boundingRect(0, 0, 2000 - (m.left() + m.right()), 2000, int(flags), text());
    return (box.size() + QSize(m.left() + m.right(), m.top() + m.bottom())).expandedTo(minimumSize());
}

QSize CaptionLabel::minimumSizeHint() const {
    // A line that does not wrap needs its whole width.
    return ShowsPlainLine() ? sizeHint() : QLabel::minimumSizeHint();
}

void CaptionLabel::paintEvent(QPaintEvent* event) {
    if (!ShowsPlainLine()) return QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setFont(DrawnFont());
    const Qt::LayoutDirection direction = TextDirection();
    const int flags = int(QStyle::visualAlignment(direction, alignment())) |
                      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    const QBrush pen = palette().brush(foregroundRole());
    // Glyphs too large for Qt's cache are drawn from FreeType's pictures of them, where the style
    // would draw the text antialiased in a plain colour and the painter only moves.
    if (QFontInfo(painter.font()).pixelSize() > kLargestCachedGlyph && isEnabled() &&
        pen.style() == Qt::SolidPattern && !(painter.font().styleStrategy() & QFont::NoAntialias) &&
        !(flags & Qt::AlignRight) && OnOneLine(text()) && painter.transform().type() <= QTransform::TxTranslate &&
        devicePixelRatioF() == 1.0)
        return DrawLargeLine(painter, contentsRect(), flags, text(), pen.color());
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
}
