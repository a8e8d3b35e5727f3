// A scripted platform for window tests: records every message box and answers from a queue.
#pragma once

#include "platform.h"

#include <QList>
#include <QQueue>
#include <QStringList>

struct ShownMessage {
    QString text;
    QString title;
    MsgIcon icon;
    MsgButtons buttons;
};

class FakePlatform : public Platform {
public:
    FakePlatform();   // installs itself
    ~FakePlatform() override;  // restores the Qt platform

    // Answers for the next message boxes, in order; when empty, the first button's answer.
    QQueue<MsgAnswer> answers;
    // Results of the next file dialogs, in order ("" = cancel); when empty, "".
    QQueue<QString> files;
    int screenWidth = 800;
    QDateTime now = QDateTime(QDate(2004, 5, 7), QTime(9, 30, 15));
    bool openSucceeds = true;
    bool startSucceeds = true;
    QStringList knownPrograms;  // names FindProgram finds (as /usr/bin/<name>)

    QList<ShownMessage> messages;
    struct FileDialogCall { QString title, filter; int filterIndex; };
    QList<FileDialogCall> fileDialogs;
    QStringList openedDocuments;
    QList<QStringList> startedPrograms;  // program followed by its arguments

    // Texts of all messages shown so far.
    QStringList texts() const;
    void clear();

    MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                     QWidget* parent) override;
    QString OpenFileDialog(const QString& title, const QString& filter, int filterIndex, QWidget* parent) override;
    bool OpenDocument(const QString& path) override;
    bool StartProgram(const QString& program, const QStringList& args) override;
    QString FindProgram(const QString& name) override;
    int ScreenWidth() override { return screenWidth; }
    QDateTime Now() override { return now; }
};
