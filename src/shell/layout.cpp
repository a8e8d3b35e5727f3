// Control layout scaling: each control's design geometry is kept as text in its "Tag" property
// ("left top width height " or, for lines, "x1 y1 x2 y2 ") and re-applied times screen width / 800.
#include "layout.h"

#include "platform.h"

#include <QLayout>
#include <QLocale>
#include <QVariant>
#include <QWidget>

namespace Layout {
namespace {
bool IsLine(const QObject* o) { return o->objectName().contains(QLatin1String("line"), Qt::CaseInsensitive); }

bool LayoutHolds(const QLayout* layout, const QWidget* w) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) return true;
        if (item->layout() && LayoutHolds(item->layout(), w)) return true;
    }
    return false;
}

// Widgets that cannot be moved freely: other windows (popup menus, dialogs owned by the form) and
// docked widgets whose place a layout keeps (tool bar, status bar and its panels).
bool Immovable(const QWidget* w) {
    if (w->isWindow()) return true;
    const QWidget* parent = w->parentWidget();
    return parent && parent->layout() && LayoutHolds(parent->layout(), w);
}

// The controls of a form in the form's own order: every descendant widget or object that has a name.
QList<QObject*> Controls(QWidget* form) {
    QList<QObject*> out;
    for (QObject* o : form->findChildren<QObject*>())
        if (!o->objectName().isEmpty() && !o->objectName().startsWith(QLatin1String("qt_"))) out << o;
    return out;
}

QLocale NumberLocale() {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// The design is for a screen 800 pixels wide.
double ScaleFactor() { return platform().ScreenWidth() / 800.0; }

QString Num(double v) { return NumberLocale().toString(v, 'g', 15); }

// Reads the next number up to a blank; 0 when no blank follows.
double NextNumber(const QString& tag, int& pos) {
    const int blank = tag.indexOf(QLatin1Char(' '), pos);
    if (blank < 0) return 0;
    const QString piece = tag.mid(pos, blank - pos);
    pos = blank + 1;
    bool ok = false;
    double v = NumberLocale().toDouble(piece, &ok);
    if (!ok) v = piece.toDouble(&ok);
    return ok ? v : 0;
}
}  // namespace

void SaveControlLayout(QWidget* form) {
    for (QObject* o : Controls(form)) {
        if (IsLine(o)) {
            const QVariant x1 = o->property("X1");
            if (!x1.isValid()) continue;  // a line without end points (a menu separator)
            o->setProperty("Tag", Num(x1.toDouble()) + ' ' + Num(o->property("Y1").toDouble()) + ' ' +
                                      Num(o->property("X2").toDouble()) + ' ' +
                                      Num(o->property("Y2").toDouble()) + ' ');
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            if (Immovable(w)) continue;
            const QRect g = w->geometry();
            o->setProperty(
                "Tag", Num(g.x()) + ' ' + Num(g.y()) + ' ' + Num(g.width()) + ' ' + Num(g.height()) + ' ');
        }
    }
}

QRect Scaled(const QRectF& design) {
    const double f = ScaleFactor();
    return QRect(qRound(design.x() * f), qRound(design.y() * f), qRound(design.width() * f),
                 qRound(design.height() * f));
}

void ScaleControlLayout(QWidget* form) {
    const double f = ScaleFactor();
    for (QObject* o : Controls(form)) {
        const QVariant tagValue = o->property("Tag");
        const QString tag = tagValue.toString();
        int pos = 0;
        double n[4];
        for (double& v : n) v = NextNumber(tag, pos);
        if (IsLine(o)) {
            if (!o->property("X1").isValid()) continue;
            o->setProperty("X1", n[0] * f);
            o->setProperty("Y1", n[1] * f);
            o->setProperty("X2", n[2] * f);
            o->setProperty("Y2", n[3] * f);
        } else if (auto* w = qobject_cast<QWidget*>(o)) {
            if (!tagValue.isValid() || Immovable(w)) continue;  // not laid out by SaveControlLayout
            w->setGeometry(Scaled(QRectF(n[0], n[1], n[2], n[3])));
        }
    }
}
}  // namespace Layout
