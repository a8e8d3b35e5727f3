// The command line's import: quelvar [--data-dir DIR] import FILE [--sheet NAME] [--dry-run].
#pragma once

namespace Import {
// Registers the "import" command with the command line.
void RegisterCommands();
}  // namespace Import
