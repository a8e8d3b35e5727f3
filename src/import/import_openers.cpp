/*
 * Registers an opener that shows the single import window, sets the location text to its menu path
 * and brings the window to the front.
 */
#include "import_openers.h"

#include "appcontext.h"
#include "importwindow.h"
#include "openers.h"

namespace Import {

void RegisterOpeners(AppContext& ctx) {
    Openers::Register(QString::fromLatin1(OpenerName), [&ctx](int) {
        ImportWindow* w = ImportWindow::Instance(ctx);
        Location::Set(ctx.appTitle() + QStringLiteral("\\系统维护\\数据导入"));
        w->show();
        w->raise();
        w->activateWindow();
    });
}

}  // namespace Import
