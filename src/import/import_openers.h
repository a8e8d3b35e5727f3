// Registers the import window with the main window's openers.
#pragma once

class AppContext;

namespace Import {
// The opener's name: 数据导入 of the 系统维护 menu runs it.
inline const char* const OpenerName = "FrmImport";
// Registers the opener of the import window (not modal; opening it again brings it to the front).
void RegisterOpeners(AppContext& ctx);
}  // namespace Import
