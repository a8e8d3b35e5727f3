// The language and the fonts of the interface: Simplified Chinese whatever the user's locale.
#pragma once

#include <QString>
#include <QStringList>

namespace UiLanguage {
// Installs Qt's own Simplified Chinese translations (file dialogs, the context menus of text boxes,
// standard buttons) into the running application. False when the translation file is missing.
bool InstallQtTranslations();

// The sans-serif Simplified Chinese faces used as the application's default font, best first.
QStringList SansFaces();

// Makes a Simplified Chinese sans-serif face the application's default font, at the platform's
// default size, so that texts never fall back to whichever CJK face the locale prefers.
void SetApplicationFont();

// Everything a window program needs before its first window: the translations, the default font
// and the substitutions for the designed face names (Vb::RegisterFontSubstitutions).
void SetUp();
}  // namespace UiLanguage
