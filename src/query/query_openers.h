// Registers the query module's window openers (信息查询).
#pragma once

class AppContext;

namespace Query {
// Registers the openers of this module's windows; the windows are opened with ctx.
void RegisterOpeners(AppContext& ctx);
}
