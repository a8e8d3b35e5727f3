// The main window: start-up, commands of the menus, tool bar and emblem, status bar and clock,
// and the scaling of its controls to the screen.
#include "appcontext.h"
#include "catalog.h"
#include "engine.h"
#include "fake_platform.h"
#include "layout.h"
#include "mainwindow.h"
#include "openers.h"
#include "pictures.h"
#include "shell_test_util.h"
#include "test_data.h"
#include "userinfodialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

// Tests of MainWindow: start-up from the data folder, commands from the menus, tool bar and
// emblem, the status bar panels and clock, and the scaling of controls to the screen width.
class TestMainWindow : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void startup_data();
    void startup();
    void startupUnreadableDatabase();

    void menuCommands_data();
    void menuCommands();
    void toolbar_data();
    void toolbar();
    void statisticsButton();
    void commandsWithoutOrFailingOpeners();
    void exitRunsNoCloseHandling();
    void emblemButtons_data();
    void emblemButtons();

    void panelWidths_data();
    void panelWidths();
    void clock_data();
    void clock();
    void locationShowsInPanel1();

    void scaling_data();
    void scaling();
    void backgroundFitsItsPlace_data();
    void backgroundFitsItsPlace();
    void layoutTagsAndLines();

  private:
    // Codes handed to MainWindow::ExitProgram; init swaps in a hook that records them, so an exit
    // command does not end the test run.
    QList<int> exitCalls_;
};

void TestMainWindow::init() {
    exitCalls_.clear();
    // ExitProgram is static and the hook captures this, so it stays valid while the test object
    // lives; it is set again before each case.
    MainWindow::ExitProgram = [this](int code) { exitCalls_ << code; };
}

void TestMainWindow::cleanup() {
    // Unloading both singletons and clearing the openers means each case builds a new MainWindow
    // with no openers left registered.
    MainWindow::Unload();
    UserInfoDialog::Unload();
    Openers::Clear();
}

// ------------------------------------------------------------------ start-up

void TestMainWindow::startup_data() {
    QTest::addColumn<QString>("sql");  // shapes 用户信息 after the schema is created
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("user");
    // An empty sql keeps the row the schema creates, which gives the defaults Ostrevin and 科技办.
    QTest::newRow("first start's row") << ""
                                       << "Ostrevin"
                                       << "科技办";
    QTest::newRow("empty table") << "DELETE FROM 用户信息"
                                 << "Ostrevin"
                                 << "科技办";
    // A null unit brings back the default user as well, even though 用户姓名 is set to 张三.
    QTest::newRow("null unit") << "UPDATE 用户信息 SET 单位名称=NULL, 用户姓名='张三'"
                               << "Ostrevin"
                               << "科技办";
    // With a unit but a null user, the unit is kept and only the user falls back to its default.
    QTest::newRow("unit, null user") << "UPDATE 用户信息 SET 单位名称='华东理工大学', 用户姓名=NULL"
                                     << "华东理工大学"
                                     << "科技办";
    QTest::newRow("unit and user") << "UPDATE 用户信息 SET 单位名称='华东理工大学', 用户姓名='王五'"
                                   << "华东理工大学"
                                   << "王五";
    // Only the first row is read, so the inserted second row changes nothing.
    QTest::newRow("only the first row counts")
        << "INSERT INTO 用户信息 (单位名称, 用户姓名) VALUES ('第二单位', '第二人')"
        << "Ostrevin"
        << "科技办";
    // "<new>" stands for a data folder that does not exist yet; start-up creates the database file
    // there, as the VURN.MDB check shows.
    QTest::newRow("new data folder") << "<new>"
                                     << "Ostrevin"
                                     << "科技办";
}

