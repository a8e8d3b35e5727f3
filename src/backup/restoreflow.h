// A restore as the running program does it: the windows' edits first, then the file work, then
// the context and every window reopened on the restored register.
#pragma once

#include "backup.h"

#include <QString>

class AppContext;

namespace Backup {
// Asks the guards and looks for a data control in edit mode; "" when the restore may go on,
// otherwise the reason to show.
QString RefusalBeforeRestore();
// After the file work: reopens the context's database and user names, refreshes every data control
// of the open windows and calls the listeners.
void ReopenAfterRestore(AppContext& ctx);
}  // namespace Backup
