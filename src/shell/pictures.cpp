#include "pictures.h"

#include <QApplication>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmapCache>
#include <QPainterPath>
#include <QRadialGradient>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace Pictures {
namespace {
// Draws on a transparent image of size x size in a 32 x 32 coordinate system.
QImage Draw(int size, const std::function<void(QPainter&)>& paint) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    paint(p);
    return image;
}

// A picture drawn at the size it is shown at, when first shown: a tool bar of 16-pixel buttons
// draws each picture once, not at every size a screen might want. The disabled and selected
// looks are made from the drawing as the style makes them for any picture.
class DrawnIconEngine : public QIconEngine {
  public:
    DrawnIconEngine(std::function<QPixmap(int side)> draw, QList<QSize> sizes)
        : draw_(std::move(draw)), sizes_(std::move(sizes)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap pm = pixmap(rect.size() * ratio, mode, state);
        pm.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), pm);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        const int side = std::max(1, std::min(size.width(), size.height()));
        const int key = side * 4 + int(mode);  // QIcon has four modes
        if (const auto it = drawn_.constFind(key); it != drawn_.constEnd()) return *it;
        QPixmap pm = draw_(side);
        if (mode != QIcon::Normal && mode != QIcon::Active) {
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            if (QStyle* style = QApplication::style()) pm = style->generatedIconPixmap(mode, pm, &option);
        }
        drawn_.insert(key, pm);
        return pm;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return sizes_; }
    QIconEngine* clone() const override { return new DrawnIconEngine(*this); }

  private:
    std::function<QPixmap(int side)> draw_;
    QList<QSize> sizes_;
    QHash<int, QPixmap> drawn_;
};