void TestMainWindow::startup() {
    QFETCH(QString, sql);
    QFETCH(QString, unit);
    QFETCH(QString, user);
    FakePlatform fake;
    TestDataDir td;
    if (sql == QLatin1String("<new>")) {
        td.ctx().setDataDir(td.path() + QStringLiteral("/a/DATA"));
    } else if (!sql.isEmpty()) {
        QVERIFY(RunSql(td.dbPath(), sql));
    }
    // Clearing the context's user info means the expected unit and user can only come from
    // start-up itself.
    td.ctx().setUserInfo(QString(), QString());

    // Instance builds the window on its first call, and cleanup's Unload drops it again.
    MainWindow* w = MainWindow::Instance(td.ctx());
    // The title is the unit name followed by "Quelvar", and it also shows in panel 0 and in the
    // context.
    const QString title = unit + QStringLiteral("Quelvar");
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->Label1->text(), unit);
    QCOMPARE(w->Panel[0]->text(), title);
    QCOMPARE(td.ctx().appTitle(), title);
    QCOMPARE(td.ctx().unitName(), unit);
    QCOMPARE(td.ctx().userName(), user);
    // The lists the query windows offer come from the catalog.
    QCOMPARE(Catalog::CodeTableNames(), QStringList({"成果分类", "项目分类", "鉴定单位", "奖励等级", "奖励部门"}));
    QStringList textItems;
    // Items with a codeList come from code tables; only the rest are collected and compared in
    // order.
    for (const Catalog::ColumnDef* c : Catalog::QueryItems())
        if (!c->codeList) textItems << c->name;
    QCOMPARE(textItems, QStringList({"成果名称", "获奖时间", "起始时间", "终止时间", "奖金总额", "鉴定时间", "项目人员"}));
    // After start-up the database file exists in the data folder and the context holds an open
    // connection.
    QVERIFY(QFile::exists(td.ctx().dataDir() + QStringLiteral("/VURN.MDB")));
    QVERIFY(td.ctx().db());
    QVERIFY(fake.messages.isEmpty());
}

