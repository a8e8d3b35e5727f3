// The application context: what the whole program shares while it runs (the data folder, the
// open database, the unit and user names with the title made from them, and the query in force).
// main() makes one and hands it to the main window and to every window opener; a window keeps a
// reference to the context it was opened with. Tests make their own (TestDataDir::ctx()).
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "engine.h"

class Database;
class QObject;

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
    // returns the error when the file exists but could not be opened or read. progress, if given,
    // is told how far an index build of the check has come (done of about total).
    std::optional<EngineError> checkDatabase(const std::function<void(qint64, qint64)>& progress = {});
    static bool isLockedError(const std::optional<EngineError>& e) {
        return e && e->number() == EngineErr::Locked;
    }

    QString unitName() const;
    QString userName() const;
    void setUserInfo(const QString& unit, const QString& user);  // also makes the title anew
    QString appTitle() const;  // unit name + product name
    // Reads the first 用户信息 row (defaults when missing or unreadable) and makes the title.
    void readUserInfo();
    // The unit and user names of the first 用户信息 row of the register at path (the defaults when
    // missing or unreadable), read through db, which is opened anew when it is not that register's.
    static std::pair<QString, QString> ReadUserInfo(std::shared_ptr<Database>& db, const QString& path);

    // The WHERE clause of the query window's last query ("" when none is in force).
    QString queryWhere() const;
    void setQueryWhere(const QString& clause);

    // Open windows take part when the register changes under them (a restore replaces the file, an
    // import adds records). A guard is asked before a replacement: it returns "" to let it go on,
    // otherwise the reason it must not (an edit not yet finished). A listener is called after the
    // register was replaced or written and the context reopened, to show the data anew. Each hook
    // belongs to owner and goes away with it; the id also removes it earlier.
    int addReplaceGuard(QObject* owner, std::function<QString()> guard);
    int addRegisterChangedListener(QObject* owner, std::function<void()> listener);
    void removeHook(int id);
    // The first guard's reason, "" when every guard lets the replacement go on.
    QString replaceRefusal() const;
    // Calls every listener (a listener may remove hooks while they are called).
    void notifyRegisterChanged();

    // Back to the state before start-up.
    void reset();

  private:
    QString dataDir_;
    std::shared_ptr<Database> db_;
    QString unitName_;
    QString userName_;
    QString appTitle_;
    QString queryWhere_;
    int nextHook_ = 1;
    std::map<int, std::function<QString()>> guards_;
    std::map<int, std::function<void()>> listeners_;
    // Receives the owners' destroyed signals: it goes first when the context goes, taking the
    // connections with it.
    std::unique_ptr<QObject> hookWatcher_;
    int watch(QObject* owner, int id);
};
