#include "captionlabel.h"

#include "vb.h"

#include <QPainter>
#include <QStyle>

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

QSize CaptionLabel::sizeHint() const {
    if (!ShowsPlainLine()) return QLabel::sizeHint();
    // As QLabel measures a line: its bounding box at its alignment, centring left out (halving
    // would round), within the contents margins.
    const int flags =
        QStyle::visualAlignment(TextDirection(), alignment()) & ~(Qt::AlignVCenter | Qt::AlignHCenter);
    const QMargins m = contentsMargins();
    const QRect box = QFontMetrics(Vb::InstalledFace(font()))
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
    painter.setFont(Vb::InstalledFace(font()));
    const Qt::LayoutDirection direction = TextDirection();
    const int flags = int(QStyle::visualAlignment(direction, alignment())) |
                      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), text(), foregroundRole());
}
