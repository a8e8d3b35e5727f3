// Units, colours and fonts as the windows' settings give them.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QWidget;

namespace Vb {
constexpr int TwipsPerPixel = 15;  // at 96 dpi
// Twips to pixels, to the nearest pixel.
int Px(double twips);
double Twips(int px);
// Rounds a fraction of a width to the nearest whole twip, halves to the even neighbour.
int RoundHalfEven(double v);

// A colour given as &H00BBGGRR, or a system colour &H800000nn (mapped to the palette).
QColor Color(quint32 bgr);
// Sets a widget's background and text colours (&H00BBGGRR values) for its enabled state; disabled,
// it keeps the background and greys its text.
void SetColors(QWidget* w, quint32 back, quint32 fore);
// A control that is disabled only because it shows and never edits: it keeps its enabled colours.
void KeepColorsWhenDisabled(QWidget* w);

// A font named as the users name it (宋体, 黑体, 楷体_GB2312, 隶书, 仿宋_GB2312) at a size in points.
QFont Font(const QString& name, double points, bool bold = false, bool italic = false);
// Registers the substitutions from those names to the installed CJK fonts. Call once at start.
void RegisterFontSubstitutions();
// The first of the faces that is installed, spelt as installed (names compare without case); empty
// when none is.
QString FirstInstalledFace(const QStringList& faces);
// The same font naming the face that draws it: its own first family where that is installed, else
// the first installed face its substitutions name. Unchanged when neither is installed.
QFont InstalledFace(const QFont& font);
}  // namespace Vb
