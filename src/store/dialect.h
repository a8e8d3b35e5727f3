// The Access-style SQL dialect the program writes, translated into SQLite SQL.
//
// Accepted statements (exactly one, no ';' outside quoted text):
//   CREATE TABLE <name> (<col> <type>, ...)        ALTER TABLE <name> ADD [COLUMN] <col> <type>
//   SELECT * FROM <table> [WHERE <condition>]        and a bare <condition> as FindFirst criteria.
// Names are bare (letters, digits, _) or bracketed [..]. Type words: TEXT[(n)], MEMO, DATE, SINGLE[(n)],
// IMAGE (and a few synonyms). Conditions: comparisons (= <> != > >= < <=) between fields and
// literals ('text' with '' doubled, numbers, #yyyy-mm-dd# dates, True, False, Null), [Not] Like
// '<pattern>', Is [Not] Null, Not, AND (binds tighter), OR, parentheses.
//
// The translated SQL is built only from the translator's own tokens: names are checked against the
// table's columns and quoted here; every literal is bound as a parameter.
#pragma once

#include "engine.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

struct sqlite3;

namespace Dialect {

// Access pattern matching: * any run, ? one character, # one digit, [abc] [!abc] [a-z] one character
// of (not of) the set, [*] a literal star. Latin letters match regardless of case. A '[' without a
// closing ']' stands for itself. Runs in O(text × pattern) at worst, without backtracking blow-up.
bool LikeMatch(const QString& text, const QString& pattern);

// A statement translated for SQLite: its text and the values for its parameters ?1, ?2, ...
struct Translated {
    QString sql;
    QVariantList params;  // QString, double, qint64 or a null QVariant
};

// A DDL statement of the dialect, parsed.
struct DdlStatement {
    enum Kind { CreateTable, AddColumn } kind = CreateTable;
    QString table;
    QList<FieldDef> columns;  // one column for AddColumn
};
DdlStatement ParseDdl(const QString& text);  // throws EngineError 3075
// SQLite text for a parsed DDL statement.
QString DdlSql(const DdlStatement& st);

// The declared SQLite column type for a column of the schema, and back.
//   Text(n) -> "TEXT(n)", Memo -> "MEMO TEXT", Date -> "DATE TEXT", Single -> "SINGLE REAL",
//   Image -> "IMAGE BLOB". Each keeps its kind and width readable and has the affinity of its kind.
QString DeclaredType(const FieldDef& f);
FieldDef FieldFromDeclared(const QString& name, const QString& declared);

// Splits a record source: a table name (bare or bracketed) or "SELECT * FROM <table> [WHERE ...]".
// Returns the table name and sets *where to the condition text (empty without WHERE).
QString ParseSource(const QString& source, QString* where);  // throws EngineError 3075

// Translates a condition over a table's fields into an SQLite expression with parameters.
Translated TranslateCondition(const QString& condition,
                              const QList<FieldDef>& fields);  // throws 3075/3265/3464

// The whole translation of a record source: "SELECT rowid FROM "<table>" [WHERE ...]", in no particular
// order (the caller sorts the ids into rowid order).
// fieldsOf returns the columns of a table (and throws 3078 for an unknown table).
Translated TranslateSource(const QString& source,
                           const std::function<QList<FieldDef>(const QString&)>& fieldsOf,
                           QString* table = nullptr);

// A name quoted for SQLite ("..." with " doubled).
QString QuoteName(const QString& name);

// A text as a quoted literal of the dialect: '…' with every ' doubled.
QString QuoteText(const QString& value);
// A text as the body of a Like pattern that matches it literally: [ * ? # are written as one-
// character classes ([[], [*], [?], [#]) and every ' is doubled (for use between '…').
QString LikeLiteral(const QString& value);

// Registers the functions the translated SQL uses (quelvar_like) on a connection.
void RegisterFunctions(sqlite3* db);

}  // namespace Dialect
