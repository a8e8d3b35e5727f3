// The small commands: backup notice, help document, system information, the two about boxes, and
// the choice of the data folder.
#include "aboutboxes.h"
#include "appcontext.h"
#include "fake_platform.h"
#include "helpbackup.h"
#include "mainwindow.h"
#include "openers.h"
#include "photo.h"
#include "shell_openers.h"
#include "shell_test_util.h"
#include "startup.h"
#include "test_data.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {
// Notes where panel 1 stood while each message was shown.
class LocationAwarePlatform : public FakePlatform {
  public:
    // One entry per message shown, in the order shown, holding Location::Text() as it stood at
    // that moment.
    QStringList locations;
    MsgAnswer MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                     QWidget* parent) override {
        // The location is taken before delegating, so it records panel 1 while the message is up,
        // not after the command has finished.
        locations << Location::Text();
        return FakePlatform::MsgBox(text, buttons, icon, title, parent);
    }
};

// The help document as shipped in the source tree.
QString HelpDocument() {
    QFile file(QDir(QString::fromLocal8Bit(qgetenv("QUELVAR_TEST_SOURCE_DIR")))
                   .filePath(QStringLiteral("../../resources/Index/Index.htm")));
    // An unreadable or missing file gives an empty string, which the callers'
    // QVERIFY(!html.isEmpty()) turns into a failure instead of letting the contains() checks pass
    // or fail for the wrong reason.
    if (!file.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(file.readAll());
}
}  // namespace

class TestShellCommands : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void init();
    void cleanup();

    void backupNotice_data();
    void backupNotice();
    void helpOpensTheDocument();
    void helpDocumentPath_data();
    void helpDocumentPath();
    void helpNotOpened_data();
    void helpNotOpened();
    void helpDocumentSaysWhatTheProgramDoes();
    void helpDocumentListsEveryMenuShortcut();
    void sysInfo_data();
    void sysInfo();
    void aboutVurnModalFromMenu();
    void aboutVurnNotModalFromEmblem();
    void aboutScrolls();
    void aboutStopsWhenClosed_data();
    void aboutStopsWhenClosed();
    void dataDir_data();
    void dataDir();

  private:
    // The context that init() registers the openers with. Tests that build a TestDataDir clear
    // these openers and register them again with their own context.
    AppContext ctx_;
};

// In QStandardPaths test mode, the standard locations resolve to test folders instead of the
// user's real ones.
void TestShellCommands::initTestCase() { QStandardPaths::setTestModeEnabled(true); }

void TestShellCommands::init() {
    // A no-op replaces the program's exit, so a command that would end the program leaves the test
    // runner running.
    MainWindow::ExitProgram = [](int) {};
    Shell::RegisterOpeners(ctx_);
}

// The singleton boxes and the main window are unloaded, and the openers are cleared, so each test
// builds them again from nothing.
void TestShellCommands::cleanup() {
    AboutBox::Unload();
    ScrollingAboutBox::Unload();
    MainWindow::Unload();
    Openers::Clear();
}

// ------------------------------------------------------------------ backup notice

void TestShellCommands::backupNotice_data() {
    QTest::addColumn<QString>("dataDir");
    QTest::newRow("beside the program") << "/opt/quelvar/bin/DATA";
    QTest::newRow("user's data location") << Startup::UserDataDir();
    QTest::newRow("Chinese folder name") << "/home/张三/科研/DATA";
}

