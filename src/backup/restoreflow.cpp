#include "restoreflow.h"

#include "appcontext.h"
#include "backup_openers.h"
#include "datacontrol.h"
#include "engine.h"

#include <QApplication>
#include <QWidget>

#include <map>

namespace Backup {
namespace {
struct Hooks {
    int next = 1;
    std::map<int, std::function<bool()>> guards;
    std::map<int, std::function<void()>> listeners;
};
Hooks& hooks() {
    static Hooks h;
    return h;
}
}  // namespace

int AddRestoreGuard(std::function<bool()> guard) {
    const int id = hooks().next++;
    hooks().guards[id] = std::move(guard);
    return id;
}
int AddRestoredListener(std::function<void()> listener) {
    const int id = hooks().next++;
    hooks().listeners[id] = std::move(listener);
    return id;
}
void RemoveHook(int id) {
    hooks().guards.erase(id);
    hooks().listeners.erase(id);
}

QString RefusalBeforeRestore() {
    for (QWidget* w : QApplication::topLevelWidgets())
        for (DataControl* dc : w->findChildren<DataControl*>())
            if (dc->recordset() && dc->recordset()->IsOpen() && dc->recordset()->EditMode())
                return QStringLiteral("“%1”窗口中有尚未确认的修改，请先确认或取消修改，再还原数据。")
                    .arg(w->windowTitle());
    const auto guards = hooks().guards;  // a guard may remove itself
    for (const auto& [id, guard] : guards)
        if (guard && !guard()) return QStringLiteral("有窗口中的修改尚未完成，没有还原数据。");
    return QString();
}

void ReopenAfterRestore(AppContext& ctx) {
    ctx.checkDatabase();
    ctx.readUserInfo();
    for (QWidget* w : QApplication::topLevelWidgets())
        for (DataControl* dc : w->findChildren<DataControl*>()) {
            if (dc->DatabaseName().isEmpty() || !dc->recordset()) continue;
            try {
                dc->Refresh();
            } catch (const EngineError&) {
                // The window shows its own error at its next use of the data.
            }
        }
    const auto listeners = hooks().listeners;
    for (const auto& [id, listener] : listeners)
        if (listener) listener();
}
}  // namespace Backup
