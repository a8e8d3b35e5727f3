// The pictures of the main window and its small windows, drawn at run time: the tool bar's images,
// the background picture, the emblem and the application icon.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace Pictures {
// Tool bar image for a command, by the tool bar position of its button (1..14; separators have none).
QIcon ToolPicture(int position);
// Tool bar image of 信息统计 (a button beside 信息查询, outside the numbered positions).
QIcon StatisticsPicture();
// The main window's background picture at the given size.
QPixmap Background(const QSize& size);
// The emblem shown at the lower right of the main window and in the about box.
QPixmap Emblem(int size);
// The application's icon (the emblem at the usual icon sizes).
QIcon AppIcon();
}  // namespace Pictures
