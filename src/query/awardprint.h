// The award sheet on paper: the .docx sheet's layout painted with Qt's print support (title, unit
// and date line, the 9 × 4 table, the summary and the photo scaled to the room left on the page),
// always on one A4 page.
#pragma once

#include "document.h"

class QPagedPaintDevice;

namespace AwardPrint {
// Paints the sheet on the device's current page (sets it to A4 portrait). False when the device
// could not be painted on.
bool Paint(QPagedPaintDevice* device, const AwardSheet& sheet);
}  // namespace AwardPrint
