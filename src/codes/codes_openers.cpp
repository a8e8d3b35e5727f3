#include "codes_openers.h"

#include "appcontext.h"
#include "codetablewindow.h"
#include "openers.h"

namespace Codes {
void OpenCodeTables(AppContext& ctx, int tab) {
    Location::Set(ctx.appTitle() + QStringLiteral("\\信息编码"));
    // Every opening builds the window afresh, so the grids are filled from the tables again.
    CodeTableWindow::Unload();
    CodeTableWindow* window = CodeTableWindow::Instance(ctx);
    window->selectTab(tab);
    window->exec();
    CodeTableWindow::Unload();
    Location::Set(ctx.appTitle());
}

void RegisterOpeners(AppContext& ctx) {
    Openers::Register(QString::fromLatin1(Openers::Codes), [&ctx](int tab) { OpenCodeTables(ctx, tab); });
}

}  // namespace Codes
