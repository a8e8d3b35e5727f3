// The real platform's OpenDocument: the desktop's opener is run and its exit status decides
// whether the document was opened. A scripted opener on the PATH stands in for it.
#include "platform.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPlatform : public QObject {
    Q_OBJECT
  private slots:
    void openDocumentReportsTheOpenersExitStatus_data() {
        QTest::addColumn<QString>("opener");  // the opener's name on the PATH
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::newRow("xdg-open succeeds") << "xdg-open" << 0 << true;
        QTest::newRow("xdg-open: no application for the file") << "xdg-open" << 3 << false;
        QTest::newRow("xdg-open: the action failed") << "xdg-open" << 4 << false;
        QTest::newRow("gio succeeds") << "gio" << 0 << true;
        QTest::newRow("gio fails") << "gio" << 2 << false;
    }
    void openDocumentReportsTheOpenersExitStatus() {
        QFETCH(QString, opener);
        QFETCH(int, exitCode);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString log = dir.filePath("args.txt");
        {
            QFile script(dir.filePath(opener));
            QVERIFY(script.open(QIODevice::WriteOnly));
            // The script writes each argument it gets on its own line into args.txt and then exits
            // with the row's code. For example, the row "xdg-open: the action failed" gets a
            // script ending in "exit 4", so OpenDocument must return false.
            script.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\nexit %2\n")
                             .arg(log)
                             .arg(exitCode)
                             .toUtf8());
            script.close();
            // Without ExeOwner the script could not be run from PATH.
            QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // The name holds CJK characters and a space, so a path split into parts or badly encoded
        // would not match the expected arguments.
        const QString document = dir.filePath("报表 1.xlsx");
        {
            QFile f(document);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // PATH is narrowed to the temporary folder, so the only opener that can be found is the
        // script this row names. It is restored before the first QCOMPARE because a failed
        // comparison returns from the test at once and would otherwise leave PATH changed for
        // later rows.
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()));
        QtPlatform p;
        const bool result = p.OpenDocument(document);
        qputenv("PATH", oldPath);
        QCOMPARE(result, opened);
        QFile args(log);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList expected = opener == "gio" ? QStringList{"open", document} : QStringList{document};
        // SkipEmptyParts drops the empty piece after the script's last newline.
        QCOMPARE(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts), expected);
    }
};

QTEST_MAIN(TestPlatform)
#include "tst_platform.moc"
