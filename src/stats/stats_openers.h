// The opener of 信息统计, for the main window's registry.
#pragma once

class AppContext;

namespace Stats {
// Registers the opener (Openers::Stats) with the context the window is opened with.
void RegisterOpeners(AppContext& ctx);
}  // namespace Stats
