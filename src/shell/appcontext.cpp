#include "appcontext.h"

#include "catalog.h"
#include "engine.h"
#include "schema.h"

const QString AppContext::ProductName = QStringLiteral("Quelvar");
const QString AppContext::DefaultUnitName = QStringLiteral("Ostrevin");
const QString AppContext::DefaultUserName = QStringLiteral("科技办");

AppContext::AppContext() = default;
AppContext::~AppContext() = default;

QString AppContext::dataDir() const { return dataDir_; }
void AppContext::setDataDir(const QString& dir) { dataDir_ = dir; }
QString AppContext::databasePath() const { return Schema::DatabasePath(dataDir_); }

std::shared_ptr<Database> AppContext::db() const { return db_; }
void AppContext::setDb(std::shared_ptr<Database> db) { db_ = std::move(db); }
void AppContext::closeDb() { db_.reset(); }

std::optional<EngineError> AppContext::checkDatabase() {
    std::optional<EngineError> error;
    db_ = Schema::CheckDatabase(dataDir_, &error);
    return error;
}

QString AppContext::unitName() const { return unitName_; }
QString AppContext::userName() const { return userName_; }
void AppContext::setUserInfo(const QString& unit, const QString& user) {
    unitName_ = unit;
    userName_ = user;
    appTitle_ = unit + ProductName;
}
QString AppContext::appTitle() const { return appTitle_; }

void AppContext::readUserInfo() {
    QString unit = DefaultUnitName;
    QString user = DefaultUserName;
    try {
        db_ = Database::OpenDatabase(databasePath());
        const std::unique_ptr<Recordset> rs = db_->OpenRecordset(Catalog::UserTable);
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
    setUserInfo(unit, user);
}

QString AppContext::queryWhere() const { return queryWhere_; }
void AppContext::setQueryWhere(const QString& clause) { queryWhere_ = clause; }

void AppContext::reset() {
    dataDir_.clear();
    db_.reset();
    unitName_.clear();
    userName_.clear();
    appTitle_.clear();
    queryWhere_.clear();
}