void TestShellCommands::backupNotice() {
    QFETCH(QString, dataDir);
    LocationAwarePlatform fake;
    TestDataDir td;
    Openers::Clear();
    Shell::RegisterOpeners(td.ctx());
    MainWindow* w = MainWindow::Instance(td.ctx());
    // The data folder is set after the main window exists, so the message must read it when the
    // command runs, not when the window was built.
    td.ctx().setDataDir(dataDir);
    w->M_S_Data->trigger();
    QCOMPARE(fake.messages.size(), 1);
    const ShownMessage& m = fake.messages[0];
    // The data folder is spliced verbatim between fixed text that uses CRLF line breaks. The
    // Chinese-named row checks that the path passes through unchanged.
    QCOMPARE(m.text,
             QStringLiteral("    系统数据存于") + dataDir +
                 QStringLiteral("目录下的VURN.MDB数据库中。其中含有  \r\n\r\n"
                                "科研成果、项目分类、成果分类、奖励等级、奖励部门、鉴定单位等表。 \r\n\r\n"
                                "请注意及时备份此数据库，也可单独导出其中的某一表。     \r\n"));
    QCOMPARE(m.title, QStringLiteral("OstrevinQuelvar"));
    QCOMPARE(m.icon, MsgIcon::Information);
    QCOMPARE(m.buttons, MsgButtons::Ok);
    // Exactly one location is recorded: the backslash-separated menu path, shown while the message
    // was up.
    QCOMPARE(fake.locations, QStringList{QStringLiteral("OstrevinQuelvar\\系统维护\\数据备份与还原")});
    // After the message is closed, panel 1 shows the title again.
    QCOMPARE(w->Panel[0]->text(), QStringLiteral("OstrevinQuelvar"));
}

// ------------------------------------------------------------------ help

void TestShellCommands::helpOpensTheDocument() {
    FakePlatform fake;
    TestDataDir td;
    Openers::Clear();
    Shell::RegisterOpeners(td.ctx());
    MainWindow* w = MainWindow::Instance(td.ctx());
    w->M_Help_Online->trigger();
    QCOMPARE(fake.openedDocuments,
             QStringList{Shell::HelpDocumentPath(QCoreApplication::applicationDirPath())});
    QVERIFY(fake.messages.isEmpty());
    // When the opener fails and no document lies beside the test binary, the missing-document
    // message is expected.
    fake.openSucceeds = false;  // nothing opened it: the user is told (here: no document beside the test)
    // Toolbar button 13 runs the same command. It is still recorded as an opening attempt, which
    // makes two entries.
    w->clickToolbarButton(13);
    QCOMPARE(fake.openedDocuments.size(), 2);
    QCOMPARE(fake.messages.size(), 1);
    // The message shows the path with native separators.
    const QString path = QDir::toNativeSeparators(fake.openedDocuments.last());
    QCOMPARE(fake.messages[0].text, QStringLiteral("找不到帮助文档“") + path + QStringLiteral("”。"));
    QCOMPARE(fake.messages[0].title, td.ctx().appTitle());
    QCOMPARE(fake.messages[0].icon, MsgIcon::Exclamation);
}

// Only "opened" expects no message. An existing document that no opener accepts gets a message
// naming its path, while a missing document gets the "not found" text.
void TestShellCommands::helpNotOpened_data() {
    QTest::addColumn<bool>("exists");   // the document is there
    QTest::addColumn<bool>("opens");    // the desktop's opener succeeds
    QTest::addColumn<QString>("text");  // the message, "<path>" for the document's path; "" none
    QTest::newRow("opened") << true << true << "";
    QTest::newRow("no browser") << true << false
                                << "无法用浏览器打开帮助文档。\r\n帮助文档位于：\r\n<path>\r\n"
                                   "可以用浏览器打开这个文件。";
    QTest::newRow("document missing") << false << false << "找不到帮助文档“<path>”。";
}

void TestShellCommands::helpNotOpened() {
    QFETCH(bool, exists);
    QFETCH(bool, opens);
    QFETCH(QString, text);
    FakePlatform fake;
    fake.openSucceeds = opens;
    QTemporaryDir dir;
    // A subfolder with a CJK name checks that non-ASCII paths reach the opener and the message
    // intact.
    const QString path = QDir(dir.path()).filePath(QStringLiteral("帮助/Index.htm"));
    if (exists) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Shell::OpenHelpDocument(path, QStringLiteral("东方Quelvar"));
    // In every row, even when the file is missing, the path is handed to the opener exactly once.
    QCOMPARE(fake.openedDocuments, QStringList{path});
    if (text.isEmpty()) {
        QVERIFY(fake.messages.isEmpty());
        return;
    }
    QCOMPARE(fake.messages.size(), 1);
    QCOMPARE(fake.messages[0].text, text.replace(QStringLiteral("<path>"), QDir::toNativeSeparators(path)));
    QCOMPARE(fake.messages[0].title, QStringLiteral("东方Quelvar"));
    QCOMPARE(fake.messages[0].icon, MsgIcon::Exclamation);
    QCOMPARE(fake.messages[0].buttons, MsgButtons::Ok);
}