void TestMainWindow::startupUnreadableDatabase() {
    // A file that is not a database: start-up shows the defaults, reports nothing and leaves it alone.
    FakePlatform fake;
    TestDataDir td(false);
    const QByteArray junk = QByteArray("This is not a database file.\n").repeated(100);
    {
        QFile f(td.dbPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    MainWindow* w = MainWindow::Instance(td.ctx());
    QCOMPARE(w->windowTitle(), QStringLiteral("OstrevinQuelvar"));
    QCOMPARE(w->Label1->text(), QStringLiteral("Ostrevin"));
    QCOMPARE(td.ctx().userName(), QStringLiteral("科技办"));
    QVERIFY(fake.messages.isEmpty());
    QFile f(td.dbPath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Start-up left the file exactly as it was written.
    QCOMPARE(f.readAll(), junk);
}

// ------------------------------------------------------------------ commands

void TestMainWindow::menuCommands_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    QTest::addColumn<QString>("call");  // "" for 退出系统
    QTest::newRow("M_S_User") << "M_S_User"
                              << "用户信息" << QKeySequence("Ctrl+U") << "FrmUser 0";
    QTest::newRow("M_S_Data") << "M_S_Data"
                              << "数据备份" << QKeySequence("Ctrl+B") << "Backup 0";
    QTest::newRow("M_S_Import") << "M_S_Import"
                                << "数据导入" << QKeySequence("Ctrl+L") << "FrmImport 0";
    QTest::newRow("M_S_Exit") << "M_S_Exit"
                              << "退出系统" << QKeySequence("Ctrl+X") << "";
    QTest::newRow("M_I_Manage") << "M_I_Manage"
                                << "信息维护" << QKeySequence("Ctrl+M") << "FrmManage 0";
    QTest::newRow("M_I_Display") << "M_I_Display"
                                 << "信息显示" << QKeySequence("Ctrl+D") << "FrmTable 0";
    QTest::newRow("M_I_Sort") << "M_I_Sort"
                              << "信息排序" << QKeySequence("Ctrl+S") << "FrmSort 0";
    QTest::newRow("M_I_Query") << "M_I_Query"
                               << "信息查询" << QKeySequence("Ctrl+F") << "FrmQuery 0";
    QTest::newRow("M_I_Stats") << "M_I_Stats"
                               << "信息统计" << QKeySequence("Ctrl+T") << "FrmStats 0";
    // The five code-table commands all call frmCode, with 1 to 5 in menu order.
    QTest::newRow("M_I_B1") << "M_I_B1"
                            << "项目分类" << QKeySequence("Ctrl+I") << "frmCode 1";
    QTest::newRow("M_I_B2") << "M_I_B2"
                            << "成果分类" << QKeySequence("Ctrl+C") << "frmCode 2";
    QTest::newRow("M_I_B3") << "M_I_B3"
                            << "奖励等级" << QKeySequence("Ctrl+G") << "frmCode 3";
    QTest::newRow("M_I_B4") << "M_I_B4"
                            << "奖励部门" << QKeySequence("Ctrl+O") << "frmCode 4";
    QTest::newRow("M_I_B5") << "M_I_B5"
                            << "鉴定单位" << QKeySequence("Ctrl+E") << "frmCode 5";
    QTest::newRow("M_Help_Online") << "M_Help_Online"
                                   << "在线帮助" << QKeySequence("Ctrl+H") << "Help 0";
    // The menu's About passes 1; the left emblem button opens the same window with 0.
    QTest::newRow("M_Help_About") << "M_Help_About"
                                  << "关于VURN" << QKeySequence("Ctrl+A") << "frmAboutVURN 1";
}

void TestMainWindow::menuCommands() {
    QFETCH(QString, action);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    QFETCH(QString, call);
    FakePlatform fake;
    TestDataDir td;
    OpenerRecorder rec;
    MainWindow* w = MainWindow::Instance(td.ctx());
    // Actions are found by object name, so each row's first column must match an action's
    // objectName.
    auto* a = w->findChild<QAction*>(action);
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->shortcut(), shortcut);

    // The shortcut, typed into the active main window, runs the command.
    w->show();
    w->activateWindow();
    // A shortcut reaches only the active window, so the window is shown and activated before the
    // keys are typed.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keySequence(w, shortcut);
    // An empty call stands for exit: ExitProgram got code 0 and no opener ran.
    if (call.isEmpty()) {
        QCOMPARE(exitCalls_, QList<int>{0});
        QVERIFY(rec.calls.isEmpty());
        return;
    }
    // OpenerRecorder keeps each opener call as its name and argument, such as "FrmUser 0".
    QCOMPARE(rec.calls, QStringList{call});
    const QString title = td.ctx().appTitle();
    if (call.startsWith(QLatin1String("frmCode"))) {
        // The code tables window runs while panel 1 names it; afterwards the title alone.
        QCOMPARE(rec.locations, QStringList{title + QStringLiteral("\\信息编码")});
    }
    // Once the command returns, panel 0 is back to the title alone.
    QCOMPARE(w->Panel[0]->text(), title);
    QVERIFY(exitCalls_.isEmpty());
}

void TestMainWindow::toolbar_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("tip");  // "" for a separator
    QTest::addColumn<QString>("call");
    QTest::newRow("1") << 1 << "用户信息"
                       << "FrmUser 0";
    QTest::newRow("2") << 2 << "数据备份"
                       << "Backup 0";
    // "<exit>" marks the exit button, which calls ExitProgram instead of an opener.
    QTest::newRow("3") << 3 << "退出系统"
                       << "<exit>";
    QTest::newRow("4") << 4 << ""
                       << "";
    QTest::newRow("5") << 5 << "信息维护"
                       << "FrmManage 0";
    QTest::newRow("6") << 6 << ""
                       << "";
    QTest::newRow("7") << 7 << "信息显示"
                       << "FrmTable 0";
    QTest::newRow("8") << 8 << "信息排序"
                       << "FrmSort 0";
    QTest::newRow("9") << 9 << "信息查询"
                       << "FrmQuery 0";
    QTest::newRow("10") << 10 << ""
                        << "";
    QTest::newRow("11") << 11 << "信息编码"
                        << "frmCode 1";
    QTest::newRow("12") << 12 << ""
                        << "";
    QTest::newRow("13") << 13 << "在线帮助"
                        << "Help 0";
    QTest::newRow("14") << 14 << "关于VURN"
                        << "frmAboutVURN 1";
}

void TestMainWindow::statisticsButton() {
    FakePlatform fake;
    TestDataDir td;
    OpenerRecorder rec;
    MainWindow* w = MainWindow::Instance(td.ctx());
    QCOMPARE(w->StatisticsButton->toolTip(), QStringLiteral("信息统计"));
    QVERIFY(!w->StatisticsButton->icon().isNull());
    w->StatisticsButton->trigger();
    QCOMPARE(rec.calls, QStringList{"FrmStats 0"});
}

