/*
 * Builds and runs grouped statistics over the record table. A Request names one or two items,
 * which are columns, plus an optional condition and year range. BuildStatement checks the request
 * and produces one parameterised SELECT grouped by the item keys. Compute keeps a covering index
 * up to date through EnsureIndex, runs the statement through sqlite directly, and gathers each
 * group's record count, bonus total and number of bonus values. It then orders the distinct keys
 * by code table and text, and lays them into a Table of cells with row, column and grand totals.
 * Failures surface as EngineError.
 */
#include "statistics.h"

#include "catalog.h"
#include "codelists.h"
#include "dialect.h"
#include "engine.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace Statistics {

// The label of the group whose key is null or blank; SortValues always places it last.
const QString EmptyValue = QStringLiteral("（未填）");
const QString IndexName = QStringLiteral("科研成果_统计");

namespace {

struct ItemDef {
    Item item;
    const char* name;
    const char* column;
};

// The order here is the order Items and ItemNames give. The two year items read their date
// columns.
const ItemDef kItems[] = {
    {Item::AwardYear, "获奖年份", "获奖时间"},       {Item::AppraisalYear, "鉴定年份", "鉴定时间"},
    {Item::AwardLevel, "奖励等级", "奖励等级"},      {Item::AwardDepartment, "奖励部门", "奖励部门"},
    {Item::ProjectCategory, "项目分类", "项目分类"}, {Item::AchievementCategory, "成果分类", "成果分类"},
    {Item::AppraisalUnit, "鉴定单位", "鉴定单位"},
};

const ItemDef& Def(Item item) {
    for (const ItemDef& d : kItems)
        if (d.item == item) return d;
    // An item not in the table falls back to the first entry, the award year.
    return kItems[0];
}

// The engine's text for the number, with any detail appended in full-width parentheses.
[[noreturn]] void Refuse(int number, const QString& detail) {
    QString text = EngineErrorText(number);
    if (!detail.isEmpty()) text += QStringLiteral("（%1）").arg(detail);
    throw EngineError(number, text);
}

int SqliteErrorNumber(int rc) {
    // Extended result codes keep the primary code in the low byte, so for example
    // SQLITE_IOERR_READ maps to Io.
    switch (rc & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return EngineErr::Locked;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return EngineErr::Corrupt;
        case SQLITE_IOERR:
            return EngineErr::Io;
        case SQLITE_CANTOPEN:
            return EngineErr::CannotOpen;
        default:
            return EngineErr::Generic;
    }
}

// The group key of an item: the column's text (or the first four characters of a date), trimmed,
// with an empty text made Null so that Null, '' and blanks form one group.
QString KeyExpression(Item item) {
    const QString col = Dialect::QuoteName(ItemColumn(item));
    // For years, ' 2003-05-01' trims and cuts to '2003'. A blank value trims to '', and NULLIF
    // turns that into Null.
    if (IsYearItem(item)) return QStringLiteral("NULLIF(substr(trim(%1),1,4),'')").arg(col);
    return QStringLiteral("NULLIF(trim(%1),'')").arg(col);
}

// The position of each name in the item's code table; empty for the years or when the table
// cannot be read (the values are then ordered by their text alone).
QHash<QString, int> CodeOrder(Database& db, Item item) {
    QHash<QString, int> order;
    const std::optional<Catalog::CodeTable> table = Catalog::CodeTableNamed(ItemColumn(item));
    // Year items, and columns with no code table, return an empty map.
    if (IsYearItem(item) || !table) return order;
    try {
        const QStringList names = CodeLists::Load(db, *table);
        for (int i = 0; i < names.size(); ++i) {
            const QString n = names[i].trimmed();
            // Blank names are skipped, and a name listed twice keeps its first position.
            if (!n.isEmpty() && !order.contains(n)) order.insert(n, i);
        }
    } catch (const EngineError&) {
        // The order is a nicety: without the code table the values are ordered by their text.
    }
    return order;
}

// Orders an item's values: code-table order first, then by text, the empty group last.
void SortValues(QStringList& values, const QHash<QString, int>& order) {
    // Example: with order {A:1, B:0}, the values [C, A, EmptyValue, B] sort to [B, A, C,
    // EmptyValue]. Names missing from the code table get INT_MAX, so they follow every coded name,
    // ordered by text.
    std::stable_sort(values.begin(), values.end(), [&order](const QString& a, const QString& b) {
        const bool ea = a == EmptyValue, eb = b == EmptyValue;
        if (ea != eb) return eb;
        const int oa = order.value(a, INT_MAX), ob = order.value(b, INT_MAX);
        if (oa != ob) return oa < ob;
        return a < b;  // years: four digits, so text order is year order
    });
}

// The columns the index should hold: those of the file's record table that are neither the summary
// nor the photo, in stored order.
QStringList IndexColumns(Database& db) {
    QStringList cols;
    for (const FieldDef& f : db.TableFields(Catalog::RecordTable))
        if (f.type != FieldType::Memo && f.type != FieldType::Image) cols << f.name;
    return cols;
}

QStringList IndexedColumns(sqlite3* h) {
    QStringList cols;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql =
        QStringLiteral("PRAGMA index_info(%1)").arg(Dialect::QuoteName(IndexName)).toUtf8();
    if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            cols << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
    sqlite3_finalize(st);
    return cols;
}

}  // namespace

