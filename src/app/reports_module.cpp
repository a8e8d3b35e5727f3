// The entry points of the report module (quelvar-reports.so): the windows and commands of 信息显示,
// 信息排序, 信息查询 and 信息统计. The program loads the module at their first use (reports.cpp);
// everything else the module uses (the store, the shell, the maintenance window) it takes from the
// program, which exports it.
#include "appcontext.h"
#include "listing_openers.h"
#include "query_commands.h"
#include "query_openers.h"
#include "stats_commands.h"
#include "stats_openers.h"

extern "C" __attribute__((visibility("default"))) void quelvar_reports_register_openers(AppContext* ctx) {
    Listing::RegisterOpeners(*ctx);
    Query::RegisterOpeners(*ctx);
    Stats::RegisterOpeners(*ctx);
}

extern "C" __attribute__((visibility("default"))) void quelvar_reports_register_commands() {
    Query::RegisterCommands();
    Stats::RegisterCommands();
}
