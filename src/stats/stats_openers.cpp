#include "stats_openers.h"

#include "openers.h"
#include "statisticswindow.h"

namespace Stats {

void RegisterOpeners(AppContext& ctx) {
    Openers::Register(QString::fromLatin1(Openers::Stats), [&ctx](int) {
        const bool loaded = StatisticsWindow::IsLoaded();
        StatisticsWindow* w = StatisticsWindow::Instance(ctx);
        if (loaded) w->refresh();  // the records may have changed while it was hidden
        w->show();
        w->raise();
        w->activateWindow();
    });
}

}  // namespace Stats
