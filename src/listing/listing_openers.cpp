#include "listing_openers.h"

#include "frmsort.h"
#include "frmtable.h"
#include "openers.h"

namespace Listing {
namespace {
template <class Form>
void showForm(int) {
    Form* f = Form::Instance();
    f->show();
    f->raise();
    f->activateWindow();
}
}  // namespace

void RegisterOpeners(AppContext& ctx) {
    (void)ctx;
    Openers::Register(QString::fromLatin1(Openers::Display), showForm<FrmTable>);
    Openers::Register(QString::fromLatin1(Openers::Sort), showForm<FrmSort>);
}
}  // namespace Listing
