// Where the program keeps its data, decided once at start.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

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

// Runs task once from the event loop, as soon as window has painted for the first time (its
// picture is then on the screen), or after latestMs when it has not painted by then (a window
// that is not exposed gets no paint). Work the first picture does not need waits with this, so
// that the window shows sooner. Nothing runs when window is destroyed before.
void AfterFirstPaint(QWidget* window, std::function<void()> task, int latestMs = 3000);
}  // namespace Startup