QPen Outline(const QColor& c, double w = 1.6) {
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void User(QPainter& p) {
    p.setPen(Outline(QColor(40, 60, 120)));
    p.setBrush(QColor(250, 210, 160));
    p.drawEllipse(QRectF(10, 3, 12, 12));
    p.setBrush(QColor(60, 110, 200));
    QPainterPath body;
    body.moveTo(4, 30);
    body.cubicTo(4, 18, 28, 18, 28, 30);
    body.closeSubpath();
    p.drawPath(body);
}

void Disk(QPainter& p) {
    p.setPen(Outline(QColor(20, 40, 90)));
    p.setBrush(QColor(50, 90, 170));
    p.drawRoundedRect(QRectF(3, 3, 26, 26), 3, 3);
    p.setBrush(QColor(235, 235, 235));
    p.drawRect(QRectF(8, 3, 16, 10));
    p.setBrush(QColor(50, 90, 170));
    p.drawRect(QRectF(18, 5, 4, 6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 18, 18, 11));
    p.setPen(Outline(QColor(150, 150, 150), 1.2));
    p.drawLine(QPointF(10, 22), QPointF(22, 22));
    p.drawLine(QPointF(10, 25.5), QPointF(22, 25.5));
}

void Exit(QPainter& p) {
    p.setPen(Outline(QColor(90, 50, 20)));
    p.setBrush(QColor(170, 110, 60));
    p.drawRect(QRectF(4, 3, 14, 26));
    p.setBrush(QColor(240, 200, 80));
    p.drawEllipse(QRectF(13, 15, 3, 3));
    p.setPen(Outline(QColor(200, 30, 30), 3));
    p.drawLine(QPointF(16, 16), QPointF(29, 16));
    p.drawLine(QPointF(24, 11), QPointF(29, 16));
    p.drawLine(QPointF(24, 21), QPointF(29, 16));
}

void Manage(QPainter& p) {
    p.setPen(Outline(QColor(70, 70, 70)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4, 3, 19, 26));
    p.setPen(Outline(QColor(120, 140, 180), 1.2));
    for (int y = 9; y <= 24; y += 5) p.drawLine(QPointF(7, y), QPointF(20, y));
    // pencil
    p.setPen(Outline(QColor(80, 50, 10), 1.2));
    p.setBrush(QColor(250, 190, 40));
    QPolygonF pencil;
    pencil << QPointF(27, 7) << QPointF(30, 10) << QPointF(17, 23) << QPointF(14, 20);
    p.drawPolygon(pencil);
    p.setBrush(QColor(60, 60, 60));
    QPolygonF tip;
    tip << QPointF(14, 20) << QPointF(17, 23) << QPointF(12.5, 24.5);
    p.drawPolygon(tip);
}

void Table(QPainter& p) {
    p.setPen(Outline(QColor(40, 80, 60)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3, 5, 26, 22));
    p.setBrush(QColor(90, 170, 120));
    p.drawRect(QRectF(3, 5, 26, 6));
    p.setPen(Outline(QColor(40, 80, 60), 1.1));
    for (double y : {16.0, 21.5}) p.drawLine(QPointF(3, y), QPointF(29, y));
    for (double x : {11.0, 20.0}) p.drawLine(QPointF(x, 5), QPointF(x, 27));
}

void Sort(QPainter& p) {
    p.setPen(Outline(QColor(30, 90, 170), 3));
    p.drawLine(QPointF(9, 4), QPointF(9, 27));
    p.drawLine(QPointF(4, 10), QPointF(9, 4));
    p.drawLine(QPointF(14, 10), QPointF(9, 4));
    p.setPen(Outline(QColor(200, 60, 40), 3));
    p.drawLine(QPointF(23, 4), QPointF(23, 27));
    p.drawLine(QPointF(18, 21), QPointF(23, 27));
    p.drawLine(QPointF(28, 21), QPointF(23, 27));
}

void Query(QPainter& p) {
    p.setPen(Outline(QColor(40, 40, 40), 2.5));
    p.setBrush(QColor(190, 225, 250));
    p.drawEllipse(QRectF(3, 3, 18, 18));
    p.setPen(Outline(QColor(110, 70, 30), 5));
    p.drawLine(QPointF(19, 19), QPointF(28, 28));
}

void Codes(QPainter& p) {
    p.setPen(Outline(QColor(60, 60, 60)));
    p.setBrush(QColor(255, 250, 220));
    p.drawRect(QRectF(3, 3, 26, 26));
    const QColor marks[] = {QColor(200, 60, 40), QColor(40, 140, 60), QColor(40, 90, 190)};
    for (int i = 0; i < 3; ++i) {
        const double y = 7 + i * 8;
        p.setPen(Qt::NoPen);
        p.setBrush(marks[i]);
        p.drawRect(QRectF(6, y, 5, 5));
        p.setPen(Outline(QColor(90, 90, 90), 1.4));
        p.drawLine(QPointF(14, y + 2.5), QPointF(26, y + 2.5));
    }
}

// A round picture with a white mark drawn as strokes: "?" or "i". Strokes, not a glyph of a
// font, so that drawing the tool bar loads no bold face of its own.
enum class Mark { Question, Information };

void Circle(QPainter& p, const QColor& c, Mark mark) {
    p.setPen(Outline(c.darker(150)));
    QRadialGradient g(QPointF(12, 10), 18);
    g.setColorAt(0, c.lighter(140));
    g.setColorAt(1, c);
    p.setBrush(g);
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setBrush(Qt::white);
    QPen stroke(Qt::white, 3.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (mark == Mark::Question) {
        QPainterPath hook;
        hook.moveTo(11.6, 12.2);
        hook.cubicTo(11.6, 6.4, 20.6, 6.4, 20.6, 11.6);
        hook.cubicTo(20.6, 15.4, 16, 15.2, 16, 19.4);
        p.setPen(stroke);
        p.setBrush(Qt::NoBrush);
        p.drawPath(hook);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 24.2), 2.1, 2.1);
    } else {
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(16, 8.6), 2.2, 2.2);
        p.drawRoundedRect(QRectF(14.2, 12.6, 3.6, 12.6), 1.2, 1.2);
    }
}
}  // namespace

