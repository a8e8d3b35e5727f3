// The grid control under its old name, for windows that still include this header.
#pragma once

#include "gridcontrol.h"

// old name; removed when the windows have moved over. A thin derived class rather than
// `using MSFlexGrid = GridControl;`: windows still forward-declare `class MSFlexGrid;`, which an
// alias would contradict.
class MSFlexGrid : public GridControl {
  public:
    using GridControl::GridControl;
};
