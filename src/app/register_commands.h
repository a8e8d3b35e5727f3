// Registers the command-line commands of every module (quelvar [--data-dir DIR] COMMAND …).
#pragma once

#include "commandline.h"
#include "import_commands.h"

inline void RegisterAllCommands() { Import::RegisterCommands(); }