namespace {
using Painting = void (*)(QPainter&);

// The tool pictures by their tool bar position; kStatistics is the picture of 信息统计.
constexpr int kStatistics = 15;

void Statistics(QPainter& p) {
    p.setPen(Outline(QColor(60, 60, 60), 2));
    p.drawLine(QPointF(4, 28), QPointF(29, 28));
    p.drawLine(QPointF(4, 3), QPointF(4, 28));
    const QColor colors[3] = {QColor(31, 95, 191), QColor(224, 96, 32), QColor(48, 154, 64)};
    const double heights[3] = {12, 22, 16};
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colors[i]);
        p.drawRect(QRectF(7 + i * 7.5, 27 - heights[i], 6, heights[i]));
    }
}

Painting ToolPainting(int id) {
    switch (id) {
        case 1:
            return User;
        case 2:
            return Disk;
        case 3:
            return Exit;
        case 5:
            return Manage;
        case 7:
            return Table;
        case 8:
            return Sort;
        case 9:
            return Query;
        case 11:
            return Codes;
        case 13:
            return [](QPainter& p) { Circle(p, QColor(40, 130, 60), Mark::Question); };
        case 14:
            return [](QPainter& p) { Circle(p, QColor(30, 90, 180), Mark::Information); };
        case kStatistics:
            return Statistics;
        default:
            return nullptr;
    }
}

// The emblem: a golden disc, three orbits around a nucleus (DrawEmblem).
//
// The disc is a circle of radius 14.5 around (16, 16) filled with a radial gradient from (12, 11)
// and outlined 1.2 wide, in units of a 32nd of the picture. It is computed pixel by pixel: QPainter
// hands a fill of this many antialiased spans to a pool of threads, two threads started at every
// launch for a fill of a few microseconds, and torn down again when the program ends.
void DrawEmblemDisc(QImage& image) {
    const double unit = image.width() / 32.0;
    const double cx = 16 * unit, cy = 16 * unit, radius = 14.5 * unit, halfPen = 0.6 * unit;
    const double gx = 12 * unit, gy = 11 * unit, reach = 20 * unit;
    const QRgb inner = qRgb(255, 230, 120), outer = qRgb(210, 120, 20), pen = qRgb(120, 50, 10);
    const auto mix = [](int a, int b, double t) { return a + (b - a) * t; };
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const double dy = y + 0.5 - cy;
        for (int x = 0; x < image.width(); ++x) {
            const double dx = x + 0.5 - cx;
            const double d = std::sqrt(dx * dx + dy * dy);
            // Coverage of the filled circle and of the outline's band, by the distance from the
            // centre of each pixel to their edges.
            const double fill = std::clamp(radius + 0.5 - d, 0.0, 1.0);
            const double band = std::clamp(halfPen + 0.5 - std::abs(d - radius), 0.0, 1.0);
            if (fill == 0 && band == 0) {
                line[x] = 0;
                continue;
            }
            const double t = std::min(1.0, std::hypot(x + 0.5 - gx, y + 0.5 - gy) / reach);
            // The fill, then the outline over it (premultiplied).
            const double r = band * qRed(pen) + (1 - band) * fill * mix(qRed(inner), qRed(outer), t);
            const double g = band * qGreen(pen) + (1 - band) * fill * mix(qGreen(inner), qGreen(outer), t);
            const double b = band * qBlue(pen) + (1 - band) * fill * mix(qBlue(inner), qBlue(outer), t);
            const double a = band + (1 - band) * fill;
            line[x] = qRgba(int(r + 0.5), int(g + 0.5), int(b + 0.5), int(a * 255 + 0.5));
        }
    }
}

constexpr QRgb kOrbitColor = qRgb(160, 20, 20);

