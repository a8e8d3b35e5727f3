// The columns the user chose for file headers the program does not know, remembered per header
// text between imports (in the user's settings).
#pragma once

#include <QString>

namespace Import {
// The record column remembered for a header: its name, "" for "not imported", or a null string
// when nothing is remembered.
QString RememberedColumn(const QString& header);
void RememberColumn(const QString& header, const QString& column);
// Keeps the memory in an ini file of its own (tests); "" returns to the user's settings.
void SetMappingStore(const QString& iniPath);
}  // namespace Import
