// Registers the window openers of the modules the program holds, with the context the windows are
// opened with. The report windows' openers come from the report module (reports.h), or, in a
// program that links the report modules themselves, from those modules.
#pragma once

#include "backup_openers.h"
#include "codes_openers.h"
#include "import_openers.h"
#include "maintain_openers.h"
#include "shell_openers.h"

inline void RegisterProgramOpeners(AppContext& ctx) {
    Shell::RegisterOpeners(ctx);
    // After the shell: the backup window replaces the shell's notice for 数据备份.
    Backup::RegisterOpeners(ctx);
    Maintain::RegisterOpeners(ctx);
    Codes::RegisterOpeners(ctx);
    Import::RegisterOpeners(ctx);
}
