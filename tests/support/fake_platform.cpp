/*
 * Test double for Platform: each call is appended to a public list, and its result comes from a
 * queue or flag that the test sets beforehand. The constructor installs the object through
 * setPlatform and the destructor sets it back to null, so the object must outlive the code that
 * calls the platform. clear() empties the recorded calls but leaves the queued answers and flags
 * as they are.
 */
#include "fake_platform.h"

FakePlatform::FakePlatform() { setPlatform(this); }
FakePlatform::~FakePlatform() { setPlatform(nullptr); }

QStringList FakePlatform::texts() const {
    QStringList out;
    for (const ShownMessage& m : messages) out << m.text;
    return out;
}

void FakePlatform::clear() {
    messages.clear();
    fileDialogs.clear();
    openedDocuments.clear();
    startedPrograms.clear();
}

// The message is recorded before an answer is chosen, so texts() includes it even when a queued
// answer is used. With no queued answer, the affirmative button of the set is returned; for
// example, YesNoCancel gives Yes.
MsgAnswer FakePlatform::MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                               QWidget*) {
    messages.append({text, title, icon, buttons});
    if (!answers.isEmpty()) return answers.dequeue();
    switch (buttons) {
        case MsgButtons::Ok:
        case MsgButtons::OkCancel: return MsgAnswer::Ok;
        case MsgButtons::YesNo:
        case MsgButtons::YesNoCancel: return MsgAnswer::Yes;
        case MsgButtons::RetryCancel: return MsgAnswer::Retry;
    }
    // Reached only for a MsgButtons value outside the listed cases.
    return MsgAnswer::Ok;
}

QString FakePlatform::OpenFileDialog(const QString& title, const QString& filter, int filterIndex, QWidget*) {
    fileDialogs.append({title, filter, filterIndex});
    return files.isEmpty() ? QString() : files.dequeue();
}

bool FakePlatform::OpenDocument(const QString& path) {
    openedDocuments << path;
    return openSucceeds;
}

bool FakePlatform::StartProgram(const QString& program, const QStringList& args) {
    // Recorded as one list with the program first; for example, StartProgram("x", {"-a"}) stores
    // {"x", "-a"}.
    startedPrograms << (QStringList{program} + args);
    return startSucceeds;
}

QString FakePlatform::FindProgram(const QString& name) {
    return knownPrograms.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
}
