/*
 * Holds the program-wide state the windows share, and the procedures that fill it. CheckDatabase
 * and ReadUserInfo both replace SharedDb with a database opened on DataDir, so DataDir must be set
 * before either runs. Reset returns every variable to its empty or zero value. ReadUserInfo builds
 * AppTitle from the names it reads, or from the defaults.
 */
#include "modvurn.h"

#include "catalog.h"
#include "engine.h"
#include "platform.h"
#include "schema.h"

#include <QLineEdit>

namespace ModVurn {
QString DataDir;
std::shared_ptr<Database> SharedDb;
std::unique_ptr<Recordset> SharedRs;
QStringList CodeTableNames;
QStringList FieldNames;
QString UnitName;
QString UserName;
QString AppTitle;
QString QueryWhere;
int ConditionCount = 0;
int CodedItemChosen = 0;
int GoToRecordNumber = 0;
QString GoToSearchText;
int GoToConfirmed = 0;
QPointer<QLineEdit> DateTargetBox;

const QString ProductName = QStringLiteral("Quelvar");
const QString DefaultUnitName = QStringLiteral("Ostrevin");
const QString DefaultUserName = QStringLiteral("科技办");

void Reset() {
    DataDir.clear();
    // SharedRs is dropped before SharedDb, the same order CheckDatabase keeps.
    SharedRs.reset();
    SharedDb.reset();
    CodeTableNames.clear();
    FieldNames.clear();
    UnitName.clear();
    UserName.clear();
    AppTitle.clear();
    QueryWhere.clear();
    ConditionCount = 0;
    CodedItemChosen = 0;
    GoToRecordNumber = 0;
    GoToSearchText.clear();
    GoToConfirmed = 0;
    DateTargetBox = nullptr;
}

QString DatabasePath() { return Schema::DatabasePath(DataDir); }

std::optional<EngineError> CheckDatabase() {
    // The shared recordset is closed before SharedDb is replaced. The error stays empty unless the
    // schema check reports one.
    SharedRs.reset();
    std::optional<EngineError> error;
    SharedDb = Schema::CheckDatabase(DataDir, &error);
    return error;
}

bool IsLockedError(const std::optional<EngineError>& e) { return e && e->number() == EngineErr::Locked; }

void SetStartupLists() {
    CodeTableNames = Catalog::CodeTableNames();
    FieldNames = {QStringLiteral("成果名称"), QStringLiteral("获奖时间"), QStringLiteral("起始时间"),
                  QStringLiteral("终止时间"), QStringLiteral("奖金总额"), QStringLiteral("鉴定时间"),
                  QStringLiteral("项目人员")};
}

void CheckNumericKey(int& keyAscii) {
    // Codes 0 to 32 (control keys and the blank) pass. For example, 'a' (97) shows the message and
    // keyAscii becomes 0.
    if (keyAscii <= 32) return;
    if (keyAscii >= '0' && keyAscii <= '9') return;
    MsgBox(QStringLiteral("只能输入数字，其它字符无效！"), MsgIcon::Critical, QStringLiteral("数据输入错误"));
    keyAscii = 0;
}

void ReadUserInfo() {
    UnitName = DefaultUnitName;
    UserName = DefaultUserName;
    try {
        SharedDb = Database::OpenDatabase(DatabasePath());
        // A recordset of its own: the shared one may be in use by the window that asked.
        const std::unique_ptr<Recordset> rs = SharedDb->OpenRecordset(QStringLiteral("用户信息"));
        if (rs->RecordCount() > 0) {
            rs->MoveFirst();
            const QVariant unit = rs->Fields(QStringLiteral("单位名称")).Value();
            // The user name is read only when the unit name is set; a null unit name keeps both
            // defaults.
            if (!unit.isNull()) {
                UnitName = unit.toString();
                const QVariant user = rs->Fields(QStringLiteral("用户姓名")).Value();
                if (!user.isNull()) UserName = user.toString();
            }
        }
    } catch (const EngineError&) {
        // A missing or unreadable database leaves the defaults.
    }
    // This runs even after a failure. With the defaults it gives "Ostrevin" + "Quelvar" =
    // "OstrevinQuelvar".
    AppTitle = UnitName + ProductName;
}

}  // namespace ModVurn