void PaintEmblemNucleus(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kOrbitColor));
    p.drawEllipse(QPointF(16, 16), 2.6, 2.6);
}

constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128};

// The tool pictures drawn ahead (DrawAhead), by tool bar position, at toolSide pixels; none
// before. (The emblem drawn ahead lies in Emblem's cache.)
struct ToolPicturesAhead {
    int toolSide = 0;
    QHash<int, QPixmap> pictures;
};
ToolPicturesAhead& Ahead() {
    static ToolPicturesAhead ahead;
    return ahead;
}

QPixmap ToolPixmap(int id, int side) {
    const ToolPicturesAhead& ahead = Ahead();
    if (ahead.toolSide == side && ahead.pictures.contains(id)) return ahead.pictures.value(id);
    return QPixmap::fromImage(Draw(side, ToolPainting(id)));
}

QIcon ToolIcon(int id) {
    if (!ToolPainting(id)) return QIcon();
    return QIcon(new DrawnIconEngine([id](int side) { return ToolPixmap(id, side); },
                                     {QSize(16, 16), QSize(24, 24), QSize(32, 32)}));
}
}  // namespace

void DrawAhead(int toolSide) {
    ToolPicturesAhead& ahead = Ahead();
    if (ahead.toolSide) return;
    for (int size : kIconSizes) Emblem(size);
    for (int id = 1; id <= kStatistics; ++id)
        if (const Painting paint = ToolPainting(id)) ahead.pictures.insert(id, QPixmap::fromImage(Draw(toolSide, paint)));
    ahead.toolSide = toolSide;
}

QIcon ToolPicture(int position) { return position == kStatistics ? QIcon() : ToolIcon(position); }

QIcon StatisticsPicture() { return ToolIcon(kStatistics); }

