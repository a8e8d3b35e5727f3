// Everything that would block a test or reach outside the program goes through Platform:
// message boxes, the file-open dialog, opening documents, starting programs, the screen width and
// the clock. The program installs QtPlatform; tests install a scripted fake.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class QWidget;

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No, Retry };

class Platform {
public:
    virtual ~Platform() = default;
    // A message box; returns the button pressed.
    virtual MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                             QWidget* parent = nullptr) = 0;
    // A file-open dialog. filter is in the "description|patterns|description|patterns" form.
    // Returns the chosen file's path, or "" when cancelled.
    virtual QString OpenFileDialog(const QString& title, const QString& filter, int filterIndex,
                                   QWidget* parent = nullptr) = 0;
    // Opens a document or folder with the desktop's default application. False when that failed.
    virtual bool OpenDocument(const QString& path) = 0;
    // Starts a program detached. False when it could not be started.
    virtual bool StartProgram(const QString& program, const QStringList& args) = 0;
    // Full path of a program found on the PATH, or "".
    virtual QString FindProgram(const QString& name) = 0;
    virtual int ScreenWidth() = 0;  // pixels
    virtual QDateTime Now() = 0;
};

// The platform in use (a QtPlatform unless a test set another).
Platform& platform();
// Installs p (not owned; null restores the Qt platform).
void setPlatform(Platform* p);

// Shorthand used by every window: a message with an OK button.
void MsgBox(const QString& text, MsgIcon icon, const QString& title, QWidget* parent = nullptr);

// The real platform: Qt dialogs, QDesktopServices, QProcess, the primary screen.
class QtPlatform : public Platform {
public:
    MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                     QWidget* parent) override;
    QString OpenFileDialog(const QString& title, const QString& filter, int filterIndex, QWidget* parent) override;
    bool OpenDocument(const QString& path) override;
    bool StartProgram(const QString& program, const QStringList& args) override;
    QString FindProgram(const QString& name) override;
    int ScreenWidth() override;
    QDateTime Now() override;
};

// "desc|pat;pat|desc|pat" -> Qt's "desc (pat pat);;desc (pat)" list. The description keeps its text;
// the patterns are appended in parentheses only when Qt needs them to filter.
QStringList QtFilterList(const QString& vbFilter);
