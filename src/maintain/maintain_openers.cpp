#include "maintain_openers.h"

#include "frmmanage.h"
#include "openers.h"

namespace Maintain {
void RegisterOpeners(AppContext& ctx) {
    (void)ctx;
    // 信息维护: show the window without blocking the main window; an open (or hidden-loaded)
    // window is shown and brought to the front without loading it again.
    Openers::Register(QString::fromLatin1(Openers::Manage), [](int) {
        FrmManage* f = FrmManage::Instance();
        f->show();
        f->raise();
        f->activateWindow();
    });
}
}  // namespace Maintain
