// The application context: what the whole program shares while it runs (the data folder, the
// open database, the unit and user names with the title made from them, and the query in force).
// main() makes one and hands it to the main window and to every window opener; a window keeps a
// reference to the context it was opened with. Tests make their own (TestDataDir::ctx()).
#pragma once

#include <QString>
#include <memory>
#include <optional>

#include "engine.h"

class Database;

class AppContext {
  public:
    AppContext();
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    // The product name that follows the unit name in the title.
    static const QString ProductName;      // "Quelvar"
    static const QString DefaultUnitName;  // "Ostrevin"
    static const QString DefaultUserName;  // "科技办"

    // The data folder, without a trailing separator.
    QString dataDir() const;
    void setDataDir(const QString& dir);
    // The data folder joined with VURN.MDB.
    QString databasePath() const;

    // The database opened by the start-up check (null when it could not be opened).
    std::shared_ptr<Database> db() const;
    // A window that opened the file itself hands the handle over for the others to share.
    void setDb(std::shared_ptr<Database> db);
    // Lets go of the shared handle (a window that found the file locked drops it).
    void closeDb();
    // Runs the schema check on the database file and keeps it open in db(). Reports nothing;
    // returns the error when the file exists but could not be opened or read.
    std::optional<EngineError> checkDatabase();
    static bool isLockedError(const std::optional<EngineError>& e) {
        return e && e->number() == EngineErr::Locked;
    }

    QString unitName() const;
    QString userName() const;
    void setUserInfo(const QString& unit, const QString& user);  // also makes the title anew
    QString appTitle() const;  // unit name + product name
    // Reads the first 用户信息 row (defaults when missing or unreadable) and makes the title.
    void readUserInfo();

    // The WHERE clause of the query window's last query ("" when none is in force).
    QString queryWhere() const;
    void setQueryWhere(const QString& clause);

    // Back to the state before start-up.
    void reset();

  private:
    QString dataDir_;
    std::shared_ptr<Database> db_;
    QString unitName_;
    QString userName_;
    QString appTitle_;
    QString queryWhere_;
};
