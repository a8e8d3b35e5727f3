#include "vb.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace Vb {

int Px(double twips) { return int(std::lround(twips / TwipsPerPixel)); }
double Twips(int px) { return double(px) * TwipsPerPixel; }

int RoundHalfEven(double v) { return int(std::nearbyint(v)); }  // default rounding mode: to even

QColor Color(quint32 bgr) {
    if ((bgr & 0xFF000000u) == 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (bgr & 0xFFu) {
            case 0x05:
                return pal.color(QPalette::Base);  // window background
            case 0x08:
                return pal.color(QPalette::Text);  // window text
            case 0x0D:
                return pal.color(QPalette::Highlight);
            case 0x0E:
                return pal.color(QPalette::HighlightedText);
            case 0x0F:
                return pal.color(QPalette::Button);  // button face
            case 0x12:
                return pal.color(QPalette::ButtonText);
            // The tool-tip background: the classic pale yellow, so that it looks the same on
            // every desktop theme.
            case 0x18:
                return QColor(255, 255, 225);
            case 0x17:
                return QColor(0, 0, 0);  // tool-tip text
            default:
                return pal.color(QPalette::Window);
        }
    }
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

void SetColors(QWidget* w, quint32 back, quint32 fore) {
    QPalette pal = w->palette();
    const QColor b = Color(back), f = Color(fore);
    // The design colours hold while the control is enabled. Disabled, it keeps its background and
    // shows the desktop's greyed text, so that a locked control does not look usable.
    const QColor greyed = QApplication::palette().color(QPalette::Disabled, QPalette::Text);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor text = group == QPalette::Disabled ? greyed : f;
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button}) pal.setColor(group, role, b);
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            pal.setColor(group, role, text);
    }
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

void KeepColorsWhenDisabled(QWidget* w) {
    QPalette pal = w->palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button, QPalette::Text,
                      QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, role));
    w->setPalette(pal);
}

namespace {
struct Substitution {
    const char* name;
    QStringList faces;
};
// Only Simplified Chinese cuts (SC, CN): the JP and TC cuts draw many characters differently.
const QList<Substitution>& substitutions() {
    static const QList<Substitution> list = {
        {"宋体", {"Noto Serif CJK SC", "AR PL UMing CN", "Noto Sans CJK SC"}},
        {"黑体", {"Noto Sans CJK SC", "Source Han Sans SC", "Noto Sans SC", "WenQuanYi Micro Hei"}},
        {"楷体_GB2312", {"AR PL UKai CN", "Noto Serif CJK SC"}},
        {"楷体", {"AR PL UKai CN", "Noto Serif CJK SC"}},
        {"隶书", {"LiSu", "AR PL UKai CN", "Noto Serif CJK SC"}},
        {"仿宋_GB2312", {"AR PL UMing CN", "Noto Serif CJK SC"}},
        {"仿宋", {"AR PL UMing CN", "Noto Serif CJK SC"}},
    };
    return list;
}
}  // namespace

void RegisterFontSubstitutions() {
    for (const Substitution& s : substitutions())
        QFont::insertSubstitutions(QString::fromUtf8(s.name), s.faces);
}

QString FirstInstalledFace(const QStringList& faces) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& face : faces) {
        const auto match = std::find_if(installed.cbegin(), installed.cend(), [&](const QString& f) {
            return f.compare(face, Qt::CaseInsensitive) == 0;
        });
        if (match != installed.cend()) return *match;
    }
    return QString();
}

QFont InstalledFace(const QFont& font) {
    // Looked up once per name (on the GUI thread): the installed faces do not change while the
    // program runs. Qt keeps substitutions in lower case.
    static QHash<QString, QString> faces;
    const QString name = font.family();
    auto found = faces.constFind(name);
    if (found == faces.cend())
        found = faces.insert(name, FirstInstalledFace(QStringList{name} + QFont::substitutes(name)));
    if (found->isEmpty() || found.value() == name) return font;
    QFont drawn = font;
    drawn.setFamilies({found.value()});
    return drawn;
}

QFont Font(const QString& name, double points, bool bold, bool italic) {
    QFont f(name);
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    return f;
}

}  // namespace Vb
