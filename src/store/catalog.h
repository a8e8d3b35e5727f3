// The schema catalog: one typed description of the tables this program keeps. The creation
// statements, the start-up upgrade, the record panels' bindings, the query items, the report
// labels and the test fixtures are all made from it, so adding a field is one edit here
// (a row in RecordColumns, see catalog.cpp).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "engine.h"  // FieldType

namespace Catalog {

// The five code tables that fill the drop-down lists. The enumerators are in list order, the
// order in which the record windows number their drop-down lists (Combo1(0..4)) and the condition
// editor offers them; the menu, the code-table window's tabs and the creation statements use
// MenuOrder().
enum class CodeTable {
    AchievementCategory,  // 成果分类
    ProjectCategory,      // 项目分类
    AppraisalUnit,        // 鉴定单位
    AwardLevel,           // 奖励等级
    AwardDepartment,      // 奖励部门
};

struct CodeTableDef {
    CodeTable id;
    QString name;     // table name, also the name of its text column and of the record column it fills
    int width;        // declared width of the name column (characters)
    QString title;    // shown as a tab caption and a menu item (the table's name)
};

// All five, in list order (index = int(CodeTable)).
const QList<CodeTableDef>& CodeTables();
const CodeTableDef& Code(CodeTable t);
// The menu / tab / creation order: 项目分类, 成果分类, 奖励等级, 奖励部门, 鉴定单位.
const QList<CodeTable>& MenuOrder();
// The code table of that name, if any.
std::optional<CodeTable> CodeTableNamed(const QString& name);
// The code tables' names in list order.
QStringList CodeTableNames();
// The first column of every code table.
extern const QString CodeNumberColumn;  // 编号

// How a record column is shown and edited in the record windows.
enum class Editor {
    Line,      // a one-line box
    Date,      // a one-line box that opens the date dialog when clicked
    Amount,    // a one-line box that takes a number
    People,    // the multi-person box
    CodeList,  // a drop-down list filled from a code table
    Memo,      // the rich-text summary box
    Photo,     // the picture frame
};

struct ColumnDef {
    QString name;                      // column name, exactly as stored
    FieldType type = FieldType::Text;  // kind of value
    int width = 0;                     // declared width of a text column, 0 otherwise
    Editor editor = Editor::Line;
    // Text1(n) / Combo1(n) index in the record windows' design; -1 for a column added later, which
    // the panels place after the designed controls.
    int designIndex = -1;
    std::optional<CodeTable> codeList;  // the list that fills it (Editor::CodeList)
    // Position among the condition editor's items (0-based), -1 when it is not offered.
    int queryOrder = -1;
    QString label;                      // caption beside it in the record windows and reports

    // "TEXT(30)", "DATE", "Single", "Memo", "Image": the type word of the creation statement.
    QString CreateTypeWord() const;
    // "Text(30)", "DATE", "Single(8)", "Memo", "Image": the type word of the upgrade statement.
    QString UpgradeTypeWord() const;
    bool IsDate() const { return type == FieldType::Date; }
};

extern const QString RecordTable;  // 科研成果
extern const QString UserTable;    // 用户信息
extern const QString UnitNameColumn;  // 单位名称
extern const QString UserNameColumn;  // 用户姓名
extern const QString NameColumn;   // 成果名称: the record's name (duplicate check, go-to search)
extern const QString PhotoColumn;  // 成果照片
extern const QString MemoColumn;   // 成果简介
extern const QString BonusColumn;  // 奖金总额

// The record table's columns in stored order.
const QList<ColumnDef>& RecordColumns();
// The column of that name, or null.
const ColumnDef* Column(const QString& name);
// The names of the record columns in stored order.
QStringList RecordColumnNames();
// The condition editor's items in its order.
QList<const ColumnDef*> QueryItems();
// The column shown in Text1(index) / Combo1(index) of the record windows; null when none.
const ColumnDef* TextBoxColumn(int designIndex);
const ColumnDef* CodeListColumn(int designIndex);
// Columns added after the design (designIndex -1, not the memo or photo), in stored order.
QList<const ColumnDef*> AddedColumns();

// Statement texts, in the dialect.
QString CreateRecordTable();  // create table[科研成果]([成果名称]TEXT(30),…)
QString CreateCodeTable(CodeTable t);
QString CreateUserTable();
QString AddRecordColumn(const ColumnDef& c);  // alter table 科研成果 add column 成果名称 Text(30)
// The start-up upgrade's statements for the small tables' columns. A code table's name column is
// added with the narrow width Text(10) whatever its creation width, as older programs did.
QString AddCodeNumberColumn(CodeTable t);  // alter table 项目分类 add column 编号 TEXT(4)
QString AddCodeNameColumn(CodeTable t);    // alter table 项目分类 add column 项目分类 Text(10)
QString AddUnitNameColumn();               // alter table 用户信息 add column 单位名称 TEXT(20)
QString AddUserNameColumn();               // alter table 用户信息 add column 用户姓名 Text(10)

// Replaces the record columns while it lives (tests build a catalog with one more column).
class ScopedRecordColumns {
  public:
    explicit ScopedRecordColumns(QList<ColumnDef> columns);
    ~ScopedRecordColumns();
    ScopedRecordColumns(const ScopedRecordColumns&) = delete;
    ScopedRecordColumns& operator=(const ScopedRecordColumns&) = delete;

  private:
    QList<ColumnDef> saved_;
};

}  // namespace Catalog