QIcon ToolbarOverflowPicture(Qt::Orientation toolbar) {
    const bool down = toolbar == Qt::Vertical;
    const auto draw = [down](int side) {
        return QPixmap::fromImage(Draw(side, [down](QPainter& p) {
            if (down) {
                // The same arrows turned a quarter clockwise: x becomes y.
                p.translate(32, 0);
                p.rotate(90);
            }
            p.setPen(QPen(QColor(64, 64, 64), 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            for (double x : {8.0, 17.0}) {
                const QPointF arrow[3] = {{x, 9}, {x + 7, 16}, {x, 23}};
                p.drawPolyline(arrow, 3);
            }
        }));
    };
    return QIcon(new DrawnIconEngine(draw, {QSize(16, 16), QSize(32, 32)}));
}

namespace {
// Blends into an opaque image an antialiased band along an ellipse: centre, semi-axes a and b,
// turned by `degrees` clockwise, `band` pixels wide, in `color` at `opacity`. QPainter draws such
// a band as strands or as a wide pen at up to ten times the cost, and the main window draws its
// background whenever it paints it; here each row visits only the pixels the band may reach.
//
// With u, v a pixel's place in the ellipse's own axes and g = (u/a)^2 + (v/b)^2, the curve is
// g = 1 and a pixel lies about (g - 1) / |grad g| pixels from it: exact enough within a few pixels
// of a curve that bends far more gently than the band is wide.
//
// The ellipse is placed in a picture that lies at `origin` in the image, and only the pixels within
// `clip` (image coordinates) are blended. Each pixel's blend depends on its place in the picture
// alone, so a picture blended in parts is the same as blended whole.
void BlendOrbit(QImage& image, QPoint origin, const QRect& clip, QPointF centre, double a, double b,
                double degrees, double band, QRgb color, double opacity) {
    const double t = qDegreesToRadians(degrees), c = std::cos(t), s = std::sin(t);
    const double ia2 = 1 / (a * a), ib2 = 1 / (b * b);
    // Along a row at height dy from the centre, g(dx) = P dx^2 + Q dx + R.
    const double P = c * c * ia2 + s * s * ib2, crossTerm = 2 * c * s * (ia2 - ib2),
                 rowTerm = s * s * ia2 + c * c * ib2;
    const double half = band / 2;
    // How far g strays from 1 within the band (and a margin): |grad g| is at most about 2 / min(a, b).
    const double reach = (half + 1.5) * 2 / std::min(a, b);
    // The rows and columns to blend, in the picture's own coordinates.
    const QRect area = clip.intersected(image.rect()).translated(-origin);
    // The pixels of row `line` from x = from to x = to (from the centre), none up to `last` again.
    auto blend = [&](QRgb* line, double dy, double from, double to, int last) {
        const int x0 = std::max({last + 1, area.left(), int(std::floor(centre.x() + from - 0.5))});
        const int x1 = std::min(area.right(), int(std::ceil(centre.x() + to)));
        for (int x = x0; x <= x1; ++x) {
            const double dx = x + 0.5 - centre.x();
            const double u = dx * c + dy * s, v = dy * c - dx * s;
            const double gu = u * ia2, gv = v * ib2;
            const double distance = (u * gu + v * gv - 1) / (2 * std::sqrt(gu * gu + gv * gv));
            const double coverage = std::clamp(half + 0.5 - std::abs(distance), 0.0, 1.0);
            const int k = int(opacity * coverage * 256 + 0.5);
            if (k == 0) continue;
            const QRgb was = line[x];
            line[x] = qRgb(qRed(was) + (((qRed(color) - qRed(was)) * k) >> 8),
                           qGreen(was) + (((qGreen(color) - qGreen(was)) * k) >> 8),
                           qBlue(was) + (((qBlue(color) - qBlue(was)) * k) >> 8));
        }
        return std::max(last, x1);
    };
    auto roots = [&](double Q, double constant, double* lo, double* hi) {
        const double disc = Q * Q - 4 * P * constant;
        if (disc <= 0) return false;
        *lo = (-Q - std::sqrt(disc)) / (2 * P);
        *hi = (-Q + std::sqrt(disc)) / (2 * P);
        return true;
    };
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const double dy = y + 0.5 - centre.y();
        const double Q = crossTerm * dy, R = rowTerm * dy * dy;
        // The row meets the band where 1 - reach <= g <= 1 + reach: one span, or two around the hole.
        double from = 0, to = 0, holeFrom = 0, holeTo = 0;
        if (!roots(Q, R - 1 - reach, &from, &to)) continue;
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y + origin.y())) + origin.x();
        const int none = area.left() - 1;
        if (roots(Q, R - 1 + reach, &holeFrom, &holeTo))
            blend(line, dy, holeTo, to, blend(line, dy, from, holeFrom, none));
        else
            blend(line, dy, from, to, none);
    }
}

// The orbits lie on the disc, which is opaque, and are blended as the background's are: QPainter
// strokes them at about four times the cost of all the rest of the emblem, blending costs a
// quarter of its stroking.
QImage DrawEmblem(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    DrawEmblemDisc(image);
    const double unit = size / 32.0;
    for (int i = 0; i < 3; ++i)
        BlendOrbit(image, {}, image.rect(), {16 * unit, 16 * unit}, 11.5 * unit, 4.5 * unit, i * 60.0,
                   1.3 * unit, kOrbitColor, 1.0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(unit, unit);
    PaintEmblemNucleus(p);
    return image;
}

// The emblem size a smaller one is smoothed down from: the smallest icon size at least twice as
// large (16 from 32, 32 from 64, 48 from 128), the smaller the cheaper, else the largest; 0 for
// the largest size and beyond, which are drawn.
int SmoothedFrom(int size) {
    constexpr int largest = kIconSizes[std::size(kIconSizes) - 1];
    for (int s : kIconSizes)
        if (s >= 2 * size || (s > size && s == largest)) return s;
    return 0;
}

}  // namespace

