// Registers the listing windows with the main window's openers: 信息显示 and 信息排序.
#pragma once

class AppContext;

namespace Listing {
// Both open without blocking the main window; choosing one that is open brings it to the front.
// Registers the openers of this module's windows; the windows are opened with ctx.
void RegisterOpeners(AppContext& ctx);
}  // namespace Listing
