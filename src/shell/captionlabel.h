// A one-line caption set in a font named as the users name it (楷体_GB2312, 隶书).
#pragma once

#include <QLabel>

// The caption keeps its font as named, and measures and draws its text in the installed face that
// name stands for (Vb::InstalledFace), which is the face Qt would draw it in. Given a family it does
// not have, Qt sorts every installed font by likeness to it before it takes the substitute, once for
// every such font; for the main window's two large captions those sorts would be about a seventh of
// the main thread's work before its first paint. Pictures, rich text, wrapped text, margins,
// indents and frames are drawn by QLabel itself.
//
// Text of 32 pixels and more is drawn unhinted. Qt fills the outlines of text above 64 pixels at
// every paint (a 72-point caption is 96 pixels); the caption draws such a line from FreeType's
// pictures of its glyphs instead. (Raising QT_MAX_CACHED_GLYPH_SIZE does not move such text to the
// glyph cache: Qt's FreeType engine keeps its own 64-pixel limit and hands the paint engine empty
// glyphs, and the caption is not drawn.)
class CaptionLabel : public QLabel {
  public:
    using QLabel::QLabel;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // True when the label shows one line of plain text and nothing else.
    bool ShowsPlainLine() const;
    Qt::LayoutDirection TextDirection() const;
    // The installed face the text is measured and drawn in, unhinted at display sizes.
    QFont DrawnFont() const;
};
