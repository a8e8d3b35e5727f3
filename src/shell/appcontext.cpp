/*
 * Holds what the program shares while it runs: the data folder, one database handle, the names
 * with the title built from them, the last query's clause, and two maps of hooks. checkDatabase
 * puts the schema check's handle into db_, and readUserInfo reads the names through that same
 * handle when its path matches databasePath(). Guards and listeners take their ids from one
 * counter, so removeHook can erase an id from both maps. Each hook is dropped when its owner emits
 * destroyed, through connections held by hookWatcher_.
 */
#include "appcontext.h"

#include "catalog.h"
#include "engine.h"
#include "schema.h"

#include <QObject>

const QString AppContext::ProductName = QStringLiteral("Quelvar");
const QString AppContext::DefaultUnitName = QStringLiteral("Ostrevin");
const QString AppContext::DefaultUserName = QStringLiteral("科技办");

AppContext::AppContext() : hookWatcher_(std::make_unique<QObject>()) {}
// Deleting the watcher first takes every destroyed connection with it, so an owner that outlives
// the context never calls removeHook on it.
AppContext::~AppContext() { hookWatcher_.reset(); }

QString AppContext::dataDir() const { return dataDir_; }
void AppContext::setDataDir(const QString& dir) { dataDir_ = dir; }
QString AppContext::databasePath() const { return Schema::DatabasePath(dataDir_); }

std::shared_ptr<Database> AppContext::db() const { return db_; }
void AppContext::setDb(std::shared_ptr<Database> db) { db_ = std::move(db); }
void AppContext::closeDb() { db_.reset(); }

std::optional<EngineError> AppContext::checkDatabase(const std::function<void(qint64, qint64)>& progress) {
    std::optional<EngineError> error;
    // db_ takes whatever the check hands back, which replaces the previous handle even when an
    // error is reported.
    db_ = Schema::CheckDatabase(dataDir_, &error, progress);
    return error;
}

QString AppContext::unitName() const { return unitName_; }
QString AppContext::userName() const { return userName_; }
void AppContext::setUserInfo(const QString& unit, const QString& user) {
    unitName_ = unit;
    userName_ = user;
    // The unit name goes straight before the product name, with no separator between them.
    appTitle_ = unit + ProductName;
}
QString AppContext::appTitle() const { return appTitle_; }

void AppContext::readUserInfo() {
    const auto [unit, user] = ReadUserInfo(db_, databasePath());
    setUserInfo(unit, user);
}

std::pair<QString, QString> AppContext::ReadUserInfo(std::shared_ptr<Database>& db, const QString& path) {
    QString unit = DefaultUnitName;
    QString user = DefaultUserName;
    try {
        // The connection the register's check has just opened serves; another is opened only where
        // there is none for this register.
        if (!db || db->path() != path) db = Database::OpenDatabase(path);
        const std::unique_ptr<Recordset> rs = db->OpenRecordset(Catalog::UserTable);
        // Only the first row counts. A null unit name leaves both names at their defaults, even
        // when the row has a user name.
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
            const QVariant unitValue = rs->Fields(Catalog::UnitNameColumn).Value();
            if (!unitValue.isNull()) {
                unit = unitValue.toString();
                const QVariant userValue = rs->Fields(Catalog::UserNameColumn).Value();
                if (!userValue.isNull()) user = userValue.toString();
            }
        }
    } catch (const EngineError&) {
        // A missing or unreadable database leaves the defaults.
    }
    return {unit, user};
}

QString AppContext::queryWhere() const { return queryWhere_; }
void AppContext::setQueryWhere(const QString& clause) { queryWhere_ = clause; }

int AppContext::watch(QObject* owner, int id) {
    // With hookWatcher_ as the connection's context, the lambda never runs once the watcher is
    // gone. A null owner leaves the hook in place until removeHook is called.
    if (owner) QObject::connect(owner, &QObject::destroyed, hookWatcher_.get(), [this, id] { removeHook(id); });
    return id;
}

int AppContext::addReplaceGuard(QObject* owner, std::function<QString()> guard) {
    const int id = nextHook_++;
    guards_[id] = std::move(guard);
    return watch(owner, id);
}

int AppContext::addRegisterChangedListener(QObject* owner, std::function<void()> listener) {
    const int id = nextHook_++;
    listeners_[id] = std::move(listener);
    return watch(owner, id);
}

void AppContext::removeHook(int id) {
    guards_.erase(id);
    listeners_.erase(id);
}

QString AppContext::replaceRefusal() const {
    const auto guards = guards_;  // a guard may remove hooks
    // The map runs in ascending id order, so the earliest-added guard that refuses gives the
    // reason.
    for (const auto& [id, guard] : guards)
        if (guard)
            if (QString reason = guard(); !reason.isEmpty()) return reason;
    return QString();
}

void AppContext::notifyRegisterChanged() {
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners)
        if (listener && listeners_.count(id)) listener();
}

// Hooks and the id counter are kept.
void AppContext::reset() {
    dataDir_.clear();
    db_.reset();
    unitName_.clear();
    userName_.clear();
    appTitle_.clear();
    queryWhere_.clear();
}