void DrawBackground(QImage& image, const QRect& area, const QRect& clip) {
    const QRect part = clip & area & image.rect();
    if (part.isEmpty()) return;
    // The motif keeps its proportions at any size: its strokes widen with the picture from their
    // width at the design size of 799 pixels.
    const double w = area.width(), h = area.height();
    const double f = w / 799.0;
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(10, 40, 110));
    sky.setColorAt(0.6, QColor(30, 90, 170));
    sky.setColorAt(1, QColor(15, 50, 100));
    // The sky changes from row to row only: QPainter paints it down one column, and each row is
    // filled with its colour, at a third of the cost of painting every pixel.
    QImage column(1, area.height(), QImage::Format_RGB32);
    QPainter(&column).fillRect(column.rect(), sky);
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::fill_n(reinterpret_cast<QRgb*>(image.scanLine(y)) + part.left(), part.width(),
                    reinterpret_cast<const QRgb*>(column.constScanLine(y - area.top()))[0]);
    {
        QPainter p(&image);
        p.setClipRect(part);
        p.translate(area.topLeft());
        p.setRenderHint(QPainter::Antialiasing);
        // Faint orbits and a grid of points: a quiet scientific motif behind the labels. Only the
        // points that reach into the part are drawn (with a pixel's margin for their soft edges).
        const double dot = std::max(1.0, f);
        const QRectF reach = QRectF(part.translated(-area.topLeft())).adjusted(-1, -1, 1, 1);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 28));
        for (int i = 0; i < 14; ++i) {
            const double y = h * (i + 0.5) / 14;
            for (int j = 0; j < 20; ++j) {
                const QRectF point(w * (j + 0.5) / 20 - dot / 2, y - dot / 2, dot, dot);
                if (point.intersects(reach)) p.drawRect(point);
            }
        }
    }
    // Three orbits, each a soft band two pixels wide at the design size.
    const double band = std::max(1.0, 2 * f);
    for (int i = 0; i < 3; ++i)
        BlendOrbit(image, area.topLeft(), part, {w * 0.5, h * 0.47}, w * 0.42, h * 0.16, i * 60.0, band,
                   qRgb(160, 210, 255), 0.18);
}

QImage BackgroundImage(const QSize& size, qreal devicePixelRatio) {
    // Drawn at the size it is shown at, so that it stays sharp on a wide screen and nothing has to
    // stretch several million pixels.
    const QSize pixels = (size.isValid() && !size.isEmpty() ? size : QSize(1, 1)) * devicePixelRatio;
    QImage image(pixels, QImage::Format_RGB32);
    DrawBackground(image, image.rect(), image.rect());
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap Background(const QSize& size, qreal devicePixelRatio) {
    return QPixmap::fromImage(BackgroundImage(size, devicePixelRatio));
}

QPixmap Emblem(int size) {
    // The same emblem is asked for several times at start (the application's icon, the main
    // window's own icon, the picture at its lower right): drawn once per size. The cache is Qt's,
    // so it goes with the application.
    // Sizes below the icon's largest are smoothed down from a larger one (SmoothedFrom): that costs
    // a fraction of drawing them again and looks the same.
    const QString key = QStringLiteral("Pictures::Emblem/%1").arg(size);
    QPixmap pm;
    if (!QPixmapCache::find(key, &pm)) {
        const int from = SmoothedFrom(size);
        pm = from ? QPixmap::fromImage(Emblem(from).toImage().scaled(size, size, Qt::IgnoreAspectRatio,
                                                                     Qt::SmoothTransformation))
                  : QPixmap::fromImage(DrawEmblem(size));
        QPixmapCache::insert(key, pm);
    }
    return pm;
}

QIcon AppIcon() {
    // Drawn when a window first asks for it, at the usual icon sizes.
    QList<QSize> sizes;
    for (int s : kIconSizes) sizes << QSize(s, s);
    return QIcon(new DrawnIconEngine(Emblem, sizes));
}
}  // namespace Pictures
