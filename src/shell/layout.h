// Control layout scaling of a window: the design geometry of each control is kept in its "tag"
// property and applied again in proportion to the screen's width.
#pragma once

#include <QRect>

class QWidget;

namespace Layout {
// Stores every control's design geometry in its "tag" property.
void SaveControlLayout(QWidget* form);
// Places every control at its design geometry times screen width / 800.
void ScaleControlLayout(QWidget* form);
// A design geometry as ScaleControlLayout places it.
QRect Scaled(const QRectF& design);
}  // namespace Layout
