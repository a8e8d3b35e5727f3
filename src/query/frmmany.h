// Old name of conditioneditor.h; removed when callers have moved over.
#pragma once

#include "conditioneditor.h"
