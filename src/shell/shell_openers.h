// The shell's own commands for the main window: user information, backup notice, help, about boxes.
#pragma once

namespace Shell {
void RegisterOpeners();
}  // namespace Shell
