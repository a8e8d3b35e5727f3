/*
 * Sends every call that leaves the program through one shared Platform: the one installed with
 * setPlatform, or else a QtPlatform built on first use. QtPlatform shows Qt message boxes with
 * Chinese button labels and maps the pressed button back to a MsgAnswer. It turns
 * "description|patterns" filters into Qt name filters for the file-open dialog. It opens documents
 * through xdg-open or gio, falling back to QDesktopServices. It also starts detached programs and
 * reads the primary screen's width and the clock.
 */
#include "platform.h"

#include "uilanguage.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

namespace {
QtPlatform& qtPlatform() {
    static QtPlatform p;
    return p;
}
Platform* current = nullptr;
}  // namespace

// A null current falls back to the function-local static QtPlatform, so platform() always returns
// a usable object.
Platform& platform() { return current ? *current : qtPlatform(); }
// The pointer is only stored, never deleted, so the caller keeps p alive while it is installed.
void setPlatform(Platform* p) { current = p; }

void MsgBox(const QString& text, MsgIcon icon, const QString& title, QWidget* parent) {
    platform().MsgBox(text, MsgButtons::Ok, icon, title, parent);
}

MsgAnswer QtPlatform::MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                             QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(QString(text).replace(QStringLiteral("\r\n"),
                                      QStringLiteral("\n")));  // CR LF line ends shown as lines
    switch (icon) {
        case MsgIcon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case MsgIcon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
        case MsgIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case MsgIcon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case MsgIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
    }
    // One row per button: the Qt standard button, the answer it stands for and its label as a
    // UTF-8 literal.
    struct B {
        QMessageBox::StandardButton sb;
        MsgAnswer a;
        const char* text;
    };
    QList<B> list;
    switch (buttons) {
        case MsgButtons::Ok:
            list = {{QMessageBox::Ok, MsgAnswer::Ok, "确定"}};
            break;
        case MsgButtons::OkCancel:
            list = {{QMessageBox::Ok, MsgAnswer::Ok, "确定"},
                    {QMessageBox::Cancel, MsgAnswer::Cancel, "取消"}};
            break;
        case MsgButtons::YesNo:
            list = {{QMessageBox::Yes, MsgAnswer::Yes, "是(&Y)"}, {QMessageBox::No, MsgAnswer::No, "否(&N)"}};
            break;
        case MsgButtons::YesNoCancel:
            list = {{QMessageBox::Yes, MsgAnswer::Yes, "是(&Y)"},
                    {QMessageBox::No, MsgAnswer::No, "否(&N)"},
                    {QMessageBox::Cancel, MsgAnswer::Cancel, "取消"}};
            break;
        case MsgButtons::RetryCancel:
            list = {{QMessageBox::Retry, MsgAnswer::Retry, "重试(&R)"},
                    {QMessageBox::Cancel, MsgAnswer::Cancel, "取消"}};
            break;
    }
    QMessageBox::StandardButtons sbs;
    for (const B& b : list) sbs |= b.sb;
    box.setStandardButtons(sbs);
    // Labels are set only after setStandardButtons, because button() returns a widget only for
    // buttons already on the box.
    for (const B& b : list) box.button(b.sb)->setText(QString::fromUtf8(b.text));
    // The first row is the default button: Ok, Yes or Retry.
    box.setDefaultButton(list.first().sb);
    const int r = box.exec();
    // exec() returns the StandardButton value of the button clicked, which is matched against the
    // rows.
    for (const B& b : list)
        if (r == b.sb) return b.a;
    // Closed with Esc or the close box: the cancelling answer.
    if (buttons == MsgButtons::YesNo) return MsgAnswer::No;
    return buttons == MsgButtons::Ok ? MsgAnswer::Ok : MsgAnswer::Cancel;
}

QStringList QtFilterList(const QString& vbFilter) {
    const QStringList parts = vbFilter.split('|');
    QStringList out;
    // Parts are taken in pairs, so a trailing description without patterns is dropped and an empty
    // filter gives no entries. For example, "Text|*.txt;*.log" becomes "Text (*.txt *.log)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i];
        QString pats = parts[i + 1];
        pats.replace(';', ' ');
        out << QStringLiteral("%1 (%2)").arg(desc, pats);
    }
    return out;
}

QString QtPlatform::OpenFileDialog(const QString& title, const QString& filter, int filterIndex,
                                   QWidget* parent) {
    QFileDialog dlg(parent, title);
    UiLanguage::AdaptFileDialog(dlg);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    const QStringList filters = QtFilterList(filter);
    dlg.setNameFilters(filters);
    // filterIndex counts from 1; zero or a value out of range leaves the dialog's own first filter
    // selected.
    if (filterIndex >= 1 && filterIndex <= filters.size()) dlg.selectNameFilter(filters[filterIndex - 1]);
    // A cancelled dialog, or one that returns no file, gives an empty string.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    return dlg.selectedFiles().first();
}

// The desktop's opener is run and waited for: it exits with an error when no application takes
// the file, which merely starting it would not tell. An opener still running after the wait has
// handed the file on (some wait for the application) and counts as having opened it.
bool QtPlatform::OpenDocument(const QString& path) {
    QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    QStringList args{path};
    if (program.isEmpty()) {
        program = QStandardPaths::findExecutable(QStringLiteral("gio"));
        args = {QStringLiteral("open"), path};
    }
    // With neither opener on the PATH, the answer is whatever QDesktopServices reports.
    if (program.isEmpty()) return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    auto* opener = new QProcess;
    opener->setProgram(program);
    opener->setArguments(args);
    opener->setProcessChannelMode(QProcess::ForwardedChannels);
    opener->start();
    // An opener that never started is deleted at once and counts as a failure.
    if (!opener->waitForStarted()) {
        delete opener;
        return false;
    }
    constexpr int kWaitMs = 15000;
    if (!opener->waitForFinished(kWaitMs)) {
        // Left to run; it is deleted when it ends.
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return true;
    }
    // Only a normal exit with code 0 counts as opened; a crash or any other code is false.
    const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    delete opener;
    return opened;
}

bool QtPlatform::StartProgram(const QString& program, const QStringList& args) {
    // The answer is startDetached's own: true when the process was launched, whatever it does
    // afterwards.
    return QProcess::startDetached(program, args);
}

QString QtPlatform::FindProgram(const QString& name) { return QStandardPaths::findExecutable(name); }

int QtPlatform::ScreenWidth() {
    QScreen* s = QGuiApplication::primaryScreen();
    // Without a primary screen, for example with no display, 800 is reported.
    return s ? s->geometry().width() : 800;
}

QDateTime QtPlatform::Now() { return QDateTime::currentDateTime(); }
