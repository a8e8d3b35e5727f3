// Registers to back up and restore in the backup tests: records with photos, code tables and user
// rows, and a dump of a whole file that two files equal only when every row and byte is the same.
#pragma once

#include <QByteArray>
#include <QString>

namespace BackupFixture {
// Fills dataDir/VURN.MDB (created when missing) with n records (every third with a photo of about
// photoBytes), code rows in every code table and a second user row; tag makes the contents differ.
void Fill(const QString& dataDir, int n, const QString& tag, int photoBytes = 4000);
// Every table (by name) and every row in rowid order, with each value's type and bytes.
QByteArray Dump(const QString& dbPath);
// The file's bytes' SHA-1 (or "" when missing).
QByteArray FileHash(const QString& path);
// Runs one SQL statement on a file with a connection of its own; false when it failed.
bool Exec(const QString& dbPath, const QString& sql);
}  // namespace BackupFixture
