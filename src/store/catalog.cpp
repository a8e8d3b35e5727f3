/*
 * Builds the schema catalog from fixed definitions: five code tables and the record columns, each
 * made by the Text, Code and Date helpers with an editor, a design index and a query position. The
 * record columns sit in one function-local static list. Every lookup scans that list in stored
 * order, and the statement builders turn the same definitions into creation and alter texts
 * through each column's type word. ScopedRecordColumns swaps the list for another while it lives,
 * so every lookup and statement made meanwhile sees the replacement.
 */
#include "catalog.h"

namespace Catalog {

const QString RecordTable = QStringLiteral("科研成果");
const QString UserTable = QStringLiteral("用户信息");
const QString UnitNameColumn = QStringLiteral("单位名称");
const QString UserNameColumn = QStringLiteral("用户姓名");
const QString NameColumn = QStringLiteral("成果名称");
const QString PhotoColumn = QStringLiteral("成果照片");
const QString MemoColumn = QStringLiteral("成果简介");
const QString BonusColumn = QStringLiteral("奖金总额");
const QString CodeNumberColumn = QStringLiteral("编号");

namespace {

// Rows follow the enumerator order, because Code and the other lookups index this list by
// int(CodeTable). Only the AppraisalUnit table is 20 wide.
QList<CodeTableDef> MakeCodeTables() {
    return {
        {CodeTable::AchievementCategory, QStringLiteral("成果分类"), 10, QStringLiteral("成果分类")},
        {CodeTable::ProjectCategory, QStringLiteral("项目分类"), 10, QStringLiteral("项目分类")},
        {CodeTable::AppraisalUnit, QStringLiteral("鉴定单位"), 20, QStringLiteral("鉴定单位")},
        {CodeTable::AwardLevel, QStringLiteral("奖励等级"), 10, QStringLiteral("奖励等级")},
        {CodeTable::AwardDepartment, QStringLiteral("奖励部门"), 10, QStringLiteral("奖励部门")},
    };
}

// Every record column starts here as a one-line text box; Code and Date then override whatever
// differs.
ColumnDef Text(const char* name, int width, int designIndex, int queryOrder, const char* label) {
    ColumnDef c;
    c.name = QString::fromUtf8(name);
    c.type = FieldType::Text;
    c.width = width;
    c.editor = Editor::Line;
    c.designIndex = designIndex;
    c.queryOrder = queryOrder;
    c.label = QString::fromUtf8(label);
    return c;
}

// designIndex is int(t), so the Combo1 index equals the enumerator's position. For example,
// Code(AwardLevel, 6) gives designIndex 3, width 10, and the table's name as both name and label.
ColumnDef Code(CodeTable t, int queryOrder) {
    const CodeTableDef& d = MakeCodeTables()[int(t)];
    ColumnDef c = Text("", 10, int(t), queryOrder, "");
    c.name = d.name;
    c.label = d.name;
    c.editor = Editor::CodeList;
    c.codeList = t;
    return c;
}

ColumnDef Date(const char* name, int designIndex, int queryOrder, const char* label) {
    ColumnDef c = Text(name, 0, designIndex, queryOrder, label);
    c.type = FieldType::Date;
    c.editor = Editor::Date;
    return c;
}

// Stored order is the order of the creation statement. designIndex is the Text1(n) / Combo1(n)
// index of the record windows; queryOrder the place among the condition editor's items.
QList<ColumnDef> MakeRecordColumns() {
    ColumnDef bonus = Text("奖金总额", 0, 6, 9, "奖金总额");
    bonus.type = FieldType::Single;
    bonus.editor = Editor::Amount;
    ColumnDef people = Text("项目人员", 50, 4, 11, "主要项目人员");
    people.editor = Editor::People;
    // Widened from the default 10 to 20, the width of its code table's name column.
    ColumnDef unit = Code(CodeTable::AppraisalUnit, 4);
    unit.width = 20;
    ColumnDef memo = Text("成果简介", 0, -1, -1, "成果简介");
    memo.type = FieldType::Memo;
    memo.editor = Editor::Memo;
    ColumnDef photo = Text("成果照片", 0, -1, -1, "成果照片");
    photo.type = FieldType::Image;
    photo.editor = Editor::Photo;
    return {
        Text("成果名称", 30, 0, 1, "成果名称"),
        Code(CodeTable::ProjectCategory, 2),
        Code(CodeTable::AchievementCategory, 0),
        Code(CodeTable::AwardLevel, 6),
        Code(CodeTable::AwardDepartment, 8),
        Date("获奖时间", 5, 3, "获奖时间"),
        Date("起始时间", 1, 5, "项目起始时间"),
        Date("终止时间", 2, 7, "项目终止时间"),
        bonus,
        Date("鉴定时间", 3, 10, "鉴定时间"),
        unit,
        people,
        memo,
        photo,
    };
}

// Mutable so that ScopedRecordColumns can assign over it; built on the first call.
QList<ColumnDef>& Columns() {
    static QList<ColumnDef> columns = MakeRecordColumns();
    return columns;
}

}  // namespace

const QList<CodeTableDef>& CodeTables() {
    static const QList<CodeTableDef> tables = MakeCodeTables();
    return tables;
}

const CodeTableDef& Code(CodeTable t) { return CodeTables()[int(t)]; }

const QList<CodeTable>& MenuOrder() {
    static const QList<CodeTable> order = {CodeTable::ProjectCategory, CodeTable::AchievementCategory,
                                           CodeTable::AwardLevel, CodeTable::AwardDepartment,
                                           CodeTable::AppraisalUnit};
    return order;
}

std::optional<CodeTable> CodeTableNamed(const QString& name) {
    for (const CodeTableDef& d : CodeTables())
        if (d.name == name) return d.id;
    return std::nullopt;
}

QStringList CodeTableNames() {
    QStringList names;
    for (const CodeTableDef& d : CodeTables()) names << d.name;
    return names;
}

QString ColumnDef::CreateTypeWord() const {
    switch (type) {
    case FieldType::Text: return QStringLiteral("TEXT(%1)").arg(width);
    case FieldType::Date: return QStringLiteral("DATE");
    case FieldType::Single: return QStringLiteral("Single");
    case FieldType::Memo: return QStringLiteral("Memo");
    case FieldType::Image: return QStringLiteral("Image");
    // Other has no type word, so an empty text results.
    case FieldType::Other: break;
    }
    return QString();
}

QString ColumnDef::UpgradeTypeWord() const {
    switch (type) {
    case FieldType::Text: return QStringLiteral("Text(%1)").arg(width);
    case FieldType::Single: return QStringLiteral("Single(8)");
    default: return CreateTypeWord();
    }
}

const QList<ColumnDef>& RecordColumns() { return Columns(); }

const ColumnDef* Column(const QString& name) {
    for (const ColumnDef& c : Columns())
        if (c.name == name) return &c;
    return nullptr;
}

QStringList RecordColumnNames() {
    QStringList names;
    for (const ColumnDef& c : Columns()) names << c.name;
    return names;
}

// The memo and the photo (queryOrder -1) are left out, and stable_sort keeps stored order for
// ties. With the columns here, the first items are the AchievementCategory column (0), 成果名称 (1)
// and the ProjectCategory column (2).
QList<const ColumnDef*> QueryItems() {
    QList<const ColumnDef*> items;
    for (const ColumnDef& c : Columns())
        if (c.queryOrder >= 0) items << &c;
    std::stable_sort(items.begin(), items.end(),
                     [](const ColumnDef* a, const ColumnDef* b) { return a->queryOrder < b->queryOrder; });
    return items;
}

// Text1 and Combo1 indices overlap, so the editor kind separates them. TextBoxColumn(2) is the
// 终止时间 date column, while the AppraisalUnit column, also designIndex 2, is found only by
// CodeListColumn. The first match in stored order wins.
const ColumnDef* TextBoxColumn(int designIndex) {
    for (const ColumnDef& c : Columns())
        if (c.designIndex == designIndex && c.editor != Editor::CodeList && c.editor != Editor::Memo &&
            c.editor != Editor::Photo)
            return &c;
    return nullptr;
}

const ColumnDef* CodeListColumn(int designIndex) {
    for (const ColumnDef& c : Columns())
        if (c.designIndex == designIndex && c.editor == Editor::CodeList) return &c;
    return nullptr;
}

// Every designIndex -1 column built here is the memo or the photo, so this list is empty unless a
// ScopedRecordColumns list adds one.
QList<const ColumnDef*> AddedColumns() {
    QList<const ColumnDef*> added;
    for (const ColumnDef& c : Columns())
        if (c.designIndex < 0 && c.editor != Editor::Memo && c.editor != Editor::Photo) added << &c;
    return added;
}

// The statement's column order is the catalog's stored order.
QString CreateRecordTable() {
    QString sql = QStringLiteral("create table[%1](").arg(RecordTable);
    bool first = true;
    for (const ColumnDef& c : Columns()) {
        if (!first) sql += u',';
        first = false;
        sql += QStringLiteral("[%1]%2").arg(c.name, c.CreateTypeWord());
    }
    return sql + u')';
}

QString CreateCodeTable(CodeTable t) {
    const CodeTableDef& d = Code(t);
    // The first arg fills %2 and both uses of %1, because the table and its name column share a
    // name. The second arg fills the remaining %3 with the width, which is 20 for the
    // AppraisalUnit table.
    return QStringLiteral("create table[%1]([%2]TEXT(4),[%1]TEXT(%3))").arg(d.name, CodeNumberColumn).arg(d.width);
}

QString CreateUserTable() {
    return QStringLiteral("create table[%1]([%2]TEXT(20),[%3]TEXT(10))").arg(UserTable, UnitNameColumn, UserNameColumn);
}

QString AddRecordColumn(const ColumnDef& c) {
    return QStringLiteral("alter table %1 add column %2 %3").arg(RecordTable, c.name, c.UpgradeTypeWord());
}

QString AddCodeNumberColumn(CodeTable t) {
    return QStringLiteral("alter table %1 add column %2 TEXT(4)").arg(Code(t).name, CodeNumberColumn);
}

QString AddCodeNameColumn(CodeTable t) {
    return QStringLiteral("alter table %1 add column %1 Text(10)").arg(Code(t).name);
}

QString AddUnitNameColumn() {
    return QStringLiteral("alter table %1 add column %2 TEXT(20)").arg(UserTable, UnitNameColumn);
}

QString AddUserNameColumn() {
    return QStringLiteral("alter table %1 add column %2 Text(10)").arg(UserTable, UserNameColumn);
}

// Pointers taken from the lookups while this object lives point into the replacement list and must
// not be kept past its destruction.
ScopedRecordColumns::ScopedRecordColumns(QList<ColumnDef> columns) : saved_(Columns()) {
    Columns() = std::move(columns);
}

// Restores the list saved at construction, so nested scopes must end in reverse order of creation.
ScopedRecordColumns::~ScopedRecordColumns() { Columns() = std::move(saved_); }

}  // namespace Catalog
