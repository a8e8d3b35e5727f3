// Reads a produced .docx back through python-docx (Debian's /usr/bin/python3 and check_docx.py).
#pragma once

#include "test_data.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

// Runs check_docx.py on the file and waits up to 60 seconds. On a timeout or a non-zero exit, it
// puts the script's error output into *error and returns an empty object. Output that is not valid
// JSON sets *error, and the object returned is then empty.
inline QJsonObject ReadDocx(const QString& path, QString* error) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {TestSourceDir() + QStringLiteral("/check_docx.py"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &pe);
    if (pe.error != QJsonParseError::NoError) *error = pe.errorString();
    return doc.object();
}
