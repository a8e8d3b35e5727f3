// Old name of querywindow.h; removed when callers have moved over.
#pragma once

#include "querywindow.h"
