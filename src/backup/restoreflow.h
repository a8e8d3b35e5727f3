// A restore as the running program does it: the windows' edits first, then the file work, then
// the context and every window reopened on the restored register.
#pragma once

#include "backup.h"

#include <QString>

class AppContext;

namespace Backup {
// Looks for a data control in edit mode and asks the context's guards; "" when the restore may go
// on, otherwise the reason to show.
QString RefusalBeforeRestore(const AppContext& ctx);
// After the file work: reopens the context's database and user names, refreshes every data control
// of the open windows and tells the context's listeners.
void ReopenAfterRestore(AppContext& ctx);
}  // namespace Backup
