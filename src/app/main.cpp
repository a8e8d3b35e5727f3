// Wires the modules together and starts the program.
#include "frmvurn.h"
#include "modvurn.h"
#include "openers.h"
#include "pictures.h"
#include "platform.h"
#include "startup.h"
#include "vb.h"

#include <QApplication>

// Each window module offers RegisterOpeners() in <module>_openers.h.
#if __has_include("maintain_openers.h")
#include "maintain_openers.h"
#define HAVE_MAINTAIN_OPENERS 1
#endif
#if __has_include("codes_openers.h")
#include "codes_openers.h"
#define HAVE_CODES_OPENERS 1
#endif
#if __has_include("listing_openers.h")
#include "listing_openers.h"
#define HAVE_LISTING_OPENERS 1
#endif
#if __has_include("query_openers.h")
#include "query_openers.h"
#define HAVE_QUERY_OPENERS 1
#endif
#if __has_include("shell_openers.h")
#include "shell_openers.h"
#define HAVE_SHELL_OPENERS 1
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quelvar"));
    QApplication::setWindowIcon(Pictures::AppIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral("quelvar"));
    Vb::RegisterFontSubstitutions();

    // The data folder: --data-dir DIR, else DATA beside the program, else the user's data folder.
    ModVurn::DataDir =
        Startup::ResolveDataDir(QCoreApplication::arguments(), QCoreApplication::applicationDirPath());

#ifdef HAVE_SHELL_OPENERS
    Shell::RegisterOpeners();
#endif
#ifdef HAVE_MAINTAIN_OPENERS
    Maintain::RegisterOpeners();
#endif
#ifdef HAVE_CODES_OPENERS
    Codes::RegisterOpeners();
#endif
#ifdef HAVE_LISTING_OPENERS
    Listing::RegisterOpeners();
#endif
#ifdef HAVE_QUERY_OPENERS
    Query::RegisterOpeners();
#endif
    // Loading the main window runs the start-up sequence.
    Frmvurn* main = Frmvurn::Instance();
    main->showMaximized();
    return app.exec();
}
