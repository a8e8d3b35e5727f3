// Registers the code table window's opener (Openers::Codes, argument: tab 1..5).
#pragma once

namespace Codes {
void RegisterOpeners();
// Opens the code table window modally on tab k (1..5); returns when it closes.
void OpenCodeTables(int tab);
}  // namespace Codes
