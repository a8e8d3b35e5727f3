// Values between SQLite's columns and the engine's fields (internal to the store).
#pragma once

#include "engine.h"

#include <QString>
#include <QVariant>
#include <sqlite3.h>

// UTF-8 to QString, quicker than the general decoder for the mostly Chinese texts of the records
// (ASCII and three-byte sequences); anything else goes to QString::fromUtf8.
QString DecodeUtf8(const char* p, int n);
// Column c of the statement's current row as text.
QString ColumnText(sqlite3_stmt* st, int c);
// A stored value as the windows see it (pictures excluded: the caller handles them).
QVariant ReadColumnValue(const FieldDef& f, sqlite3_stmt* st, int c);
// The value a field's edit buffer holds (in stored form), as the windows see it.
QVariant BufferValueAsRead(const FieldDef& f, const QVariant& stored);
// Converts a value assigned to a field into the form it is stored in; throws 3421 / 3163.
QVariant ToStoredForm(const FieldDef& f, const QVariant& v);
