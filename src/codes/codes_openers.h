// Registers the code table window's opener (Openers::Codes, argument: tab 1..5).
#pragma once

class AppContext;

namespace Codes {
// Registers the openers of this module's windows; the windows are opened with ctx.
void RegisterOpeners(AppContext& ctx);
// Opens the code table window modally on tab k (1..5) with ctx; returns when it closes.
void OpenCodeTables(AppContext& ctx, int tab);
}  // namespace Codes
