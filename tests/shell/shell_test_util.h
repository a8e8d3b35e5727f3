// Small helpers shared by the shell's window tests.
#pragma once

#include "test_data.h"
#include "openers.h"

#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <sqlite3.h>

// Runs one SQL statement on a database file directly (to shape a fixture the store would refuse).
inline bool RunSql(const QString& dbPath, const QString& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open(dbPath.toUtf8().constData(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// Registers a recording fake for every command name: each call is noted as "name arg", together
// with the status-bar location while it ran.
struct OpenerRecorder {
    QStringList calls;
    QStringList locations;
    OpenerRecorder() {
        Openers::Clear();
        for (const char* name :
             {Openers::User, Openers::Backup, Openers::Manage, Openers::Display, Openers::Sort,
              Openers::Query, Openers::Stats, Openers::Import, Openers::Codes, Openers::Help, Openers::AboutVurn,
              Openers::About}) {
            const QString n = QString::fromLatin1(name);
            Openers::Register(n, [this, n](int arg) {
                calls << QStringLiteral("%1 %2").arg(n).arg(arg);
                locations << Location::Text();
            });
        }
    }
    ~OpenerRecorder() { Openers::Clear(); }
};
