// The small commands of the main window: the help document, the backup notice and the system
// information tool of the about boxes.
#pragma once

#include <QString>
#include <QStringList>

class AppContext;
class QWidget;

namespace Shell {
// The help document for a program in appDir: appDir/Index/Index.htm (a build tree or a portable
// copy), else the installed copy in appDir/../share/quelvar/Index/Index.htm, else the first path.
QString HelpDocumentPath(const QString& appDir);
// Opens the help document at path with the desktop's browser. When nothing opens it, a message
// (exclamation icon, the given title) says where the document lies, or that it is missing.
void OpenHelpDocument(const QString& path, const QString& title, QWidget* parent = nullptr);
// Opens the program's help document (HelpDocumentPath of the program's folder), titled with the
// context's title when it cannot be opened.
void OpenHelp(const AppContext& ctx, QWidget* parent = nullptr);

// The text of the backup notice for a data folder.
QString BackupNoticeText(const QString& dataDir);
// Panel 1 names the notice while it is shown; the box has the information icon and the context's
// title as title, and names the context's data folder.
void ShowBackupNotice(const AppContext& ctx, QWidget* parent = nullptr);

// The system information tools looked for on the PATH, in order of preference.
QStringList SysInfoTools();
// Starts the first system information tool found; otherwise "此时系统信息不可用" (OK, no icon)
// titled with the caller's caption (the context's title without a caller).
void StartSysInfo(const AppContext& ctx, QWidget* caller);
}  // namespace Shell
