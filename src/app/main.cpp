// Wires the modules together and starts the program.
#include "appcontext.h"
#include "mainwindow.h"
#include "pictures.h"
#include "platform.h"
#include "register_openers.h"
#include "startup.h"
#include "vb.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelvar"));
    QApplication::setWindowIcon(Pictures::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("quelvar"));
    Vb::RegisterFontSubstitutions();

    // The data folder: --data-dir DIR, else DATA beside the program, else the user's data folder.
    AppContext ctx;
    ctx.setDataDir(
        Startup::ResolveDataDir(QCoreApplication::arguments(), QCoreApplication::applicationDirPath()));

    RegisterAllOpeners(ctx);
    // Creating the main window runs the start-up sequence on the context.
    MainWindow* main = MainWindow::Instance(ctx);
    main->showMaximized();
    return app.exec();
}
