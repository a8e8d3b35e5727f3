// Registers the code table window's opener (Openers::Codes, argument: tab 1..5).
#pragma once

class AppContext;

namespace Codes {
// Registers the openers of this module's windows; the windows are opened with ctx.
void RegisterOpeners(AppContext& ctx);
// Opens the code table window modally on tab k (1..5) with ctx; returns when it closes.
void OpenCodeTables(AppContext& ctx, int tab);
// A context of this module's own, for the callers that still open the window without one (it
// reads the same shared values as every other context until they move into the context).
// Removed when those callers have moved over.
AppContext& FallbackContext();
}  // namespace Codes
