// Wires the modules together and starts the program.
#include "appcontext.h"
#include "backup_openers.h"
#include "mainwindow.h"
#include "pictures.h"
#include "platform.h"
#include "programstyle.h"
#include "register_openers.h"
#include "reports.h"
#include "startup.h"
#include "uilanguage.h"
#include "vb.h"

#include "commandline.h"
#include "register_commands.h"

#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>

namespace {
// `quelvar [--data-dir DIR] COMMAND …`: runs without a window, on the offscreen platform, so that
// no display is needed.
int RunCommand(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelvar"));
    Vb::RegisterFontSubstitutions();
    RegisterProgramCommands();
    QTextStream out(stdout), err(stderr);
    QString moduleError;
    if (!Reports::RegisterCommands(&moduleError))
        err << QStringLiteral("无法载入报表模块：%1\n").arg(moduleError);
    CommandLine::Io io{out, err};
    AppContext ctx;
    ctx.setDataDir(
        Startup::ResolveDataDir(QCoreApplication::arguments(), QCoreApplication::applicationDirPath()));
    return CommandLine::Run(ctx, QCoreApplication::arguments(), io);
}

QStringList Arguments(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    return args;
}

bool NamesCommand(int argc, char** argv) {
    return !CommandLine::CommandName(Arguments(argc, argv)).isEmpty();
}

// The program's folder before the application object exists, as QCoreApplication::applicationDirPath
// finds it on Linux; empty where the system does not tell.
QString ProgramDir() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(); }
}  // namespace

int main(int argc, char** argv) {
    if (NamesCommand(argc, argv)) return RunCommand(argc, argv);

    // Meanwhile the window and the register are prepared (MainWindow waits before its first text).
    UiLanguage::StartLoadingFonts();
    // And the register is opened and checked, on a thread of its own too (MainWindow takes it). The
    // data folder is decided once, here; the name is set first, as the user's data location is named
    // after it. Where the system does not tell the program's folder, it is decided as the
    // application object finds it.
    QApplication::setApplicationName(QStringLiteral("Quelvar"));
    const QString programDir = ProgramDir();
    const QString dataDir =
        programDir.isEmpty() ? QString() : Startup::ResolveDataDir(Arguments(argc, argv), programDir);
    Startup::OpenRegisterAhead(dataDir);

    QApplication app(argc, argv);
    UiLanguage::ApplicationCreated();
    QApplication::setStyle(new ProgramStyle);
    QApplication::setWindowIcon(Pictures::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("quelvar"));
    // Chinese Qt dialogs and menus and a Simplified Chinese UI font, whatever the user's locale.
    UiLanguage::SetUp();

    // The data folder: --data-dir DIR; for an installed program the user's data folder; else DATA
    // beside the program, or the user's data folder where that cannot be written.
    AppContext ctx;
    ctx.setDataDir(dataDir.isEmpty() ? Startup::ResolveDataDir(QCoreApplication::arguments(),
                                                               QCoreApplication::applicationDirPath())
                                     : dataDir);

    RegisterProgramOpeners(ctx);
    Reports::RegisterOpeners(ctx);
    // Creating the main window runs the start-up sequence on the context.
    MainWindow* main = MainWindow::Instance(ctx);
    // A copy of the register into 备份 when it changed since the last one, in the background. It
    // waits for the first picture of the window: reading a large register competes with start-up.
    Startup::AfterFirstPaint(main, [&ctx] { Backup::StartAutomaticCopies(ctx); });
    // Start-up timing: with QUELVAR_EXIT_AFTER_FIRST_PAINT=1 in the environment the program ends as
    // soon as the main window has painted once, so that a benchmark can time exec to the first
    // paint as the life of a fresh process. It ends with _exit: tearing the windows down is no part
    // of start-up. Read here only; without it nothing changes. Watched last, it runs before the
    // other tasks that wait for the first paint.
    if (qEnvironmentVariableIntValue("QUELVAR_EXIT_AFTER_FIRST_PAINT") == 1)
        Startup::AfterFirstPaint(main, [] {
            std::fflush(nullptr);
            ::_exit(0);
        });
    main->showMaximized();
    return app.exec();
}
