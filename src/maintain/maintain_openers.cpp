#include "maintain_openers.h"

#include "openers.h"
#include "recordeditor.h"

namespace Maintain {
void RegisterOpeners(AppContext& ctx) {
    // 信息维护: show the window without blocking the main window; an open (or hidden-loaded)
    // window is shown and brought to the front without loading it again.
    Openers::Register(QString::fromLatin1(Openers::Manage), [&ctx](int) {
        RecordEditor* f = RecordEditor::Instance(ctx);
        f->show();
        f->raise();
        f->activateWindow();
    });
}
}  // namespace Maintain
