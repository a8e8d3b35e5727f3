// The command-line dispatcher: which word is the command, options, exit codes.
#include "appcontext.h"
#include "commandline.h"
#include "test_data.h"

#include <QTest>

class TestCommandLine : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test calls this after every test function; clearing the registry keeps the "echo" command
    // registered in one test from being found by a later one.
    void cleanup() { CommandLine::Clear(); }

    // The first word is the program. "--data-dir" takes the next word as its value, so in the last
    // row "stats" is the folder and "backup" is the command. The "=" form takes no extra word. No
    // command gives an empty name.
    void commandName_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << QStringList{"quelvar"} << "";
        QTest::newRow("data dir only") << QStringList{"quelvar", "--data-dir", "/tmp/x"} << "";
        QTest::newRow("data dir = form") << QStringList{"quelvar", "--data-dir=/tmp/x"} << "";
        QTest::newRow("command") << QStringList{"quelvar", "export", "a.xlsx"} << "export";
        QTest::newRow("after data dir") << QStringList{"quelvar", "--data-dir", "stats", "backup"} << "backup";
    }
    void commandName() {
        QFETCH(QStringList, args);
        QFETCH(QString, name);
        QCOMPARE(CommandLine::CommandName(args), name);
    }

    void runsTheCommandWithItsArguments() {
        TestDataDir data;
        QStringList seen;
        // The handler gets only the words after the command, options included. Its return value
        // comes back from Run unchanged.
        CommandLine::Register("echo", "echo WORD…", [&](AppContext& ctx, const QStringList& args, CommandLine::Io& io) {
            seen = args;
            io.out << ctx.dataDir();
            return CommandLine::Refused;
        });
        QString out, err;
        QTextStream o(&out), e(&err);
        CommandLine::Io io{o, e};
        data.ctx().setDataDir(data.path());
        QCOMPARE(CommandLine::Run(data.ctx(), {"quelvar", "--data-dir", data.path(), "echo", "a", "--x=1"}, io),
                 CommandLine::Refused);
        QCOMPARE(seen, QStringList({"a", "--x=1"}));
        QCOMPARE(out, data.path());
    }

    void unknownCommandIsUsage() {
        TestDataDir data;
        QString out, err;
        QTextStream o(&out), e(&err);
        CommandLine::Io io{o, e};
        // An unregistered name gives the Usage exit code and names the word on the error stream.
        QCOMPARE(CommandLine::Run(data.ctx(), {"quelvar", "nosuch"}, io), CommandLine::Usage);
        QVERIFY(err.contains("未知的命令：nosuch"));
    }

    void options() {
        // Each Take call removes what it matched from args. Values are gathered from both "--by=x"
        // and "--by x" forms, in order. "--record" comes last with no value, so it sets missing,
        // leaving only the file name.
        QStringList args{"a.xlsx", "--where", "x = 1", "--by=年份", "--by", "部门", "--dry-run", "--record"};
        bool missing = false;
        QCOMPARE(CommandLine::TakeOption(args, "--where"), QStringList{"x = 1"});
        QCOMPARE(CommandLine::TakeOption(args, "--by"), QStringList({"年份", "部门"}));
        QVERIFY(CommandLine::TakeFlag(args, "--dry-run"));
        QVERIFY(CommandLine::TakeOption(args, "--record", &missing).isEmpty());
        QVERIFY(missing);
        QCOMPARE(args, QStringList{"a.xlsx"});
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