void TestMainWindow::toolbar() {
    QFETCH(int, position);
    QFETCH(QString, tip);
    QFETCH(QString, call);
    FakePlatform fake;
    TestDataDir td;
    OpenerRecorder rec;
    MainWindow* w = MainWindow::Instance(td.ctx());
    // The fourteen numbered positions, and the 信息统计 button between 信息查询 (9) and the separator (10).
    QCOMPARE(w->Toolbar1->actions().size(), 15);
    QCOMPARE(w->Toolbar1->actions().at(9), w->StatisticsButton);
    QAction* a = w->ToolbarButton(position);
    // Positions 1 to 9 sit at index position - 1 and positions 10 to 14 at index position, shifted
    // by the statistics button at index 9; position 10, for example, is index 10.
    QCOMPARE(a, w->Toolbar1->actions().at(position <= 9 ? position - 1 : position));
    if (tip.isEmpty()) {
        QVERIFY(a->isSeparator());
        // Clicking a separator position runs nothing and does not exit.
        w->clickToolbarButton(position);
        QVERIFY(rec.calls.isEmpty());
        QVERIFY(exitCalls_.isEmpty());
        return;
    }
    QCOMPARE(a->toolTip(), tip);
    QVERIFY(!a->icon().isNull());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The click goes to the tool button widget shown for the action, not to the action itself.
    QWidget* button = w->Toolbar1->widgetForAction(a);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    if (call == QLatin1String("<exit>")) {
        QCOMPARE(exitCalls_, QList<int>{0});
        QVERIFY(rec.calls.isEmpty());
    } else {
        QCOMPARE(rec.calls, QStringList{call});
    }
}

void TestMainWindow::commandsWithoutOrFailingOpeners() {
    FakePlatform fake;
    TestDataDir td;
    MainWindow* w = MainWindow::Instance(td.ctx());
    // The first pass has no openers at all; the second has openers that throw EngineError. In
    // both, commands must show no message, leave the title in panel 0 and not exit.
    for (int failing = 0; failing < 2; ++failing) {
        Openers::Clear();
        if (failing) {
            // Only these four openers throw; the others stay unregistered in the failing pass too.
            for (const char* name : {Openers::User, Openers::Manage, Openers::Codes, Openers::Help})
                Openers::Register(QString::fromLatin1(name), [](int) {
                    throw EngineError(EngineErr::FileNotFound, QStringLiteral("找不到文件"));
                });
        }
        for (int pos = 1; pos <= 14; ++pos)
            if (pos != 3) w->clickToolbarButton(pos);
        // Both emblem buttons run along with the tool bar commands, without openers or with
        // failing ones.
        w->emblemPressed(Qt::LeftButton);
        w->emblemPressed(Qt::RightButton);
    }
    QCOMPARE(w->Panel[0]->text(), td.ctx().appTitle());
    QVERIFY(fake.messages.isEmpty());
    QVERIFY(exitCalls_.isEmpty());
}

void TestMainWindow::exitRunsNoCloseHandling() {
    // 退出系统 ends the run at once: an open child window is not closed and its location stays.
    FakePlatform fake;
    TestDataDir td;
    MainWindow* w = MainWindow::Instance(td.ctx());
    // A child window is open and its location shows in panel 0.
    UserInfoDialog* user = UserInfoDialog::Instance(td.ctx());
    user->showLocation();
    w->M_S_Exit->trigger();
    QCOMPARE(exitCalls_, QList<int>{0});
    QVERIFY(UserInfoDialog::IsLoaded());
    // Panel 0 still shows the child's location, since closing it would have put back the title.
    QCOMPARE(w->Panel[0]->text(), td.ctx().appTitle() + QStringLiteral("\\用户信息"));
}

void TestMainWindow::emblemButtons_data() {
    QTest::addColumn<int>("button");   // the button that went down
    QTest::addColumn<int>("buttons");  // all buttons down at that moment
    QTest::addColumn<QString>("call");
    QTest::newRow("left alone") << int(Qt::LeftButton) << int(Qt::LeftButton) << "frmAboutVURN 0";
    QTest::newRow("right alone") << int(Qt::RightButton) << int(Qt::RightButton) << "frmAbout 0";
    // Left pressed while right is held down opens nothing, and neither does the middle button.
    QTest::newRow("left with right") << int(Qt::LeftButton) << int(Qt::LeftButton | Qt::RightButton) << "";
    QTest::newRow("middle") << int(Qt::MiddleButton) << int(Qt::MiddleButton) << "";
}

