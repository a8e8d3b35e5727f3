// The figures of 信息统计: achievements counted and their bonuses added up, grouped by one or two
// items, computed by one SQL GROUP BY over the record table (never touching the photo column).
//
// Empty values (Null, '' or blanks only) form their own group, named "（未填）"; nothing is dropped.
// A year range keeps the records whose chosen date lies in those years (records without that date
// are outside any range). A query clause (the query window's WHERE clause, in the dialect) is
// translated with its literals bound as parameters; a clause the dialect refuses throws EngineError.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

class Database;

namespace Statistics {

// What the records are grouped by.
enum class Item {
    AwardYear,            // 获奖年份: the year of 获奖时间
    AppraisalYear,        // 鉴定年份: the year of 鉴定时间
    AwardLevel,           // 奖励等级
    AwardDepartment,      // 奖励部门
    ProjectCategory,      // 项目分类
    AchievementCategory,  // 成果分类
    AppraisalUnit,        // 鉴定单位
};

// The items in the order the window and the command line offer them.
const QList<Item>& Items();
// "获奖年份", "鉴定年份", "奖励等级", …
QString ItemName(Item item);
// The item of that name (surrounding blanks ignored), if any.
std::optional<Item> ItemNamed(const QString& name);
// The names of all items, in Items() order.
QStringList ItemNames();
// The record column an item reads (获奖时间 for 获奖年份, …).
QString ItemColumn(Item item);
bool IsYearItem(Item item);

// The group name of empty values.
extern const QString EmptyValue;  // "（未填）"

// What the figures show.
enum class Measure { Count, BonusTotal, BonusAverage };
QString MeasureName(Measure m);  // "数量", "奖金总额", "平均奖金"

struct Request {
    QList<Item> by;               // one or two items (two different ones)
    std::optional<int> fromYear;  // the year range, inclusive; either end may be open
    std::optional<int> toYear;
    Item yearOf = Item::AwardYear;  // the date the year range applies to (a year item)
    QString where;                  // a condition in the dialect ("" for all records)
};

// One cell of the figures: a group's (or a total's) count and bonuses.
struct Cell {
    qint64 count = 0;      // records
    double bonus = 0;      // bonus total (records without a bonus add nothing)
    qint64 withBonus = 0;  // records that have a bonus
    // The bonus total divided by the records that have a bonus; empty when none has.
    std::optional<double> average() const;
    double value(Measure m) const;  // the average is 0 when there is none
    void add(const Cell& o);
};

struct Table {
    QList<Item> by;
    // Values of the first item (rows) and of the second (columns; one unnamed column for a list).
    // Ordered: years ascending; code items in their code table's order, then other values by
    // text; "（未填）" last.
    QStringList rows;
    QStringList cols;
    // cells[r][c]; a pair without records has count 0.
    std::vector<std::vector<Cell>> cells;
    std::vector<Cell> rowTotals;  // per row
    std::vector<Cell> colTotals;  // per column
    Cell total;
    bool isCross() const { return by.size() == 2; }
    bool isEmpty() const { return total.count == 0; }
    // One line per group that has records: its value(s) and cell, in table order.
    struct Group {
        QStringList keys;
        Cell cell;
    };
    QList<Group> groups() const;
};

// Checks a request (1 or 2 items, not the same one twice, a year item for the range, from <= to).
// Returns the message for a request that cannot run, "" when it can.
QString Check(const Request& request);

// Computes the figures. Throws EngineError for a clause the dialect refuses (3075 syntax, 3265
// unknown field, 3464 type mismatch), for a request Check refuses (3075) and for read failures.
Table Compute(Database& db, const Request& request);

// The statistics' covering index on the record table: every column but the summary and the photo,
// so that a grouping (whatever its items, range or clause) reads the index, a few megabytes, instead
// of the table, about one page per record when records carry photos. Compute makes it when the file
// has none (once: building it reads the table); on a read-only or busy file, or inside another
// window's open transaction, nothing is made and the figures come from the table, the same only
// slower.
extern const QString IndexName;  // "科研成果_统计"
void EnsureIndex(Database& db);
bool HasIndex(Database& db);

// The SQL statement Compute runs (for tests and the benchmark): its text and parameters.
struct Statement {
    QString sql;
    QVariantList params;
};
Statement BuildStatement(Database& db, const Request& request);

}  // namespace Statistics
