// Where the program keeps its data, decided once at start.
#pragma once

#include <QString>
#include <QStringList>

namespace Startup {
// The data folder for a run: "--data-dir DIR" (or "--data-dir=DIR") makes DIR itself the data
// folder; otherwise DATA beside the executable (appDir). When the chosen default cannot be created
// or written, the user's data location for the application is used instead. The folder is created
// when missing. Returns a clean absolute path without a trailing separator.
QString ResolveDataDir(const QStringList& args, const QString& appDir);

// DATA beside the executable folder, without a doubled separator.
QString DefaultDataDir(const QString& appDir);

// The user's data location for the application (created when missing).
QString UserDataDir();

// True when files can be created in dir (which must exist).
bool IsWritableDir(const QString& dir);
}  // namespace Startup
