// The pictures of the main window and its small windows, drawn at run time: the tool bar's images,
// the background picture, the emblem and the application icon.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QSize>

namespace Pictures {
// Tool bar image for a command, by the tool bar position of its button (1..14; separators have none).
QIcon ToolPicture(int position);
// Tool bar image of 信息统计 (a button beside 信息查询, outside the numbered positions).
QIcon StatisticsPicture();
// The double arrow of the button a tool bar shows for the buttons it has no room for, pointing
// along the tool bar: right for a horizontal one, down for a vertical one.
QIcon ToolbarOverflowPicture(Qt::Orientation toolbar);
// The main window's background picture, drawn for a place of the given size on a screen of the
// given pixel ratio. The image may be drawn on any thread.
QPixmap Background(const QSize& size, qreal devicePixelRatio = 1.0);
QImage BackgroundImage(const QSize& size, qreal devicePixelRatio = 1.0);
// Draws the pixels within `clip` of the background picture for a place of area's size into `image`
// (32 bits a pixel, opaque), the picture's top left corner at area's: the same pixels
// BackgroundImage(area.size()) has there.
void DrawBackground(QImage& image, const QRect& area, const QRect& clip);
// The emblem shown at the lower right of the main window and in the about box.
QPixmap Emblem(int size);
// The application's icon (the emblem at the usual icon sizes).
QIcon AppIcon();
// Draws now the pictures the main window shows first (the emblem at the icon sizes, the tool
// pictures at toolSide pixels), for the functions above to take instead of drawing them when
// asked: the main window draws them while its fonts are still loading.
void DrawAhead(int toolSide);
}  // namespace Pictures
