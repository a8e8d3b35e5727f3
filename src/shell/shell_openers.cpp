#include "shell_openers.h"

#include "frmabout.h"
#include "frmuser.h"
#include "frmvurn.h"
#include "helpbackup.h"
#include "openers.h"

namespace Shell {
void RegisterOpeners(AppContext& ctx) {
    (void)ctx;
    Openers::Register(QString::fromLatin1(Openers::User), [](int) {
        FrmUser* w = FrmUser::Instance();
        w->show();
        w->raise();
        w->activateWindow();
    });
    Openers::Register(QString::fromLatin1(Openers::Backup),
                      [](int) { ShowBackupNotice(Frmvurn::IsLoaded() ? Frmvurn::Instance() : nullptr); });
    Openers::Register(QString::fromLatin1(Openers::Help), [](int) { OpenHelp(); });
    Openers::Register(QString::fromLatin1(Openers::AboutVurn),
                      [](int modal) { frmAboutVURN::Open(modal != 0); });
    Openers::Register(QString::fromLatin1(Openers::About), [](int) { frmAbout::Open(); });
}
}  // namespace Shell
