// Small helpers the listing windows share.
#pragma once

class AppContext;
class DataControl;
class QWidget;

namespace Listing {
// Places a control at a position and size given in twips.
void Place(QWidget* w, int left, int top, int width, int height);
// A window of a fixed client size (twips), without a maximise button, centred on the screen.
void SetFixedWindow(QWidget* w, int width, int height);
// Opens the data source anew. On failure shows the engine's error text (titled with the window's
// caption), closes the source so that its grid shows nothing stale, and returns false.
bool OpenSource(DataControl* data, QWidget* owner);
// The open source's record count; 0 without one.
int RecordCount(DataControl* data);
}  // namespace Listing