void TestMainWindow::emblemButtons() {
    QFETCH(int, button);
    QFETCH(int, buttons);
    QFETCH(QString, call);
    FakePlatform fake;
    TestDataDir td;
    OpenerRecorder rec;
    MainWindow* w = MainWindow::Instance(td.ctx());
    const QPointF at(10, 10);
    // The press goes straight to Image2 with the given button and the full set of buttons down.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->Image2->mapToGlobal(at), Qt::MouseButton(button),
                      Qt::MouseButtons(buttons), Qt::NoModifier);
    QApplication::sendEvent(w->Image2, &press);
    QCOMPARE(rec.calls, call.isEmpty() ? QStringList() : QStringList{call});
}

// ------------------------------------------------------------------ status bar

void TestMainWindow::panelWidths_data() {
    QTest::addColumn<int>("screen");
    QTest::addColumn<QList<int>>("widths");
    // 0.054, 0.0075 and 0.0075 of the window's 11400 twips, times screen / 800.
    QTest::newRow("800") << 800 << QList<int>{616, 86, 86};
    // At 1024 the factor is 1.28: 615.6 × 1.28 = 787.97 rounds to 788, and 85.5 × 1.28 = 109.44
    // rounds to 109.
    QTest::newRow("1024") << 1024 << QList<int>{788, 109, 109};
    QTest::newRow("1280") << 1280 << QList<int>{985, 137, 137};
}

void TestMainWindow::panelWidths() {
    QFETCH(int, screen);
    QFETCH(QList<int>, widths);
    FakePlatform fake;
    fake.screenWidth = screen;
    TestDataDir td;
    MainWindow* w = MainWindow::Instance(td.ctx());
    // The status bar and the panels Panel1 to Panel3 are found by object name and must be the
    // members Panel[0] to Panel[2].
    QCOMPARE(w->findChild<QStatusBar*>("StatusBar1"), w->StatusBar1);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("Panel%1").arg(i + 1)), w->Panel[i]);
    // Laid out in a window wide enough for all three, each panel has its width.
    w->resize(1400, 700);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    for (int i = 0; i < 3; ++i) QCOMPARE(w->Panel[i]->width(), widths[i]);
    // The panels never make the window wider than a small screen.
    QVERIFY(w->minimumSizeHint().width() < 640);
}

void TestMainWindow::clock_data() {
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("morning") << QDateTime(QDate(2004, 5, 7), QTime(9, 30, 15)) << "2004-05-07"
                             << " 09:30:15";
    QTest::newRow("before midnight") << QDateTime(QDate(2004, 12, 31), QTime(23, 59, 59)) << "2004-12-31"
                                     << " 23:59:59";
    QTest::newRow("midnight") << QDateTime(QDate(2005, 1, 1), QTime(0, 0, 0)) << "2005-01-01"
                              << " 00:00:00";
}

void TestMainWindow::clock() {
    QFETCH(QDateTime, now);
    QFETCH(QString, date);
    QFETCH(QString, time);
    FakePlatform fake;
    TestDataDir td;
    MainWindow* w = MainWindow::Instance(td.ctx());
    // Timer1 ticks once a second; the test calls showClock itself with fake.now, so it does not
    // have to wait.
    QCOMPARE(w->Timer1->interval(), 1000);
    QVERIFY(w->Timer1->isActive());
    fake.now = now;
    w->showClock();
    // Panel 1 shows the date as yyyy-MM-dd and panel 2 the time as HH:mm:ss with a leading space,
    // as the rows show.
    QCOMPARE(w->Panel[1]->text(), date);
    QCOMPARE(w->Panel[2]->text(), time);
}

void TestMainWindow::locationShowsInPanel1() {
    FakePlatform fake;
    TestDataDir td;
    MainWindow* w = MainWindow::Instance(td.ctx());
    // Location::Set writes straight into panel 0 of the main window.
    Location::Set(td.ctx().appTitle() + QStringLiteral("\\信息维护"));
    QCOMPARE(w->Panel[0]->text(), QStringLiteral("OstrevinQuelvar\\信息维护"));
    td.ctx().setUserInfo(QStringLiteral("新单位"), td.ctx().userName());
    w->showUnitAndTitle();  // as when a child window closes and the main window is active again
    QCOMPARE(w->windowTitle(), QStringLiteral("新单位Quelvar"));
    QCOMPARE(w->Label1->text(), QStringLiteral("新单位"));
    QCOMPARE(w->Panel[0]->text(), QStringLiteral("新单位Quelvar"));
    MainWindow::Unload();
    Location::Set(QStringLiteral("no main window"));  // written without a main window: no crash
    QCOMPARE(Location::Text(), QStringLiteral("no main window"));
}

