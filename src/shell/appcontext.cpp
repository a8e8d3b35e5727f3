#include "appcontext.h"

#include "modvurn.h"

// The values still live in the shared variables of the older code while its windows move over to
// the context; the context is the one way in for new code.

// Literals, not copies of ModVurn's constants: the order in which two files' statics are made is
// not fixed, and a copy could be taken before its source exists.
const QString AppContext::ProductName = QStringLiteral("Quelvar");
const QString AppContext::DefaultUnitName = QStringLiteral("Ostrevin");
const QString AppContext::DefaultUserName = QStringLiteral("科技办");

AppContext::AppContext() = default;
AppContext::~AppContext() = default;

QString AppContext::dataDir() const { return ModVurn::DataDir; }
void AppContext::setDataDir(const QString& dir) { ModVurn::DataDir = dir; }
QString AppContext::databasePath() const { return ModVurn::DatabasePath(); }
std::shared_ptr<Database> AppContext::db() const { return ModVurn::SharedDb; }
std::optional<EngineError> AppContext::checkDatabase() { return ModVurn::CheckDatabase(); }
QString AppContext::unitName() const { return ModVurn::UnitName; }
QString AppContext::userName() const { return ModVurn::UserName; }
void AppContext::setUserInfo(const QString& unit, const QString& user) {
    ModVurn::UnitName = unit;
    ModVurn::UserName = user;
    ModVurn::AppTitle = unit + ProductName;
}
QString AppContext::appTitle() const { return ModVurn::AppTitle; }
void AppContext::readUserInfo() { ModVurn::ReadUserInfo(); }
QString AppContext::queryWhere() const { return ModVurn::QueryWhere; }
void AppContext::setQueryWhere(const QString& clause) { ModVurn::QueryWhere = clause; }
void AppContext::reset() { ModVurn::Reset(); }
