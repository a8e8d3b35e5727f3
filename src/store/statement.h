// The store's access to SQLite (internal): prepared statements, parameter binding, and SQLite's
// failures thrown as engine errors.
#pragma once

#include "engineerror.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <sqlite3.h>

// The engine error number for an SQLite result code (and its message, for the plain SQLITE_ERROR).
int EngineErrorForSqlite(int rc, const QString& message);
// Throws the engine error for an SQLite failure on a connection (db may be null).
[[noreturn]] void ThrowSqliteError(sqlite3* db, int rc);

// Binds one value to parameter i (1-based): Null, a number, a BLOB or text.
void BindValue(sqlite3_stmt* st, int i, const QVariant& v);

// One prepared statement; finalized on destruction. Accepts exactly one statement.
class Statement {
  public:
    Statement(sqlite3* db, const QString& sql);  // throws 3075 for none or several statements
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    void bind(const QVariantList& params) {
        for (int i = 0; i < params.size(); ++i) BindValue(st_, i + 1, params[i]);
    }
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        sqlite3_reset(st_);
        ThrowSqliteError(db_, rc);
    }
    void run() {
        while (step()) {
        }
        sqlite3_reset(st_);
    }
    sqlite3_stmt* get() const { return st_; }
    qint64 int64(int c) const { return sqlite3_column_int64(st_, c); }
    QString text(int c) const {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
        return QString::fromUtf8(p, sqlite3_column_bytes(st_, c));
    }

  private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
};