// ------------------------------------------------------------------ scaling

void TestMainWindow::scaling_data() {
    QTest::addColumn<int>("screen");
    QTest::newRow("800") << 800;
    QTest::newRow("1024") << 1024;
    QTest::newRow("1280") << 1280;
}

void TestMainWindow::scaling() {
    QFETCH(int, screen);
    FakePlatform fake;
    fake.screenWidth = screen;
    TestDataDir td;
    MainWindow* w = MainWindow::Instance(td.ctx());
    // The factor is the screen width over 800, such as 1.28 at 1024 or 1.6 at 1280.
    const double f = screen / 800.0;
    auto scaled = [f](int x, int y, int wd, int ht) {
        return QRect(qRound(x * f), qRound(y * f), qRound(wd * f), qRound(ht * f));
    };
    // Design places in pixels: 0,360 11985x8730; -67,4050 11535x1305; 9600,6060 1770x1800 twips.
    const QRect image1 = scaled(0, 24, 799, 582), label2 = scaled(-4, 270, 769, 87),
                image2 = scaled(640, 404, 118, 120);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The window is resized larger, smaller and back again; the places depend only on the screen
    // width, never on the window's size.
    for (const QSize& size : {QSize(900, 640), QSize(1200, 800), QSize(700, 500), QSize(900, 640)}) {
        w->resize(size);
        QCoreApplication::processEvents();
        QCOMPARE(w->Image1->geometry(), image1);
        QCOMPARE(w->Label2->geometry(), label2);
        QCOMPARE(w->Image2->geometry(), image2);
        // Label1 sizes itself to its text around its scaled centre (design 2280,1950 6855x960 twips).
        QCOMPARE(w->Label1->y(), qRound(130 * f));
        QVERIFY(qAbs(w->Label1->geometry().x() + w->Label1->width() / 2.0 - (152 + 457 / 2.0) * f) <= 1);
        // The docked tool bar and status bar stay where their docks keep them.
        QCOMPARE(w->Toolbar1->pos(), QPoint(0, 0));
        QCOMPARE(w->Toolbar1->width(), w->centralWidget()->width());
        QCOMPARE(w->StatusBar1->width(), w->width());
    }
    // The tags keep the design numbers.
    QCOMPARE(w->Image2->property("Tag").toString(), QStringLiteral("640 404 118 120 "));
}

void TestMainWindow::backgroundFitsItsPlace_data() {
    QTest::addColumn<int>("screen");
    QTest::newRow("800, design size") << 800;
    QTest::newRow("1280") << 1280;
    QTest::newRow("1920") << 1920;
}

