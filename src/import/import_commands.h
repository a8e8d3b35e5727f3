// The command line's import: quelvar [--data-dir DIR] import 文件 [--sheet 工作表] [--dry-run].
#pragma once

namespace Import {
// Registers the "import" command with the command line.
void RegisterCommands();
}  // namespace Import
