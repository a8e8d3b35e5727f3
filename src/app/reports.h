// The report windows and commands (信息显示, 信息排序, 信息查询, 信息统计; export, award-sheet,
// stats) live in a module the program loads at their first use, so that the libraries they need
// (charts, printing) stay out of the program's start-up.
#pragma once

#include <QString>
#include <QStringList>

class AppContext;

namespace Reports {
// Where the program looks for the module: beside itself (a build), then in ../lib/quelvar (an
// installation).
QStringList ModulePlaces();
// Registers the report windows' openers: the first one run loads the module from the first of
// `places` that holds it, which registers its own openers in their place, and then opens its
// window. A module that cannot be loaded is reported in a message box and nothing opens.
void RegisterOpeners(AppContext& ctx, const QStringList& places = ModulePlaces());
// Loads the module now and registers its commands; false with the reason when it cannot be loaded.
bool RegisterCommands(QString* error);
}  // namespace Reports
