/*
 * Builds registers for the backup tests through the program's own store, then inspects files with
 * raw SQLite connections that bypass it. Fill writes records, code rows and a user row in one
 * transaction. Dump renders a file's schema and every row as bytes, so two dumps compare equal
 * only when the contents match. FileHash and Exec inspect or alter a file directly.
 */
#include "backupfixture.h"

#include "catalog.h"
#include "engine.h"
#include "schema.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace BackupFixture {

void Fill(const QString& dataDir, int n, const QString& tag, int photoBytes) {
    // CheckDatabase creates the file with its schema when it is missing, so Fill also works on an
    // empty folder.
    auto db = Schema::CheckDatabase(dataDir);
    db->BeginTrans();
    auto rs = db->OpenRecordset(Catalog::RecordTable);
    for (int i = 0; i < n; ++i) {
        rs->AddNew();
        // The name carries both the tag and the index, so names differ within one fill and between
        // fills with different tags.
        rs->Fields(Catalog::NameColumn).SetValue(QStringLiteral("%1成果%2").arg(tag).arg(i));
        // Example: for i = 25 the date is 2005-02-26 (2000 + 25 % 20, 1 + 25 % 12, 1 + 25 % 28).
        rs->Fields(QStringLiteral("获奖时间")).SetValue(QDate(2000 + i % 20, 1 + i % 12, 1 + i % 28));
        rs->Fields(Catalog::BonusColumn).SetValue(i * 1.5);
        rs->Fields(Catalog::MemoColumn).SetValue(QStringLiteral("简介 %1 %2").arg(tag).arg(i).repeated(5));
        // Only records 0, 3, 6 and so on get a photo; with n = 30, ten of the thirty do.
        if (i % 3 == 0) {
            QByteArray photo(photoBytes, '\0');
            // Each byte depends on its position, the record index and the tag's length.
            for (int b = 0; b < photo.size(); ++b) photo[b] = char((b * 131 + i * 7 + tag.size()) & 0xff);
            rs->Fields(Catalog::PhotoColumn).SetValue(photo);
        }
        rs->Update();
    }
    int k = 0;
    for (const Catalog::CodeTableDef& t : Catalog::CodeTables()) {
        auto cs = db->OpenRecordset(t.name);
        // The k-th code table gets 3 + k rows: three in the first, four in the second, and so on.
        for (int i = 0; i < 3 + k; ++i) {
            cs->AddNew();
            cs->Fields(0).SetValue(QString::number(i + 1));
            cs->Fields(1).SetValue(QStringLiteral("%1码%2").arg(tag).arg(i));
            cs->Update();
        }
        ++k;
    }
    auto us = db->OpenRecordset(Catalog::UserTable);
    us->AddNew();
    us->Fields(Catalog::UnitNameColumn).SetValue(tag + QStringLiteral("单位"));
    us->Fields(Catalog::UserNameColumn).SetValue(tag + QStringLiteral("用户"));
    us->Update();
    // Nothing reaches the file before this commit.
    db->CommitTrans();
}

QByteArray Dump(const QString& dbPath) {
    QByteArray out;
    sqlite3* h = nullptr;
    // On failure the function returns a marker text instead of a dump, so the result differs from
    // any real dump.
    if (sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(h);
        return "<cannot open>";
    }
    QList<QByteArray> tables;
    sqlite3_stmt* st = nullptr;
    // Lists every object outside SQLite's own, indexes included, by name; an object whose sql is
    // NULL gets nothing after its colon.
    sqlite3_prepare_v2(h, "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY name", -1, &st,
                       nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        out += "schema ";
        out += reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        out += ':';
        if (sqlite3_column_type(st, 1) != SQLITE_NULL) out += reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        out += '\n';
    }
    sqlite3_finalize(st);
    // Table names are collected before any table is read, and this statement is finished first.
    sqlite3_prepare_v2(h, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) tables << reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    for (const QByteArray& t : tables) {
        out += "table " + t + '\n';
        // The rowid is included so that rows must also agree on their ids.
        const QByteArray sql = "SELECT rowid, * FROM \"" + t + "\" ORDER BY rowid";
        sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // Each value is written as its type number and the hex of its bytes. An integer 5
                // gives "1:35|", while the text "5" gives "3:35|", so a change of type alone
                // changes the dump.
                const int type = sqlite3_column_type(st, c);
                out += QByteArray::number(type) + ':';
                if (type != SQLITE_NULL) {
                    const auto* p = static_cast<const char*>(sqlite3_column_blob(st, c));
                    out += QByteArray(p, sqlite3_column_bytes(st, c)).toHex();
                }
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

QByteArray FileHash(const QString& path) {
    QFile f(path);
    // An unreadable or missing file yields an empty hash.
    if (!f.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(&f);
    return h.result().toHex();
}

bool Exec(const QString& dbPath, const QString& sql) {
    sqlite3* h = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(dbPath).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    // sqlite3_exec runs every statement in the text, not only the first.
    ok = ok && sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // The handle is closed on both paths, because sqlite3_open_v2 returns a handle even when
    // opening fails.
    sqlite3_close(h);
    return ok;
}

}  // namespace BackupFixture