// The document beside the program is used when present. Otherwise the one under share/quelvar next
// to bin is used. When neither exists, the beside-the-program path is returned anyway.
void TestShellCommands::helpDocumentPath_data() {
    QTest::addColumn<QString>("present");   // where a document lies, relative to a prefix
    QTest::addColumn<QString>("expected");  // the path opened, relative to the prefix
    QTest::newRow("beside the program") << "bin/Index/Index.htm"
                                        << "bin/Index/Index.htm";
    QTest::newRow("installed") << "share/quelvar/Index/Index.htm"
                               << "share/quelvar/Index/Index.htm";
    QTest::newRow("missing") << ""
                             << "bin/Index/Index.htm";
}

void TestShellCommands::helpDocumentPath() {
    QFETCH(QString, present);
    QFETCH(QString, expected);
    QTemporaryDir prefix;
    QDir(prefix.path()).mkpath(QStringLiteral("bin"));
    if (!present.isEmpty()) {
        const QString file = prefix.filePath(present);
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Both sides are compared as cleaned paths, so the result may not keep ".." parts or doubled
    // separators.
    QCOMPARE(Shell::HelpDocumentPath(prefix.filePath(QStringLiteral("bin"))),
             QDir::cleanPath(prefix.filePath(expected)));
}

void TestShellCommands::helpDocumentSaysWhatTheProgramDoes() {
    const QString html = HelpDocument();
    QVERIFY(!html.isEmpty());
    // 输照片 refuses files over its limits: the help names the same limits.
    QVERIFY(html.contains(QStringLiteral("照片文件不能超过 %1 MB").arg(Photo::MaxFileBytes / (1024 * 1024))));
    // The pixel limit is named in units of ten thousand (万). For example, 2000000 pixels would
    // read 200 万像素.
    QVERIFY(html.contains(QStringLiteral("图片不能超过 %1 万像素").arg(Photo::MaxPixels / 10000)));
    QVERIFY(!html.contains(QStringLiteral("大小不限")));
    // 包含/不包含 take the typed text literally: the help teaches no wildcards.
    QVERIFY(html.contains(QStringLiteral("不使用通配符")));
    QVERIFY(!html.contains(QStringLiteral("代表任意多个字符")));
}

// The shortcut table names every shortcut of the main window's menus beside its menu item, so
// that a menu item added or moved to another key does not leave the table stale.
void TestShellCommands::helpDocumentListsEveryMenuShortcut() {
    const QString html = HelpDocument();
    QVERIFY(!html.isEmpty());
    TestDataDir td;
    MainWindow* w = MainWindow::Instance(td.ctx());
    int listed = 0;
    // Only the items directly in each top-level menu are checked. Every top-level action must
    // carry a menu.
    for (QAction* top : w->menuBar()->actions()) {
        QVERIFY(top->menu());
        for (QAction* a : top->menu()->actions()) {
            if (a->shortcut().isEmpty()) continue;
            // The row must match exactly. PortableText gives the same key names on every platform,
            // for example "Ctrl+S".
            const QString row = QStringLiteral("<td><kbd>%1</kbd></td><td>%2</td>")
                                    .arg(a->shortcut().toString(QKeySequence::PortableText), a->text());
            QVERIFY2(html.contains(row), qPrintable(QStringLiteral("missing from the help: ") + row));
            ++listed;
        }
    }
    // This keeps a menu bar with no shortcuts at all from passing without checking anything.
    QVERIFY(listed > 0);
}

// ------------------------------------------------------------------ system information

void TestShellCommands::sysInfo_data() {
    // True clicks AboutBox's button, false clicks ScrollingAboutBox's. The two buttons have
    // different captions.
    QTest::addColumn<bool>("aboutVurn");  // which box's button
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("started");  // "" when the message is expected
    QTest::newRow("frmAboutVURN, no tool") << true << QStringList() << true << "";
    QTest::newRow("frmAbout, no tool") << false << QStringList() << true << "";
    QTest::newRow("frmAboutVURN, tool found")
        << true << QStringList{"kinfocenter"} << true << "/usr/bin/kinfocenter";
    // gnome-system-monitor comes first in the installed list, yet hardinfo is started. The
    // command's own order of preference decides, not the order in which tools are known.
    QTest::newRow("frmAbout, first tool preferred")
        << false << QStringList{"gnome-system-monitor", "hardinfo"} << true << "/usr/bin/hardinfo";
    // A tool that is found but fails to start gives the same "unavailable" message as having no
    // tool.
    QTest::newRow("frmAbout, tool does not start") << false << QStringList{"hardinfo"} << false << "";
}

void TestShellCommands::sysInfo() {
    QFETCH(bool, aboutVurn);
    QFETCH(QStringList, installed);
    QFETCH(bool, starts);
    QFETCH(QString, started);
    FakePlatform fake;
    TestDataDir td;
    Openers::Clear();
    Shell::RegisterOpeners(td.ctx());
    fake.knownPrograms = installed;
    fake.startSucceeds = starts;
    QDialog* box;
    QPushButton* button;
    if (aboutVurn) {
        AboutBox::Open(td.ctx(), false);
        box = AboutBox::Instance(td.ctx());
        button = AboutBox::Instance(td.ctx())->cmdSysInfo;
        QCOMPARE(button->text(), QStringLiteral("系统信息"));
    } else {
        ScrollingAboutBox::Open(td.ctx());
        box = ScrollingAboutBox::Instance(td.ctx());
        button = ScrollingAboutBox::Instance(td.ctx())->cmdSysInfo;
        QCOMPARE(button->text(), QStringLiteral("系统信息(&S)"));
    }
    QTest::mouseClick(button, Qt::LeftButton);
    if (started.isEmpty()) {
        QCOMPARE(fake.messages.size(), 1);
        QCOMPARE(fake.messages[0].text, QStringLiteral("此时系统信息不可用"));
        QCOMPARE(fake.messages[0].icon, MsgIcon::None);
        QCOMPARE(fake.messages[0].buttons, MsgButtons::Ok);
        // The message's title is the caption of whichever box was clicked.
        QCOMPARE(fake.messages[0].title, box->windowTitle());
    } else {
        QVERIFY(fake.messages.isEmpty());
        // The tool is started with its path alone and no arguments.
        QCOMPARE(fake.startedPrograms, QList<QStringList>{QStringList{started}});
    }
}

// ------------------------------------------------------------------ about boxes

void TestShellCommands::aboutVurnModalFromMenu() {
    FakePlatform fake;
    TestDataDir td;
    Openers::Clear();
    Shell::RegisterOpeners(td.ctx());
    MainWindow* w = MainWindow::Instance(td.ctx());
    td.ctx().setUserInfo(QStringLiteral("某研究院"), td.ctx().userName());
    QString caption, title, label;
    bool modal = false;
    // The box opens modally, so trigger() blocks in its event loop. This zero-delay timer fires
    // inside that loop to read the box and close it with OK. Any other modal widget is closed
    // instead, so the test cannot hang, and modal then stays false.
    QTimer::singleShot(0, [&] {
        QWidget* active = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<AboutBox*>(active)) {
            modal = true;
            caption = box->windowTitle();
            title = box->lblTitle->text();
            label = box->Label1->text();
            box->cmdOK->click();
        } else if (active) {
            active->close();
        }
    });
    w->M_Help_About->trigger();  // returns when the box is closed
    QVERIFY(modal);
    // The caption is 33 spaces followed by the text.
    QCOMPARE(caption, QString(33, QLatin1Char(' ')) + QStringLiteral("关于VURN"));
    QCOMPARE(title, QStringLiteral("某研究院"));
    QCOMPARE(label, QStringLiteral("Quelvar"));
    // Closing the box with OK unloads it.
    QVERIFY(!AboutBox::IsLoaded());
}

