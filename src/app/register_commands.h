// Registers the command-line commands of every module (quelvar [--data-dir DIR] COMMAND …).
#pragma once

#include "backup_openers.h"
#include "commandline.h"
#include "import_commands.h"
#include "query_commands.h"
#include "stats_commands.h"

inline void RegisterAllCommands() {
    Backup::RegisterCommands();
    Import::RegisterCommands();
    Query::RegisterCommands();
    Stats::RegisterCommands();
}
