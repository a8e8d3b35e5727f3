// Old header name of the go-to dialog; removed when callers have moved over.
#pragma once
#include "gotodialog.h"
