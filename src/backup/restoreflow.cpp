/*
 * Guards a restore on both sides: before it, every top-level window's data controls are searched
 * for an open recordset still in edit mode, then the context's replace guards are asked; after it,
 * the context rereads database and users, bound controls refresh, and listeners hear last.
 */
#include "restoreflow.h"

#include "appcontext.h"
#include "datacontrol.h"
#include "engine.h"

#include <QApplication>
#include <QWidget>


namespace Backup {
QString RefusalBeforeRestore(const AppContext& ctx) {
    // The first window found with a pending edit decides the message; guards run only when none is
    // found.
    for (QWidget* w : QApplication::topLevelWidgets())
        for (DataControl* dc : w->findChildren<DataControl*>())
            if (dc->recordset() && dc->recordset()->IsOpen() && dc->recordset()->EditMode())
                return QStringLiteral("“%1”窗口中有尚未确认的修改，请先确认或取消修改，再还原数据。")
                    .arg(w->windowTitle());
    if (const QString reason = ctx.replaceRefusal(); !reason.isEmpty())
        return QStringLiteral("没有还原数据：") + reason;
    return QString();
}

void ReopenAfterRestore(AppContext& ctx) {
    ctx.checkDatabase();
    ctx.readUserInfo();
    for (QWidget* w : QApplication::topLevelWidgets())
        for (DataControl* dc : w->findChildren<DataControl*>()) {
            if (dc->DatabaseName().isEmpty() || !dc->recordset()) continue;
            // Only an EngineError is swallowed, so one failing control leaves the rest refreshed.
            try {
                dc->Refresh();
            } catch (const EngineError&) {
                // The window shows its own error at its next use of the data.
            }
        }
    ctx.notifyRegisterChanged();
}
}  // namespace Backup