void TestShellCommands::aboutVurnNotModalFromEmblem() {
    FakePlatform fake;
    TestDataDir td;
    Openers::Clear();
    Shell::RegisterOpeners(td.ctx());
    MainWindow* w = MainWindow::Instance(td.ctx());
    w->emblemPressed(Qt::LeftButton);  // returns at once
    QVERIFY(AboutBox::IsLoaded());
    AboutBox* box = AboutBox::Instance(td.ctx());
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QVERIFY(!QApplication::activeModalWidget());
    // There is no close button in the title bar, so OK and Escape are the ways out.
    QVERIFY(!(box->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(box->cmdOK->isDefault());
    QTest::keyClick(box, Qt::Key_Escape);  // the cancel button's key closes it too
    QVERIFY(!AboutBox::IsLoaded());
}

void TestShellCommands::aboutScrolls() {
    FakePlatform fake;
    TestDataDir td;
    Openers::Clear();
    Shell::RegisterOpeners(td.ctx());
    // The first four paragraphs are fixed. section(..., 4) takes everything after the fourth
    // separator, so only that prefix is compared.
    QCOMPARE(ScrollingAboutBox::ScrollText(), QStringLiteral("    欢迎使用“Quelvar”。\r\n\r\n"
                                                    "本系统主要用于管理科研成果数据库，\r\n\r\n"
                                                    "可在ＷＩＮ９Ｘ及以上操作系统上使用，\r\n\r\n"
                                                    "建议在800×600以上显示分辩率下使用。 \r\n\r\n") +
                                         ScrollingAboutBox::ScrollText().section(QStringLiteral("\r\n\r\n"), 4));
    // The text has exactly six paragraph separators.
    QCOMPARE(ScrollingAboutBox::ScrollText().count(QStringLiteral("\r\n\r\n")), 6);

    MainWindow* w = MainWindow::Instance(td.ctx());
    // The organisation is set after the main window exists but before the box opens, so the title
    // checked below shows that it is read when the box is activated.
    td.ctx().setUserInfo(QStringLiteral("某研究院"), td.ctx().userName());  // set when the box is activated, not when loaded
    // The right button opens the scrolling box, where the left button opens AboutBox.
    w->emblemPressed(Qt::RightButton);
    QVERIFY(ScrollingAboutBox::IsLoaded());
    ScrollingAboutBox* box = ScrollingAboutBox::Instance(td.ctx());
    QVERIFY(!box->isModal());
    box->restartScrolling();
    QCOMPARE(box->windowTitle(), QStringLiteral("关于……"));
    QCOMPARE(box->lblTitle->text(), QStringLiteral("某研究院"));
    QCOMPARE(box->Label1->text(), QStringLiteral("Quelvar"));
    QCOMPARE(box->Label2->text(), QStringLiteral("V1.0"));
    QVERIFY(box->ScrollTimer->isActive());
    QCOMPARE(box->ScrollTimer->interval(), 41);

    ScrollBox* s = box->picScroll;
    const int bottom = s->height();
    // Scrolling starts with the text's top at the area's bottom edge. Each Step raises it by one
    // pixel: with a height of 200, Top goes 200, then 199, then 198.
    QCOMPARE(s->Top(), bottom);
    QVERIFY(s->TextHeight() > 0);
    s->Step();
    s->Step();
    QCOMPARE(s->Top(), bottom - 2);
    // Once the whole text has gone above the top, it starts again below the bottom edge.
    while (s->Top() > -s->TextHeight()) s->Step();
    QCOMPARE(s->Top(), -s->TextHeight());  // the last line just left the area
    // One step past -TextHeight, Top jumps back to the bottom instead of continuing upward.
    s->Step();
    QCOMPARE(s->Top(), bottom);
    // A new activation starts the one scroll again from the bottom.
    s->Step();
    box->restartScrolling();
    QCOMPARE(s->Top(), bottom);
    // Restarting reuses the single timer instead of adding another.
    QCOMPARE(box->findChildren<QTimer*>().size(), 1);
    QVERIFY(box->ScrollTimer->isActive());
    // And it really moves with the event loop running.
    QTRY_VERIFY(s->Top() < bottom);
}

void TestShellCommands::aboutStopsWhenClosed_data() {
    QTest::addColumn<bool>("okButton");
    QTest::newRow("确  定") << true;
    QTest::newRow("close box") << false;
}

void TestShellCommands::aboutStopsWhenClosed() {
    QFETCH(bool, okButton);
    FakePlatform fake;
    TestDataDir td;
    Openers::Clear();
    Shell::RegisterOpeners(td.ctx());
    ScrollingAboutBox::Open(td.ctx());
    // QPointers become null when their objects are deleted, so the checks after closing do not
    // touch freed memory.
    QPointer<ScrollingAboutBox> box = ScrollingAboutBox::Instance(td.ctx());
    box->restartScrolling();
    QPointer<QTimer> timer = box->ScrollTimer;
    QVERIFY(timer->isActive());
    if (okButton) {
        QCOMPARE(box->cmdOK->text(), QStringLiteral("确  定"));
        QTest::mouseClick(box->cmdOK, Qt::LeftButton);
    } else {
        box->close();
    }
    QVERIFY(!ScrollingAboutBox::IsLoaded());
    // The timer may already be gone along with the box, or it must at least be stopped.
    QVERIFY(!timer || !timer->isActive());
    // The box may be destroyed on a later pass of the event loop, so QTRY waits for it.
    QTRY_VERIFY(box.isNull());  // released
}

// ------------------------------------------------------------------ data folder

void TestShellCommands::dataDir_data() {
    QTest::addColumn<QStringList>("args");     // "<tmp>" stands for a fresh temporary folder
    QTest::addColumn<QString>("appDir");       // relative to <tmp>; "<file>" names a plain file
    QTest::addColumn<QStringList>("present");  // files made first, relative to <tmp>
    QTest::addColumn<QString>("expected");     // "<user>" for the user's data location
    const QStringList none;
    const QStringList installed{"share/quelvar/Index/Index.htm"};
    QTest::newRow("--data-dir DIR") << QStringList{"quelvar", "--data-dir", "<tmp>/my data/q"} << "bin"
                                    << none << "<tmp>/my data/q";
    // A trailing slash is dropped, so the row expects "<tmp>/q2".
    QTest::newRow("--data-dir=DIR") << QStringList{"quelvar", "--data-dir=<tmp>/q2/"} << "bin" << none
                                    << "<tmp>/q2";
    QTest::newRow("default beside the program")
        << QStringList{"quelvar"} << "bin" << none << "<tmp>/bin/DATA";
    // The program folder is a plain file, so no DATA folder can be made under it. Resolution falls
    // back to the user's location and must leave nothing behind.
    QTest::newRow("folder beside the program cannot be made")
        << QStringList{"quelvar"} << "<file>" << none << "<user>";
    // An installed layout sends data to the user's location even though bin is writable.
    QTest::newRow("installed, bin writable") << QStringList{"quelvar"} << "bin" << installed << "<user>";
    QTest::newRow("installed, --data-dir")
        << QStringList{"quelvar", "--data-dir", "<tmp>/q3"} << "bin" << installed << "<tmp>/q3";
    // A register already lying beside the program wins over the installed layout.
    QTest::newRow("installed, register left beside the program")
        << QStringList{"quelvar"} << "bin" << (installed + QStringList{"bin/DATA/VURN.MDB"})
        << "<tmp>/bin/DATA";
}

void TestShellCommands::dataDir() {
    QFETCH(QStringList, args);
    QFETCH(QString, appDir);
    QFETCH(QStringList, present);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    // The root is cleaned so that the substituted expected paths compare equal to the resolved
    // ones.
    const QString root = QDir::cleanPath(tmp.path());
    for (const QString& p : present) {
        const QString file = root + QLatin1Char('/') + p;
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    for (QString& a : args) a.replace(QStringLiteral("<tmp>"), root);
    QString app = root + QLatin1Char('/') + appDir;
    if (appDir == QLatin1String("<file>")) {
        app = root + QStringLiteral("/program");  // a file where the folder would be
        QFile f(app);
        QVERIFY(f.open(QIODevice::WriteOnly));
    } else {
        QDir().mkpath(app);
    }
    expected.replace(QStringLiteral("<tmp>"), root);

    const bool user = expected == QLatin1String("<user>");
    if (user) expected = Startup::UserDataDir();

    const QString dir = Startup::ResolveDataDir(args, app);
    QCOMPARE(dir, expected);
    if (user) QVERIFY(!QFileInfo::exists(app + QStringLiteral("/DATA")));  // nothing left beside it
    // The resolved folder must exist and be writable after the call, even in rows where nothing
    // was there before.
    QVERIFY(QFileInfo(dir).isDir());
    QVERIFY(Startup::IsWritableDir(dir));
}

QTEST_MAIN(TestShellCommands)
#include "tst_shellcmds.moc"