// True only when the index holds exactly the wanted columns in the same order. A record table with
// no indexable columns, or one that cannot be read, gives false.
bool HasIndex(Database& db) {
    try {
        const QStringList want = IndexColumns(db);
        return !want.isEmpty() && IndexedColumns(db.handle()) == want;
    } catch (const EngineError&) {
        return false;
    }
}

void EnsureIndex(Database& db) {
    sqlite3* h = db.handle();
    // BEGIN cannot nest inside an open transaction, and a read-only file cannot take an index, so
    // these cases skip the work.
    if (!h || db.IsReadOnly() || db.InTransaction()) return;
    QStringList want;
    try {
        want = IndexColumns(db);
    } catch (const EngineError&) {
        return;  // no record table: Compute reports it
    }
    const QStringList have = IndexedColumns(h);
    if (want.isEmpty() || have == want) return;
    QStringList quoted;
    for (const QString& c : want) quoted << Dialect::QuoteName(c);
    // One transaction: a column added to the table since the index was made gives a new index in
    // place of the old one, or neither changes. A failure (busy, read-only, full disk) leaves the
    // file as it was; the figures then come from the table, so it is not reported.
    QString sql = QStringLiteral("BEGIN; ");
    if (!have.isEmpty())
        sql += QStringLiteral("DROP INDEX IF EXISTS %1; ").arg(Dialect::QuoteName(IndexName));
    sql +=
        QStringLiteral("CREATE INDEX %1 ON %2(%3); COMMIT;")
            .arg(Dialect::QuoteName(IndexName), Dialect::QuoteName(Catalog::RecordTable), quoted.join(u','));
    // sqlite3_exec stops at the first failing statement. If BEGIN had succeeded, autocommit is off
    // and the rollback undoes the drop.
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK &&
        !sqlite3_get_autocommit(h))
        sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
}

const QList<Item>& Items() {
    // Built once, on first call.
    static const QList<Item> items = [] {
        QList<Item> l;
        for (const ItemDef& d : kItems) l << d.item;
        return l;
    }();
    return items;
}

QString ItemName(Item item) { return QString::fromUtf8(Def(item).name); }
QString ItemColumn(Item item) { return QString::fromUtf8(Def(item).column); }
bool IsYearItem(Item item) { return item == Item::AwardYear || item == Item::AppraisalYear; }

std::optional<Item> ItemNamed(const QString& name) {
    // Surrounding spaces are ignored; otherwise the name must match exactly.
    const QString n = name.trimmed();
    for (const ItemDef& d : kItems)
        if (n == QString::fromUtf8(d.name)) return d.item;
    return std::nullopt;
}

QStringList ItemNames() {
    QStringList names;
    for (const ItemDef& d : kItems) names << QString::fromUtf8(d.name);
    return names;
}

QString MeasureName(Measure m) {
    switch (m) {
        case Measure::Count:
            return QStringLiteral("数量");
        case Measure::BonusTotal:
            return QStringLiteral("奖金总额");
        case Measure::BonusAverage:
            return QStringLiteral("平均奖金");
    }
    return QString();
}

std::optional<double> Cell::average() const {
    // With no bonus values the average has no value, and value() then reports 0 for BonusAverage.
    if (withBonus <= 0) return std::nullopt;
    return bonus / double(withBonus);
}

