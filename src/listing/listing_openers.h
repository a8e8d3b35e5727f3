// Registers the listing windows with the main window's openers: 信息显示 and 信息排序.
#pragma once

namespace Listing {
// Both open without blocking the main window; choosing one that is open brings it to the front.
void RegisterOpeners();
}  // namespace Listing
