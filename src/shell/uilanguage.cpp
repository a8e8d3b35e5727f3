#include "uilanguage.h"

#include "vb.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace UiLanguage {

bool InstallQtTranslations() {
    static QPointer<QTranslator> installed;
    if (installed) return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // qtbase holds the texts of the widgets and dialogs the program uses.
    if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

QStringList SansFaces() {
    return {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
            QStringLiteral("Noto Sans SC"), QStringLiteral("WenQuanYi Micro Hei"),
            QStringLiteral("WenQuanYi Zen Hei")};
}

void SetApplicationFont() {
    QFont font = QApplication::font();
    font.setFamilies(SansFaces());
    QApplication::setFont(font);
}

void SetUp() {
    InstallQtTranslations();
    Vb::RegisterFontSubstitutions();
    SetApplicationFont();
}
}  // namespace UiLanguage
