#include "query_openers.h"

#include "frmquery.h"
#include "openers.h"

namespace Query {
void RegisterOpeners(AppContext& ctx) {
    (void)ctx;
    // 信息查询: shows the window without blocking the main window; an open window comes to the front.
    Openers::Register(QString::fromLatin1(Openers::Query), [](int) { FrmQuery::Open(); });
}
}  // namespace Query
