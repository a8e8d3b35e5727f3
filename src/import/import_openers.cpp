#include "import_openers.h"

#include "importwindow.h"
#include "openers.h"

namespace Import {

void RegisterOpeners(AppContext& ctx) {
    Openers::Register(QString::fromLatin1(OpenerName), [&ctx](int) {
        ImportWindow* w = ImportWindow::Instance(ctx);
        w->show();
        w->raise();
        w->activateWindow();
    });
}

}  // namespace Import
