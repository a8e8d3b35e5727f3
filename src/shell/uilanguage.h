// The language and the fonts of the interface: Simplified Chinese whatever the user's locale.
#pragma once

#include <QString>
#include <QStringList>

class QFileDialog;

namespace UiLanguage {
// Installs Qt's own Simplified Chinese translations (file dialogs, the context menus of text boxes,
// standard buttons) into the running application. False when the translation file is missing.
bool InstallQtTranslations();

// The sans-serif Simplified Chinese faces used as the application's default font, best first.
QStringList SansFaces();

// Makes a Simplified Chinese sans-serif face the application's default font, at the platform's
// default size, so that texts never fall back to whichever CJK face the locale prefers.
void SetApplicationFont();

// Shows the file list of Qt's own file dialog in Chinese. Qt names a folder "Folder" (its
// translations lack the word) and writes dates and file types in the system locale, which may be
// English: the list shows 文件夹, "PNG 文件" and yyyy-MM-dd hh:mm instead. A native dialog follows the
// desktop's language and is left alone.
void AdaptFileDialog(QFileDialog& dialog);

// Loading the fonts' configuration, the largest single cost of a first window, on a second thread
// while start-up goes on: fontconfig's configuration files and caches at once, Qt's font database
// as soon as the application object exists. Call StartLoadingFonts before the application object is
// made, ApplicationCreated right after, and WaitForFonts before the first text is measured or drawn
// (a second, concurrent load would only repeat the work). Once they are loaded, WaitForFonts keeps
// of the default font's faces (SetApplicationFont) the first one installed, for every window made
// so far too. Each does nothing when nothing was started; nothing is started where Qt does not use
// fontconfig.
void StartLoadingFonts();
void ApplicationCreated();
void WaitForFonts();

// Everything a window program needs before its first window: the translations, the default font
// and the substitutions for the designed face names (Vb::RegisterFontSubstitutions).
void SetUp();
}  // namespace UiLanguage
