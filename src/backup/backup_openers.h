// The backup module: the 数据备份与还原 window, the backup and restore commands of the command line,
// the automatic copies, and the hooks that let the other windows take part in a restore.
#pragma once

#include <functional>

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

// Windows take part in a restore through these. A guard is asked before anything changes: it
// returns false to refuse (after telling the user why, e.g. an edit not yet confirmed). A listener
// is called after the register was replaced and the context reopened, to show the restored data.
// Both return an id for RemoveHook. Data controls of every open window are refreshed in any case.
int AddRestoreGuard(std::function<bool()> guard);
int AddRestoredListener(std::function<void()> listener);
void RemoveHook(int id);
}  // namespace Backup
