// The about boxes under their old names.
#pragma once

#include "aboutboxes.h"

// old names; removed when the windows have moved over
using frmAboutVURN = AboutBox;
using frmAbout = ScrollingAboutBox;
