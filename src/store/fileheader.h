// Sniffing a file's first bytes before SQLite opens it (internal to the store): files of other
// formats and damaged files get a specific engine error instead of SQLite's generic one.
#pragma once

#include <QString>

// Reads the header of the existing file at path. Throws 3051 when it cannot be read, 3343 when it
// is not an SQLite database (a file of the older desktop database engine gets its own message),
// 3049 when the file is shorter than the page count its header records (it has lost its end).
void CheckDatabaseFileHeader(const QString& path);
