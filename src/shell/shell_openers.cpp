/*
 * Registers five openers under their Openers names, each opening a shell window with ctx. Every
 * lambda captures ctx by reference, so ctx must outlive the registrations. Only the AboutVurn
 * opener uses the integer argument, as its modal flag.
 */
#include "shell_openers.h"

#include "aboutboxes.h"
#include "helpbackup.h"
#include "mainwindow.h"
#include "openers.h"
#include "userinfodialog.h"

namespace Shell {
void RegisterOpeners(AppContext& ctx) {
    Openers::Register(QString::fromLatin1(Openers::User), [&ctx](int) {
        UserInfoDialog* w = UserInfoDialog::Instance(ctx);
        // Showing, raising and activating the dialog brings it to the front.
        w->show();
        w->raise();
        w->activateWindow();
    });
    Openers::Register(QString::fromLatin1(Openers::Backup), [&ctx](int) {
        ShowBackupNotice(ctx, MainWindow::Loaded());
    });
    Openers::Register(QString::fromLatin1(Openers::Help), [&ctx](int) {
        OpenHelp(ctx, MainWindow::Loaded());
    });
    Openers::Register(QString::fromLatin1(Openers::AboutVurn),
                      [&ctx](int modal) { AboutBox::Open(ctx, modal != 0); });
    Openers::Register(QString::fromLatin1(Openers::About), [&ctx](int) { ScrollingAboutBox::Open(ctx); });
}
}  // namespace Shell
