/*
 * Prepares exactly one SQLite statement from text and binds Qt values to its parameters by their
 * type. A statement that prepares to nothing, or text with more after the first statement, is
 * refused with an engine error, so a caller cannot run only the first of several statements
 * without noticing.
 */
#include "statement.h"

#include <cctype>

void BindValue(sqlite3_stmt* st, int i, const QVariant& v) {
    // An invalid QVariant and a null one of any type both bind as SQL NULL.
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.metaType().id()) {
        case QMetaType::Double:
        case QMetaType::Float:
            sqlite3_bind_double(st, i, v.toDouble());
            return;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            // Bool binds as the integer 0 or 1 through toLongLong.
            sqlite3_bind_int64(st, i, v.toLongLong());
            return;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // An empty byte array binds as a zero-length BLOB, so the column's type stays BLOB.
            if (b.isEmpty())
                sqlite3_bind_zeroblob(st, i, 0);
            else
                sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            return;
        }
        default: {
            const QByteArray u = v.toString().toUtf8();
            sqlite3_bind_text64(st, i, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT,
                                SQLITE_UTF8);
            return;
        }
    }
}

Statement::Statement(sqlite3* db, const QString& sql) : db_(db) {
    const QByteArray u = sql.toUtf8();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, u.constData(), int(u.size()), &st_, &tail);
    if (rc != SQLITE_OK) ThrowSqliteError(db, rc);
    // SQLITE_OK with no statement means the text held only whitespace or comments.
    if (!st_) ThrowEngineError(EngineErr::Syntax, QStringLiteral("空语句"));
    // For "SELECT 1; SELECT 2" the tail is " SELECT 2", whose first non-space character is refused
    // here.
    for (; tail && *tail; ++tail)
        if (!isspace(static_cast<unsigned char>(*tail))) {
            // The destructor does not run for a throwing constructor.
            sqlite3_finalize(st_);
            st_ = nullptr;
            ThrowEngineError(EngineErr::Syntax, QStringLiteral("多条语句"));
        }
}
