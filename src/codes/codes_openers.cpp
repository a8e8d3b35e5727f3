#include "codes_openers.h"

#include "frmcode.h"
#include "modvurn.h"
#include "openers.h"

namespace Codes {

void OpenCodeTables(int tab) {
    Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息编码"));
    // Every opening builds the window afresh, so the grids are filled from the tables again.
    frmCode::Unload();
    frmCode* form = frmCode::Instance();
    form->SelectTab(tab);
    form->exec();
    frmCode::Unload();
    Location::Set(ModVurn::AppTitle);
}

void RegisterOpeners(AppContext& ctx) {
    (void)ctx;
    Openers::Register(QString::fromLatin1(Openers::Codes), OpenCodeTables);
}

}  // namespace Codes