void TestMainWindow::backgroundFitsItsPlace() {
    // Image1 shows the background picture drawn for its size, at the size the layout gives it and at
    // any other: in the window itself, where it is drawn straight into the window's image, and in a
    // picture taken of it, where it is drawn as a picture of its own. A part of it uncovered again
    // is drawn as it was.
    QFETCH(int, screen);
    FakePlatform fake;
    fake.screenWidth = screen;
    TestDataDir td;
    MainWindow* w = MainWindow::Instance(td.ctx());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // What lies on the picture is out of the way.
    for (QWidget* over : {static_cast<QWidget*>(w->Label1), static_cast<QWidget*>(w->Label2),
                          static_cast<QWidget*>(w->Image2), static_cast<QWidget*>(w->Toolbar1)})
        over->hide();
    auto expected = [&] {
        // The expected picture is the background drawn for Image1's current size, in RGB32 so it
        // compares pixel by pixel with grabs.
        return Pictures::BackgroundImage(w->Image1->size()).convertToFormat(QImage::Format_RGB32);
    };
    auto grabbed = [&] {
        return w->Image1->grab().toImage().convertToFormat(QImage::Format_RGB32) == expected();
    };
    // The part of Image1 the window shows (within the client area, above the status bar) is the
    // same part of the picture drawn for its size.
    auto inWindow = [&] {
        const QImage window =
            w->screen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
        const QPoint at = w->Image1->mapTo(w, QPoint(0, 0));
        const QWidget* client = w->Image1->parentWidget();
        // The part compared is Image1's rectangle cut to the client area and to the grabbed
        // window; the picture is read at the same place moved into Image1's own coordinates.
        const QRect visible = QRect(at, w->Image1->size()) &
                              QRect(client->mapTo(w, QPoint(0, 0)), client->size()) & window.rect();
        return !visible.isEmpty() && window.copy(visible) == expected().copy(visible.translated(-at));
    };
    // Image1 takes its scaled design width, for example 799 × 2.4 = 1917.6, which gives 1918 at
    // 1920.
    QCOMPARE(w->Image1->width(), qRound(799 * screen / 800.0));
    QTRY_VERIFY(inWindow());
    QVERIFY(grabbed());

    // Only the part uncovered is painted again.
    QWidget cover(w->Image1->parentWidget());
    cover.setAutoFillBackground(true);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    cover.setPalette(red);
    cover.setGeometry(QRect(w->Image1->pos() + QPoint(37, 23), QSize(101, 57)));
    cover.show();
    QTRY_VERIFY(!inWindow());
    cover.hide();
    QTRY_VERIFY(inWindow());

    // A size the layout never gave: the picture is drawn anew for 640 by 480.
    w->Image1->resize(640, 480);
    QTRY_VERIFY(inWindow());
    QVERIFY(grabbed());
    // Resizing the window runs the scaling again, which puts Image1 back to its scaled size.
    w->resize(w->width() + 10, w->height());  // the layout scaling restores its size
    QTRY_COMPARE(w->Image1->width(), qRound(799 * screen / 800.0));
    QTRY_VERIFY(inWindow());
    QVERIFY(grabbed());
}

void TestMainWindow::layoutTagsAndLines() {
    FakePlatform fake;
    // A bare form with controls known only by their names, so Layout is tested apart from the main
    // window.
    QWidget form;
    auto* button = new QWidget(&form);
    button->setObjectName(QStringLiteral("Command1"));
    button->setGeometry(152, 130, 457, 64);
    auto* line = new QObject(&form);
    line->setObjectName(QStringLiteral("line1"));  // a line by its name, in any letter case
    line->setProperty("X1", 10);
    line->setProperty("Y1", 20);
    line->setProperty("X2", 310);
    line->setProperty("Y2", 25);
    auto* separator = new QObject(&form);  // a menu separator: a "line" without end points
    separator->setObjectName(QStringLiteral("Line3"));
    auto* empty = new QWidget(&form);
    empty->setObjectName(QStringLiteral("Picture1"));
    empty->setGeometry(1, 2, 3, 4);

    // SaveControlLayout stores a widget's geometry, or a line's X1 Y1 X2 Y2, in its Tag as four
    // numbers each followed by a space.
    Layout::SaveControlLayout(&form);
    QCOMPARE(button->property("Tag").toString(), QStringLiteral("152 130 457 64 "));
    QCOMPARE(line->property("Tag").toString(), QStringLiteral("10 20 310 25 "));
    // The separator has no end points, so it gets no Tag at all.
    QVERIFY(!separator->property("Tag").isValid());
    empty->setProperty("Tag", QString());  // an empty tag reads as 0 0 0 0

    fake.screenWidth = 1024;
    // Scaling starts from the Tag each time, so a second run lands on the same places: 152 × 1.28
    // = 194.56 gives 195, 130 × 1.28 = 166.4 gives 166, and 64 × 1.28 = 81.92 gives 82.
    Layout::ScaleControlLayout(&form);
    Layout::ScaleControlLayout(&form);  // again: the same places
    QCOMPARE(button->geometry(), QRect(195, 166, 585, 82));
    // Line ends are scaled without rounding: 10 × 1.28 = 12.8 and 310 × 1.28 = 396.8.
    QCOMPARE(line->property("X1").toDouble(), 12.8);
    QCOMPARE(line->property("Y1").toDouble(), 25.6);
    QCOMPARE(line->property("X2").toDouble(), 396.8);
    QCOMPARE(line->property("Y2").toDouble(), 32.0);
    // The separator gets no end points when scaled either.
    QVERIFY(!separator->property("X1").isValid());
    // The empty Tag reads as 0 0 0 0, so the widget is given an empty geometry at the origin.
    QCOMPARE(empty->geometry(), QRect(0, 0, 0, 0));
}

// A full QApplication, since these tests show windows, send mouse events and grab the screen.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
