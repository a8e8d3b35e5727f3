// The main window under its old name, for windows and tests that still include this header.
#pragma once

#include "mainwindow.h"

// old name; removed when the windows have moved over
using Frmvurn = MainWindow;
