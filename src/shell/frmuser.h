// The user information window under its old name.
#pragma once

#include "userinfodialog.h"

// old name; removed when the windows have moved over
using FrmUser = UserInfoDialog;
