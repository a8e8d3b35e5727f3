/*
 * Helpers for the help and maintenance commands: locating and opening the help document, showing
 * the data backup notice, and starting an external system information tool, each reporting failure
 * in a MsgBox.
 */
#include "helpbackup.h"

#include "appcontext.h"
#include "openers.h"
#include "platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace Shell {

QString HelpDocumentPath(const QString& appDir) {
    const QDir dir(appDir);
    // The help is looked for beside the executable, then in a share directory one level up; if
    // neither exists the beside path is returned, so the message names it.
    const QString beside = QDir::cleanPath(dir.filePath(QStringLiteral("Index/Index.htm")));
    if (QFileInfo::exists(beside)) return beside;
    const QString installed =
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/quelvar/Index/Index.htm")));
    if (QFileInfo::exists(installed)) return installed;
    return beside;
}

void OpenHelpDocument(const QString& path, const QString& title, QWidget* parent) {
    if (platform().OpenDocument(path)) return;
    const QString shown = QDir::toNativeSeparators(path);
    // A failed open is told apart as a missing file or a file the platform could not open.
    if (!QFileInfo::exists(path)) {
        MsgBox(QStringLiteral("找不到帮助文档“") + shown + QStringLiteral("”。"), MsgIcon::Exclamation, title,
               parent);
        return;
    }
    MsgBox(QStringLiteral("无法用浏览器打开帮助文档。\r\n帮助文档位于：\r\n") + shown +
               QStringLiteral("\r\n可以用浏览器打开这个文件。"),
           MsgIcon::Exclamation, title, parent);
}

void OpenHelp(const AppContext& ctx, QWidget* parent) {
    OpenHelpDocument(HelpDocumentPath(QCoreApplication::applicationDirPath()), ctx.appTitle(), parent);
}

QString BackupNoticeText(const QString& dataDir) {
    return QStringLiteral("    系统数据存于") + QDir::toNativeSeparators(dataDir) +
           QStringLiteral(
               "目录下的VURN.MDB数据库中。其中含有  \r\n\r\n"
               "科研成果、项目分类、成果分类、奖励等级、奖励部门、鉴定单位等表。 \r\n\r\n"
               "请注意及时备份此数据库，也可单独导出其中的某一表。     \r\n");
}

void ShowBackupNotice(const AppContext& ctx, QWidget* parent) {
    // Location shows the maintenance sub-path only while the box is open, then goes back to the
    // title.
    Location::Set(ctx.appTitle() + QStringLiteral("\\系统维护\\数据备份与还原"));
    MsgBox(BackupNoticeText(ctx.dataDir()), MsgIcon::Information, ctx.appTitle(), parent);
    Location::Set(ctx.appTitle());
}

QStringList SysInfoTools() {
    return {QStringLiteral("hardinfo2"),
            QStringLiteral("hardinfo"),
            QStringLiteral("kinfocenter"),
            QStringLiteral("lshw-gtk"),
            QStringLiteral("gnome-system-monitor"),
            QStringLiteral("mate-system-monitor")};
}

void StartSysInfo(const AppContext& ctx, QWidget* caller) {
    // Tools are tried in list order and only the first one found is started.
    for (const QString& name : SysInfoTools()) {
        const QString path = platform().FindProgram(name);
        if (path.isEmpty()) continue;
        if (platform().StartProgram(path, {})) return;
        break;  // found but would not start: report as unavailable
    }
    // The caller's window title is used when a caller is given.
    MsgBox(QStringLiteral("此时系统信息不可用"), MsgIcon::None,
           caller ? caller->windowTitle() : ctx.appTitle(), caller);
}
}  // namespace Shell
