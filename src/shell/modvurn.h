// Shared state of the whole program and the shared procedures. Windows read and write it directly;
// tests call Reset() between cases.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "engine.h"

class Database;
class Recordset;
class QLineEdit;
class QWidget;

namespace ModVurn {
extern QString DataDir;                      // data folder, no trailing separator
extern std::shared_ptr<Database> SharedDb;   // the database most recently opened or created
extern std::unique_ptr<Recordset> SharedRs;  // the table recordset procedures take turns to use
extern QStringList CodeTableNames;  // 成果分类, 项目分类, 鉴定单位, 奖励等级, 奖励部门
extern QStringList FieldNames;  // 成果名称, 获奖时间, 起始时间, 终止时间, 奖金总额, 鉴定时间, 项目人员
extern QString UnitName;
extern QString UserName;
extern QString AppTitle;
extern QString QueryWhere;
extern int ConditionCount;
extern int CodedItemChosen;   // 0 or -1
extern int GoToRecordNumber;  // 32-bit: tables may hold more than 32767 records
extern QString GoToSearchText;
extern int GoToConfirmed;  // -1 after OK, 0 after cancel
extern QPointer<QLineEdit> DateTargetBox;

// The product name that follows the unit name in AppTitle.
extern const QString ProductName;      // "Quelvar"
extern const QString DefaultUnitName;  // "Ostrevin"
extern const QString DefaultUserName;  // "科技办"

// Back to the state before start-up (tests).
void Reset();

// DataDir joined with VURN.MDB.
QString DatabasePath();

// Runs the schema check on DataDir/VURN.MDB and leaves SharedDb open on it (null if it cannot be
// opened) and SharedRs closed. Reports nothing; returns the error when the file exists but could not
// be opened or read (a window that must open the file anyway reports a lock from here instead of
// waiting out the busy timeout once more).
std::optional<EngineError> CheckDatabase();
// True for the error of a file that another program holds locked.
bool IsLockedError(const std::optional<EngineError>& e);

// Fills CodeTableNames (the code tables in the catalog's order) and FieldNames, the item names the
// query windows read. Run by the start-up.
void SetStartupLists();

// Key-press filter for boxes that take a number. Codes up to 32 pass; any other non-digit shows
// "只能输入数字，其它字符无效！" and becomes 0.
void CheckNumericKey(int& keyAscii);

// Reads the first 用户信息 row into UnitName/UserName (defaults when missing or unreadable) and
// sets AppTitle. Used by start-up.
void ReadUserInfo();

// Control layout scaling of a window (stores design geometry in each control's "tag" property).
void SaveControlLayout(QWidget* form);
void ScaleControlLayout(QWidget* form);
}  // namespace ModVurn
