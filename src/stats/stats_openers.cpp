#include "stats_openers.h"

#include "openers.h"
#include "statisticswindow.h"

#include <QPainter>
#include <QPixmap>

namespace Stats {

void RegisterOpeners(AppContext& ctx) {
    Openers::Register(QString::fromLatin1(Opener), [&ctx](int) {
        const bool loaded = StatisticsWindow::IsLoaded();
        StatisticsWindow* w = StatisticsWindow::Instance(ctx);
        if (loaded) w->refresh();  // the records may have changed while it was hidden
        w->show();
        w->raise();
        w->activateWindow();
    });
}

QIcon ToolIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0x40, 0x40, 0x40));
    p.drawLine(1, 14, 14, 14);
    p.drawLine(1, 1, 1, 14);
    const QColor colors[3] = {QColor(0x1F, 0x5F, 0xBF), QColor(0xE0, 0x60, 0x20), QColor(0x30, 0x9A, 0x40)};
    const int heights[3] = {6, 11, 8};
    for (int i = 0; i < 3; ++i) p.fillRect(QRect(3 + i * 4, 14 - heights[i], 3, heights[i]), colors[i]);
    p.end();
    return QIcon(pm);
}

}  // namespace Stats
