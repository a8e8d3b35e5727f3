// The WHERE clause of a combined query: the condition editor's rows turned into the text that
// follows "SELECT * FROM 科研成果 WHERE ".
//
// Every condition is written as: logic word, one blank, [" Not "] field name, comparison, one
// trailing blank, so the clause starts with one blank and the next row's logic word follows after
// exactly one blank. Values are made safe before they go in: quotes are doubled, the pattern
// characters of Like (* ? # [) are bracketed so that they match themselves, numbers must read
// wholly as numbers and dates must be real dates.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// One row of the condition table: its four text columns as shown (logic, item, operator, value).
struct ConditionRow {
    QString logic;  // "AND 并且", "OR  或者" or empty (row 1)
    QString item;   // a field name of 科研成果
    QString op;     // one of the eight operator texts of the editor's list
    QString value;  // untrimmed
};

struct WhereClauseResult {
    enum Status {
        Ok,           // clause holds the text
        NoCondition,  // no rows: message "请给定查询条件！"
        BadValue,     // a value that is not a number / not a date: message names it
        Failure       // a row that cannot be turned into a condition (unknown field, operator, logic)
    };
    Status status = Ok;
    QString clause;
    QString message;  // the text to show for any status but Ok
};

namespace WhereClause {
// The SQL word of an operator or logic text: its first four characters, trimmed ("Not Like不包含"
// gives "Not", "OR  或者" gives "OR").
QString Word(const QString& listText);
// A text value as a quoted literal: '…' with every ' doubled.
QString QuoteText(const QString& value);
// A value as the body of a Like pattern that matches it literally: [ * ? # are written as one-
// character classes ([[], [*], [?], [#]) and every ' is doubled.
QString LiteralPattern(const QString& value);
// The date item test: the item names a record column of the catalog that holds dates.
bool IsDateItem(const QString& item);
// The number item test: the item names a record column of the catalog that holds numbers.
bool IsNumberItem(const QString& item);

// Turns the rows into the clause. fieldNames are the field names of 科研成果 as the table spells
// them; an item is looked up after trimming, without regard to letter case.
WhereClauseResult Build(const QList<ConditionRow>& rows, const QStringList& fieldNames);
// The same over the record columns of the catalog.
WhereClauseResult Build(const QList<ConditionRow>& rows);
}  // namespace WhereClause
