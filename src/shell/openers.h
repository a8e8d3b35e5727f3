// The registry of window openers: the main window runs its commands through it, so the shell does
// not depend on the modules that own the windows. app/main.cpp registers every opener.
#pragma once

#include <QString>
#include <functional>

namespace Openers {
// Names of the commands the main window runs.
inline const char* const User = "FrmUser";           // 用户信息
inline const char* const Backup = "Backup";          // 数据备份
inline const char* const Manage = "FrmManage";       // 信息维护
inline const char* const Display = "FrmTable";       // 信息显示
inline const char* const Sort = "FrmSort";           // 信息排序
inline const char* const Query = "FrmQuery";         // 信息查询
inline const char* const Stats = "FrmStats";         // 信息统计
inline const char* const Import = "FrmImport";       // 数据导入
inline const char* const Codes = "frmCode";          // 信息编码; argument: tab 1..5
inline const char* const Help = "Help";              // 在线帮助
inline const char* const AboutVurn = "frmAboutVURN"; // argument: 1 modal, 0 not modal
inline const char* const About = "frmAbout";         // the scrolling about box

using Opener = std::function<void(int arg)>;
void Register(const QString& name, Opener opener);
void Unregister(const QString& name);
bool Has(const QString& name);
// Runs the opener; returns false (and does nothing) when none is registered.
bool Run(const QString& name, int arg = 0);
void Clear();
}  // namespace Openers

// Panel 1 of the main window's status bar: where the user is. Works without a main window (tests
// read the last text written).
namespace Location {
void Set(const QString& text);
QString Text();
// Installs the function that shows the text on the main window's status bar.
void SetSink(std::function<void(const QString&)> sink);
}  // namespace Location
