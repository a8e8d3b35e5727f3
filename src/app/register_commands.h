// Registers the command-line commands of the modules the program holds (quelvar [--data-dir DIR]
// COMMAND …); the report commands come from the report module (reports.h).
#pragma once

#include "backup_openers.h"
#include "commandline.h"
#include "import_commands.h"

inline void RegisterProgramCommands() {
    Backup::RegisterCommands();
    Import::RegisterCommands();
}
