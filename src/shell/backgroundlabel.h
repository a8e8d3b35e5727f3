// The main window's background picture (Image1).
#pragma once

#include <QLabel>

// The label draws the background picture for its own size wherever it is painted, rather than
// showing it as a pixmap. Held as a pixmap, a full-screen picture costs a fresh image of several
// megabytes at every start (bringing in its memory costs about as much as drawing it), a copy into
// the window at every paint, and a new drawing at every new size. Painted into a window, the label draws
// straight into the window's image, only the part being painted (a large part by two threads);
// on any other device (a pixmap, a printer, a scaling painter) it draws that part as a picture of
// its own first.
class BackgroundLabel : public QLabel {
  public:
    explicit BackgroundLabel(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};
