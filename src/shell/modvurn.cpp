#include "modvurn.h"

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
    SharedRs.reset();
    std::optional<EngineError> error;
    SharedDb = Schema::CheckDatabase(DataDir, &error);
    return error;
}

bool IsLockedError(const std::optional<EngineError>& e) { return e && e->number() == EngineErr::Locked; }

void CheckNumericKey(int& keyAscii) {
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
        SharedRs = SharedDb->OpenRecordset(QStringLiteral("用户信息"));
        if (SharedRs->RecordCount() > 0) {
            SharedRs->MoveFirst();
            const QVariant unit = SharedRs->Fields(QStringLiteral("单位名称")).Value();
            if (!unit.isNull()) {
                UnitName = unit.toString();
                const QVariant user = SharedRs->Fields(QStringLiteral("用户姓名")).Value();
                if (!user.isNull()) UserName = user.toString();
            }
        }
    } catch (const EngineError&) {
        // A missing or unreadable database leaves the defaults.
    }
    SharedRs.reset();
    AppTitle = UnitName + ProductName;
}

}  // namespace ModVurn