double Cell::value(Measure m) const {
    switch (m) {
        case Measure::Count:
            return double(count);
        case Measure::BonusTotal:
            return bonus;
        case Measure::BonusAverage:
            return average().value_or(0.0);
    }
    return 0;
}

void Cell::add(const Cell& o) {
    count += o.count;
    bonus += o.bonus;
    withBonus += o.withBonus;
}

QList<Table::Group> Table::groups() const {
    QList<Group> out;
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < cols.size(); ++c) {
            const Cell& cell = cells[size_t(r)][size_t(c)];
            // Empty cells are left out. A single-item table gives one key per group, a cross table
            // gives two.
            if (cell.count == 0) continue;
            Group g;
            g.keys << rows[r];
            if (isCross()) g.keys << cols[c];
            g.cell = cell;
            out << g;
        }
    return out;
}

// An empty result means the request is valid; otherwise the result is the message to show.
QString Check(const Request& request) {
    if (request.by.isEmpty()) return QStringLiteral("请选择统计项目。");
    if (request.by.size() > 2) return QStringLiteral("最多按两个项目统计。");
    if (request.by.size() == 2 && request.by[0] == request.by[1])
        return QStringLiteral("两个统计项目不能相同。");
    // A year range is taken only from a year item's column, since yearOf's column is cut to its
    // first four characters.
    if ((request.fromYear || request.toYear) && !IsYearItem(request.yearOf))
        return QStringLiteral("年份范围只能按获奖年份或鉴定年份。");
    for (const std::optional<int>& y : {request.fromYear, request.toYear})
        if (y && (*y < 1 || *y > 9999)) return QStringLiteral("年份应在 1 到 9999 之间。");
    if (request.fromYear && request.toYear && *request.fromYear > *request.toYear)
        return QStringLiteral("起始年份不能晚于终止年份。");
    return QString();
}

Statement BuildStatement(Database& db, const Request& request) {
    const QString refused = Check(request);
    if (!refused.isEmpty()) Refuse(EngineErr::Syntax, refused);

    Statement st;
    QStringList conditions;
    if (!request.where.trimmed().isEmpty()) {
        // The clause becomes SQL only through the dialect's translator: names checked against the
        // table's columns, every literal a parameter.
        const Dialect::Translated tr =
            Dialect::TranslateCondition(request.where, db.TableFields(Catalog::RecordTable));
        conditions << QStringLiteral("(%1)").arg(tr.sql);
        // The translator's parameters come first, so year parameters are numbered after them. For
        // example, with two from the condition, fromYear becomes ?3 and toYear ?4.
        st.params = tr.params;
    }
    const QString yearCol =
        QStringLiteral("substr(trim(%1),1,4)").arg(Dialect::QuoteName(ItemColumn(request.yearOf)));
    auto yearParam = [&st](int year) {
        // Years are bound as four-digit text, with 5 becoming '0005'. This makes the text
        // comparison against the column's first four characters agree with numeric order.
        st.params << QString::asprintf("%04d", year);
        return QStringLiteral("?%1").arg(st.params.size());
    };
    if (request.fromYear) conditions << QStringLiteral("%1 >= %2").arg(yearCol, yearParam(*request.fromYear));
    if (request.toYear) conditions << QStringLiteral("%1 <= %2").arg(yearCol, yearParam(*request.toYear));

    QStringList keys;
    for (Item item : request.by) keys << KeyExpression(item);
    QStringList groupBy;
    // GROUP BY 1, 2 names the select list's key expressions by position.
    for (int i = 1; i <= keys.size(); ++i) groupBy << QString::number(i);
    const QString bonus = Dialect::QuoteName(Catalog::BonusColumn);
    // count(*) counts every record in the group. total gives 0.0 rather than Null when no record
    // has a bonus. count of the bonus column counts only the non-null bonuses, which are what the
    // average divides by.
    st.sql = QStringLiteral("SELECT %1, count(*), total(%2), count(%2) FROM %3")
                 .arg(keys.join(QStringLiteral(", ")), bonus, Dialect::QuoteName(Catalog::RecordTable));
    if (!conditions.isEmpty()) st.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    st.sql += QStringLiteral(" GROUP BY ") + groupBy.join(QStringLiteral(", "));
    return st;
}

