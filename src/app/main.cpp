// Wires the modules together and starts the program.
#include "appcontext.h"
#include "backup_openers.h"
#include "mainwindow.h"
#include "pictures.h"
#include "platform.h"
#include "register_openers.h"
#include "startup.h"
#include "uilanguage.h"
#include "vb.h"

#include "commandline.h"
#include "register_commands.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>

namespace {
// `quelvar [--data-dir DIR] COMMAND …`: runs without a window, on the offscreen platform, so that
// no display is needed.
int RunCommand(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelvar"));
    Vb::RegisterFontSubstitutions();
    RegisterAllCommands();
    QTextStream out(stdout), err(stderr);
    CommandLine::Io io{out, err};
    AppContext ctx;
    ctx.setDataDir(
        Startup::ResolveDataDir(QCoreApplication::arguments(), QCoreApplication::applicationDirPath()));
    return CommandLine::Run(ctx, QCoreApplication::arguments(), io);
}

bool NamesCommand(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return !CommandLine::CommandName(args).isEmpty();
}
}  // namespace

int main(int argc, char** argv) {
    if (NamesCommand(argc, argv)) return RunCommand(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelvar"));
    QApplication::setWindowIcon(Pictures::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("quelvar"));
    // Chinese Qt dialogs and menus and a Simplified Chinese UI font, whatever the user's locale.
    UiLanguage::SetUp();

    // The data folder: --data-dir DIR; for an installed program the user's data folder; else DATA
    // beside the program, or the user's data folder where that cannot be written.
    AppContext ctx;
    ctx.setDataDir(
        Startup::ResolveDataDir(QCoreApplication::arguments(), QCoreApplication::applicationDirPath()));

    RegisterAllOpeners(ctx);
    // Creating the main window runs the start-up sequence on the context.
    MainWindow* main = MainWindow::Instance(ctx);
    main->showMaximized();
    // A copy of the register into 备份 when it changed since the last one, in the background.
    Backup::StartAutomaticCopies(ctx);
    return app.exec();
}
