// Where the program keeps its data, decided once at start.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class Database;
class QWidget;

namespace Startup {
// The data folder for a run: "--data-dir DIR" (or "--data-dir=DIR") makes DIR itself the data
// folder. An installed program (see IsInstalled) uses the user's data location, unless a register
// from before already lies in DATA beside it. Otherwise (a build tree, a copied folder) DATA beside
// the executable (appDir); when that cannot be created or written, the user's data location. The
// folder is created when missing. Returns a clean absolute path without a trailing separator.
QString ResolveDataDir(const QStringList& args, const QString& appDir);

// True when the program in appDir runs from an install prefix: appDir/../share/quelvar exists.
bool IsInstalled(const QString& appDir);

// DATA beside the executable folder, without a doubled separator.
QString DefaultDataDir(const QString& appDir);

// The user's data location for the application, $XDG_DATA_HOME/Quelvar or
// ~/.local/share/Quelvar on Linux (created when missing).
QString UserDataDir();

// True when files can be created in dir (which must exist).
bool IsWritableDir(const QString& dir);

// The register of a data folder as the start-up opens it: checked, and made where there is none
// (Schema::CheckDatabase), with the unit's and user's names read from it (the defaults where they
// cannot be read, and at once while another program holds the file locked). db is null when the
// register could not be opened.
struct OpenedRegister {
    QString dataDir;
    std::shared_ptr<Database> db;
    QString unitName, userName;
};
// Told how far an index build of the check has come: done of about total.
using Progress = std::function<void(qint64 done, qint64 total)>;

// Opens the register in dataDir (the folder is made when missing). Every step that fails is
// skipped; nothing is reported.
OpenedRegister OpenRegister(const QString& dataDir, const Progress& progress = {});

// The same on a thread of its own, begun before the application object exists, so that it runs
// beside the loading of Qt and the fonts rather than in the main window's building. Begun once;
// not for an empty folder name.
void OpenRegisterAhead(const QString& dataDir);
// Waits for the register opened ahead and hands it over when it is dataDir's; progress is told
// meanwhile, on this thread, how far a long check has come. Nothing when none was begun, it was
// handed over already or it is another folder's.
std::optional<OpenedRegister> TakeRegisterOpenedAhead(const QString& dataDir, const Progress& progress = {});

// Moves a thread that was just started off the processor the calling thread runs on, where there
// is another. Some kernels queue a new thread behind the thread that started it until their load
// balancing moves it, a millisecond or more later: most of the life of a thread that is to work
// beside the GUI thread for a few milliseconds. The thread keeps to the other processors, so this
// is for threads that end soon.
void RunBeside(std::thread& thread);

// Runs task once from the event loop, as soon as window has painted for the first time (its
// picture is then on the screen), or after latestMs when it has not painted by then (a window
// that is not exposed gets no paint). Work the first picture does not need waits with this, so
// that the window shows sooner. Nothing runs when window is destroyed before.
void AfterFirstPaint(QWidget* window, std::function<void()> task, int latestMs = 3000);
}  // namespace Startup
