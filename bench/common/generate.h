// Test data for the benchmarks: a data folder with the whole schema and many realistic records.
#pragma once

#include <QByteArray>
#include <QString>

// Creates (or completes) dataDir/VURN.MDB and appends n records of 科研成果 with Chinese names, codes,
// dates, amounts, people and summaries; a share photoShare (0..1) of them carries a picture of about
// photoBytes bytes (a real PNG). Fills each empty code table with a few names, so every code a
// record uses exists. Deterministic: the same arguments give the same rows.
void GenerateRecords(const QString& dataDir, int n, double photoShare, int photoBytes = 50 * 1024);

// A real PNG picture of about `bytes` bytes (noise, so it does not compress; padded to the size).
// Different variants give different pictures.
QByteArray MakePhoto(int bytes, int variant = 0);
