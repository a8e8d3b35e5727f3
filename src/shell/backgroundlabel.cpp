#include "backgroundlabel.h"

#include "pictures.h"
#include "startup.h"

#include <QImage>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTransform>
#include <cmath>
#include <system_error>
#include <thread>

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

// From this many pixels on, a part of the background is drawn by two threads, half its rows each.
// A full-screen background costs the GUI thread about 1.3 ms at 800 x 600 and 3.6 ms at 1920 x 1080
// at its first paint, much of it in bringing in the window's fresh memory; the two threads do that
// side by side. Below it, starting a thread costs more than it saves.
constexpr qint64 kDrawnByTwoFrom = 150 * 1000;

// Draws the parts of the background within the rectangles of region into image, where the label
// lies at area.
void DrawRegion(QImage& image, const QRect& area, const QRegion& region) {
    qint64 pixels = 0;
    for (const QRect& part : region) pixels += qint64(part.width()) * part.height();
    if (pixels >= kDrawnByTwoFrom) {
        QList<QRect> upper, lower;
        for (const QRect& part : region) {
            const int middle = part.top() + part.height() / 2;
            upper << QRect(part.left(), part.top(), part.width(), middle - part.top());
            lower << QRect(part.left(), middle, part.width(), part.bottom() + 1 - middle);
        }
        // The other thread draws through an image object of its own over the same pixels: a
        // QImage's painter and its bookkeeping belong to one thread. Each pixel of the background
        // depends on its place alone, and the two draw different rows.
        QImage samePixels(image.bits(), image.width(), image.height(), image.bytesPerLine(), image.format());
        try {
            std::thread helper([&samePixels, &area, &upper] {
                for (const QRect& part : upper) Pictures::DrawBackground(samePixels, area, part);
            });
            Startup::RunBeside(helper);
            for (const QRect& part : lower) Pictures::DrawBackground(image, area, part);
            helper.join();
            return;
        } catch (const std::system_error&) {
            // No thread to be had: this one draws it all.
        }
    }
    for (const QRect& part : region) Pictures::DrawBackground(image, area, part);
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
        DrawRegion(*image, QRect(offset, size()), region);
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
