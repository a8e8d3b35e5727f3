/*
 * Turns the condition editor's rows into the text of a WHERE clause. Build walks the rows in order
 * and stops at the first row whose logic word, field, operator or value it cannot use, returning
 * that status and message with an empty clause. A pattern operator quotes the value as a Like body
 * whatever the column. Otherwise the value is written as a date, a number or a quoted text
 * literal, chosen by the catalog's type of the matched column.
 */
#include "whereclause.h"

#include "catalog.h"
#include "convert.h"
#include "dialect.h"
#include "engine.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace WhereClause {

QString Word(const QString& listText) { return listText.left(4).trimmed(); }

QString QuoteText(const QString& value) { return Dialect::QuoteText(value); }

QString LiteralPattern(const QString& value) { return Dialect::LikeLiteral(value); }

bool IsDateItem(const QString& item) {
    const Catalog::ColumnDef* column = Catalog::Column(item.trimmed());
    return column && column->IsDate();
}

bool IsNumberItem(const QString& item) {
    const Catalog::ColumnDef* column = Catalog::Column(item.trimmed());
    return column && column->type == FieldType::Single;
}

namespace {

// A value that reads wholly as a finite number, written as the engine reads it: the typed text
// when it is already a plain decimal, otherwise its shortest plain decimal form ("1e3" -> 1000).
bool NumberLiteral(const QString& value, QString* literal) {
    // number accepts an optional sign, digits with an optional fraction or a bare ".5" fraction,
    // and an optional exponent. plain accepts only an optional minus and digits with a non-empty
    // fraction. So "12.5" is kept as typed, while "+5" and "5." are rewritten to "5".
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
    static const QRegularExpression plain(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    if (!number.match(value).hasMatch()) return false;
    bool ok = false;
    const double d = QLocale::c().toDouble(value, &ok);
    // Rejects values the engine could not read as a finite number, such as "1e999", even though
    // they pass the pattern.
    if (!ok || !std::isfinite(d)) return false;
    *literal =
        plain.match(value).hasMatch() ? value : QLocale::c().toString(d, 'f', QLocale::FloatingPointShortest);
    return true;
}

const QStringList& ComparisonOps() {
    static const QStringList ops = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral(">"),
                                    QStringLiteral(">="), QStringLiteral("<"),  QStringLiteral("<=")};
    return ops;
}

WhereClauseResult Fail(WhereClauseResult::Status status, const QString& message) {
    WhereClauseResult r;
    r.status = status;
    r.message = message;
    return r;
}

}  // namespace

WhereClauseResult Build(const QList<ConditionRow>& rows, const QStringList& fieldNames) {
    if (rows.isEmpty()) return Fail(WhereClauseResult::NoCondition, QStringLiteral("请给定查询条件！"));

    QString clause;
    for (int r = 0; r < rows.size(); ++r) {
        const ConditionRow& row = rows[r];

        // Row 1 never carries a logic word; every later row joins with AND or OR.
        QString logic;
        // The first row's logic text is ignored, so logic stays empty and that row's text starts
        // with a single blank.
        if (r > 0) {
            logic = Word(row.logic);
            if (logic != QLatin1String("AND") && logic != QLatin1String("OR"))
                return Fail(WhereClauseResult::Failure, EngineErrorText(EngineErr::Syntax));
        }

        const QString item = row.item.trimmed();
        QString name;
        // The clause uses the table's spelling of the name, not the typed one; the first
        // case-insensitive match wins.
        for (const QString& f : fieldNames) {
            if (f.compare(item, Qt::CaseInsensitive) == 0) {
                name = f;
                break;
            }
        }
        if (name.isEmpty()) return Fail(WhereClauseResult::Failure, EngineErrorText(EngineErr::NoSuchField));

        const QString op = Word(row.op);
        // Word turns "Not Like…" into "Not", so it is written as " Not name Like '*v*' ".
        const bool pattern = op == QLatin1String("Like") || op == QLatin1String("Not");
        if (!pattern && !ComparisonOps().contains(op))
            return Fail(WhereClauseResult::Failure, EngineErrorText(EngineErr::Syntax));

        const QString value = row.value.trimmed();
        QString comparison;
        if (pattern) {
            // Dates are matched by their yyyy-mm-dd text, so a date pattern is a plain pattern too.
            comparison = QStringLiteral(" Like  '*") + LiteralPattern(value) + QStringLiteral("*' ");
        } else if (IsDateItem(name)) {
            const std::optional<QDate> date = Convert::ParseDate(value);
            if (!date)
                return Fail(WhereClauseResult::BadValue,
                            QStringLiteral("查询信息“") + value +
                                QStringLiteral("”不是有效的日期，日期格式为：YYYY-MM-DD"));
            // For example, op ">=" and a valid date give " >=#" plus the FormatDate text plus "#
            // ".
            comparison =
                QLatin1Char(' ') + op + QLatin1Char('#') + Convert::FormatDate(*date) + QStringLiteral("# ");
        } else if (IsNumberItem(name)) {
            QString literal;
            if (!NumberLiteral(value, &literal))
                return Fail(WhereClauseResult::BadValue,
                            QStringLiteral("查询信息“") + value + QStringLiteral("”不是有效的数字！"));
            // No blank goes between operator and number: op ">=" with value "1e3" gives " >=1000
            // ".
            comparison = QLatin1Char(' ') + op + literal + QLatin1Char(' ');
        } else {
            comparison = QLatin1Char(' ') + op + QLatin1Char(' ') + QuoteText(value) + QLatin1Char(' ');
        }

        // With logic "OR  或者", op "=" and text value abc, this row adds "OR name = 'abc' ", so its
        // trailing blank separates it from the next row's logic word.
        clause += logic + QLatin1Char(' ');
        clause += op == QLatin1String("Not") ? QStringLiteral(" Not ") + name : name;
        clause += comparison;
    }

    WhereClauseResult result;
    result.clause = clause;
    return result;
}

// Checks items against the catalog's record columns rather than a list read from the table.
WhereClauseResult Build(const QList<ConditionRow>& rows) { return Build(rows, Catalog::RecordColumnNames()); }

}  // namespace WhereClause
