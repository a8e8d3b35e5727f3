// Old header name of the date dialog; removed when callers have moved over.
#pragma once
#include "datedialog.h"