Table Compute(Database& db, const Request& request) {
    const Statement st = BuildStatement(db, request);
    // A failure to build the index is ignored; the query then reads the table.
    EnsureIndex(db);
    sqlite3* h = db.handle();
    if (!h) Refuse(EngineErr::ObjectClosed, QString());

    sqlite3_stmt* stmt = nullptr;
    const QByteArray sql = st.sql.toUtf8();
    int rc = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &stmt, nullptr);
    struct Finalize {
        sqlite3_stmt* s;
        ~Finalize() { sqlite3_finalize(s); }
    } finalize{stmt};
    if (rc != SQLITE_OK) Refuse(SqliteErrorNumber(rc), QString::fromUtf8(sqlite3_errmsg(h)));
    for (int i = 0; i < st.params.size(); ++i) {
        const QVariant& v = st.params[i];
        if (!v.isValid() || v.isNull()) {
            sqlite3_bind_null(stmt, i + 1);
        } else if (v.metaType().id() == QMetaType::Double) {
            sqlite3_bind_double(stmt, i + 1, v.toDouble());
        } else if (v.metaType().id() == QMetaType::LongLong || v.metaType().id() == QMetaType::Int) {
            sqlite3_bind_int64(stmt, i + 1, v.toLongLong());
        } else {
            const QByteArray u = v.toString().toUtf8();
            // SQLITE_TRANSIENT makes sqlite copy the text, because u is destroyed at the end of
            // each iteration.
            sqlite3_bind_text64(stmt, i + 1, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
        }
    }

    const int n = int(request.by.size());
    struct Row {
        QString k0, k1;
        Cell cell;
    };
    std::vector<Row> rows;
    auto key = [stmt](int c) {
        // Null keys, which include blank text because of NULLIF, become EmptyValue.
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL) return EmptyValue;
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                 sqlite3_column_bytes(stmt, c));
    };
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        Row r;
        r.k0 = key(0);
        // The result columns are the n keys, then count at n, bonus total at n+1 and bonus count
        // at n+2.
        if (n == 2) r.k1 = key(1);
        r.cell.count = sqlite3_column_int64(stmt, n);
        r.cell.bonus = sqlite3_column_double(stmt, n + 1);
        r.cell.withBonus = sqlite3_column_int64(stmt, n + 2);
        rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) Refuse(SqliteErrorNumber(rc), QString::fromUtf8(sqlite3_errmsg(h)));

    Table t;
    t.by = request.by;
    QStringList rowValues, colValues;
    {
        // The distinct keys are collected in the order the rows arrive; SortValues then decides
        // the final order.
        QSet<QString> seen0, seen1;
        for (const Row& r : rows) {
            if (!seen0.contains(r.k0)) {
                seen0.insert(r.k0);
                rowValues << r.k0;
            }
            if (n == 2 && !seen1.contains(r.k1)) {
                seen1.insert(r.k1);
                colValues << r.k1;
            }
        }
    }
    SortValues(rowValues, CodeOrder(db, request.by[0]));
    if (n == 2)
        SortValues(colValues, CodeOrder(db, request.by[1]));
    else
        colValues << QString();
    t.rows = rowValues;
    t.cols = colValues;
    QHash<QString, int> rowAt, colAt;
    for (int i = 0; i < rowValues.size(); ++i) rowAt.insert(rowValues[i], i);
    for (int i = 0; i < colValues.size(); ++i) colAt.insert(colValues[i], i);
    // The grid is sized before filling, and every cell, row total and column total starts at zero.
    t.cells.assign(size_t(rowValues.size()), std::vector<Cell>(size_t(colValues.size())));
    t.rowTotals.assign(size_t(rowValues.size()), Cell());
    t.colTotals.assign(size_t(colValues.size()), Cell());
    for (const Row& r : rows) {
        // Every key has a position, since rowAt and colAt were built from the same rows. Each row
        // adds to its cell, its row total, its column total and the grand total.
        const int ri = rowAt.value(r.k0), ci = n == 2 ? colAt.value(r.k1) : 0;
        t.cells[size_t(ri)][size_t(ci)].add(r.cell);
        t.rowTotals[size_t(ri)].add(r.cell);
        t.colTotals[size_t(ci)].add(r.cell);
        t.total.add(r.cell);
    }
    return t;
}

}  // namespace Statistics
