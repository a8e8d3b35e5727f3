// The `stats` command: quelvar [--data-dir DIR] stats --by ITEM [--by ITEM] [--where CLAUSE] [FILE]
#pragma once

namespace Stats {
// Registers `stats` with the command line.
void RegisterCommands();
}  // namespace Stats
