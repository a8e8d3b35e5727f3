// Registers the command-line commands of every module (quelvar [--data-dir DIR] COMMAND …).
#pragma once

#include "commandline.h"
#include "stats_commands.h"

inline void RegisterAllCommands() { Stats::RegisterCommands(); }
