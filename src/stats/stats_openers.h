// The opener of 信息统计, for the main window's registry.
#pragma once

#include <QIcon>

class AppContext;

namespace Stats {
// The opener's name: Openers::Run("FrmStats") shows the statistics window.
inline const char* const Opener = "FrmStats";
// Registers the opener with the context the window is opened with.
void RegisterOpeners(AppContext& ctx);
// The tool bar picture of 信息统计 (16×16: three bars).
QIcon ToolIcon();
}  // namespace Stats
