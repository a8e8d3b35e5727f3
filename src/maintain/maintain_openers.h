// Registers the maintenance module's window openers (信息维护).
#pragma once

class AppContext;

namespace Maintain {
// Registers the openers of this module's windows; the windows are opened with ctx.
void RegisterOpeners(AppContext& ctx);
}
