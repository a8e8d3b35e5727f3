// The backup module: the 数据备份与还原 window, the backup and restore commands of the command line,
// and the automatic copies.
#pragma once

class AppContext;

namespace Backup {
// Registers the opener of 数据备份 (Openers::Backup); registered after the shell's, it replaces the
// notice with the window.
void RegisterOpeners(AppContext& ctx);
// Registers `backup FILE` and `restore FILE` with the command line.
void RegisterCommands();
// Starts the automatic copy of the register in a background thread (once per run; the thread is
// stopped and joined when the application object goes away).
void StartAutomaticCopies(AppContext& ctx);
}  // namespace Backup
