// Registers the window openers of every module with the context the windows are opened with.
#pragma once

#include "backup_openers.h"
#include "codes_openers.h"
#include "import_openers.h"
#include "listing_openers.h"
#include "maintain_openers.h"
#include "query_openers.h"
#include "shell_openers.h"
#include "stats_openers.h"

inline void RegisterAllOpeners(AppContext& ctx) {
    Shell::RegisterOpeners(ctx);
    // After the shell: the backup window replaces the shell's notice for 数据备份.
    Backup::RegisterOpeners(ctx);
    Maintain::RegisterOpeners(ctx);
    Codes::RegisterOpeners(ctx);
    Listing::RegisterOpeners(ctx);
    Query::RegisterOpeners(ctx);
    Stats::RegisterOpeners(ctx);
    Import::RegisterOpeners(ctx);
}
