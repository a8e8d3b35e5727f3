#include "query_openers.h"

#include "openers.h"
#include "querywindow.h"

namespace Query {
void RegisterOpeners(AppContext& ctx) {
    // 信息查询: shows the window without blocking the main window; an open window comes to the front.
    Openers::Register(QString::fromLatin1(Openers::Query), [&ctx](int) { QueryWindow::Open(ctx); });
}
}  // namespace Query
