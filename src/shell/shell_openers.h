// The shell's own commands for the main window: user information, backup notice, help, about boxes.
#pragma once

class AppContext;

namespace Shell {
// Registers the openers of this module's windows; the windows are opened with ctx.
void RegisterOpeners(AppContext& ctx);
}  // namespace Shell
