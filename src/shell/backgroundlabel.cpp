#include "backgroundlabel.h"

#include "pictures.h"

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <cmath>

namespace {
// The image a painter writes into and the whole-pixel offset it writes at, where the background can
// be drawn into it directly: an image of opaque 32-bit pixels at a pixel ratio of 1, and a painter
// that only moves by whole pixels.
QImage* DirectTarget(QPainter& painter, QPoint* offset) {
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* image = static_cast<QImage*>(device);
    switch (image->format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            break;
        default:
            return nullptr;
    }
    if (image->devicePixelRatio() != 1.0) return nullptr;
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
        return nullptr;
    *offset = QPoint(int(t.dx()), int(t.dy()));
    return image;
}
}  // namespace

BackgroundLabel::BackgroundLabel(QWidget* parent) : QLabel(parent) {
    // Every pixel is painted: what lies behind is not painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void BackgroundLabel::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    QPoint offset;
    if (QImage* image = DirectTarget(painter, &offset)) {
        // Only what this paint may change: the region painted, within the part of the window the
        // label shows (the engine's system clip leaves out what lies above it).
        QRegion region = event->region().translated(offset);
        const QRegion shown = painter.paintEngine()->systemClip();
        if (!shown.isEmpty()) region &= shown;
        painter.end();
        const QRect area(offset, size());
        for (const QRect& part : region) Pictures::DrawBackground(*image, area, part);
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QRect part = event->rect();
    QImage picture(part.size() * ratio, QImage::Format_RGB32);
    Pictures::DrawBackground(picture, QRect(-(QPointF(part.topLeft()) * ratio).toPoint(), size() * ratio),
                             picture.rect());
    picture.setDevicePixelRatio(ratio);
    painter.drawImage(part.topLeft(), picture);
}
