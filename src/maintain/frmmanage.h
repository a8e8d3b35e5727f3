// Old header name of the record maintenance window; removed when callers have moved over.
#pragma once
#include "recordeditor.h"
