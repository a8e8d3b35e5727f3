// The command line: `quelvar [--data-dir DIR] COMMAND …`. Each module registers the commands it
// offers; main() runs one when the arguments name it, without showing any window (no display is
// needed: main() uses the offscreen platform for commands).
//
// Exit codes: 0 done; 1 refused input (a message on standard error); 2 bad usage.
#pragma once

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

class AppContext;

namespace CommandLine {

constexpr int Done = 0;
constexpr int Refused = 1;
constexpr int Usage = 2;

struct Io {
    QTextStream& out;  // standard output (UTF-8)
    QTextStream& err;  // standard error (UTF-8)
};

// args: the words after the command's name. The context's data folder is set and the database
// checked before the command runs.
using Command = std::function<int(AppContext& ctx, const QStringList& args, Io& io)>;

enum class Needs { Database, Nothing };

// usage: one line such as "export FILE [--where CLAUSE]". A command that Needs::Database runs only
// when the register could be opened (and its schema completed); Needs::Nothing runs in any case
// (restore, which must be able to replace a register that cannot be read).
void Register(const QString& name, const QString& usage, Command command, Needs needs = Needs::Database);
void Clear();
bool Has(const QString& name);

// The command a program's arguments name: the first word that is not an option (after skipping
// --data-dir DIR / --data-dir=DIR), or "" when there is none.
QString CommandName(const QStringList& arguments);

// Runs the command named by arguments (arguments[0] is the program). ctx's data folder must
// already be set. Returns the exit code; an unknown command is a usage error.
int Run(AppContext& ctx, const QStringList& arguments, Io& io);

// Option helpers for commands: takes "--name VALUE" or "--name=VALUE" out of args (all of them,
// in order). A trailing --name without a value sets *missingValue.
QStringList TakeOption(QStringList& args, const QString& name, bool* missingValue = nullptr);
// Takes a flag ("--dry-run") out of args; true when it was there.
bool TakeFlag(QStringList& args, const QString& name);

// The usage text of every registered command.
QString UsageText();

}  // namespace CommandLine
