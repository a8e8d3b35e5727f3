#include "uilanguage.h"

#include "startup.h"
#include "vb.h"

#include <QApplication>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFont>
#include <QFontDatabase>
#include <QIdentityProxyModel>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include <dlfcn.h>
#include <future>
#include <thread>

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

namespace {
// The file dialog's list with the type and date columns written in Chinese.
class ChineseFileList : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override {
        constexpr int kTypeColumn = 2, kDateColumn = 3;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files ||
            (index.column() != kTypeColumn && index.column() != kDateColumn))
            return QIdentityProxyModel::data(index, role);
        const QFileInfo info = files->fileInfo(mapToSource(index));
        if (index.column() == kDateColumn)
            return info.lastModified().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
        if (info.isDir()) return QStringLiteral("文件夹");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
};
}  // namespace

void AdaptFileDialog(QFileDialog& dialog) { dialog.setProxyModel(new ChineseFileList(&dialog)); }

namespace {
// The loading thread; joined at the latest when the program ends.
struct FontLoader {
    std::thread thread;
    std::promise<void> applicationCreated;
    ~FontLoader() {
        if (!thread.joinable()) return;
        try {
            applicationCreated.set_value();
        } catch (const std::future_error&) {
            // already set
        }
        thread.join();
    }
};
FontLoader& Loader() {
    static FontLoader loader;
    return loader;
}
}  // namespace

void StartLoadingFonts() {
    FontLoader& loader = Loader();
    if (loader.thread.joinable()) return;
    // fontconfig is loaded with Qt's GUI library where Qt uses it; found by name, so that the
    // program does not depend on it where it is absent. FcInit is thread-safe and idempotent: Qt's
    // own call later finds the configuration in place.
    using FcInitFunction = int (*)();
    const auto fcInit = reinterpret_cast<FcInitFunction>(dlsym(RTLD_DEFAULT, "FcInit"));
    if (!fcInit) return;
    loader.thread = std::thread([fcInit, created = loader.applicationCreated.get_future()] {
        fcInit();
        created.wait();
        // Qt's font database is shared by all threads and guarded by its own lock.
        if (QCoreApplication::instance()) QFontDatabase::families();
    });
    // FcInit is the longest step of start-up: it runs beside the GUI thread from its start.
    Startup::RunBeside(loader.thread);
}

void ApplicationCreated() {
    FontLoader& loader = Loader();
    if (!loader.thread.joinable()) return;
    try {
        loader.applicationCreated.set_value();
    } catch (const std::future_error&) {
        // already told
    }
}

namespace {
// The default font names the one face of its list that is installed. With several names, Qt sorts
// every installed font by likeness to the first name (one fontconfig sort each) at the first text of
// every script, for the further names to fall back on; the first installed name draws every text
// anyway, and a character it lacks still falls back to the most alike installed face.
void KeepInstalledSansFace() {
    QFont font = QApplication::font();
    if (font.families() != SansFaces()) return;
    const QString face = Vb::FirstInstalledFace(SansFaces());
    if (face.isEmpty()) return;
    font.setFamilies({face});
    QApplication::setFont(font);
    // Qt tells the windows made so far of a new default font only once its event loop runs.
    QEvent changed(QEvent::ApplicationFontChange);
    for (QWidget* window : QApplication::topLevelWidgets()) QCoreApplication::sendEvent(window, &changed);
}
}  // namespace

void WaitForFonts() {
    FontLoader& loader = Loader();
    if (!loader.thread.joinable()) return;
    ApplicationCreated();
    loader.thread.join();
    KeepInstalledSansFace();
}

void SetUp() {
    InstallQtTranslations();
    Vb::RegisterFontSubstitutions();
    SetApplicationFont();
}
}  // namespace UiLanguage
