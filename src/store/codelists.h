// The names the drop-down lists offer, read from the code tables.
#pragma once

#include <QStringList>
#include <memory>

#include "catalog.h"

class Database;

namespace CodeLists {
// The names of a code table in stored order (Null names as empty texts). Throws EngineError.
QStringList Load(Database& db, Catalog::CodeTable table);
}  // namespace CodeLists
