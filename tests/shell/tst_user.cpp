// The user information window: loading the names, OK with its checks, cancel and close, and the
// main window refreshed after OK.
#include "appcontext.h"
#include "engine.h"
#include "fake_platform.h"
#include "mainwindow.h"
#include "openers.h"
#include "shell_test_util.h"
#include "test_data.h"
#include "userinfodialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

// Drives the user information window, reached through its singleton Instance, against a fresh test
// data folder in each case. The cases check its controls, how it loads 单位名称 and 用户姓名 from the 用户信息
// table, and what OK, Enter, 取 消 and the close box store. Each case builds a FakePlatform, whose
// messages list collects the message boxes raised, and a TestDataDir, whose context the window and
// the main window read and write. The checks then compare the table column, the context's names
// and title, and the collected messages. cleanup unloads both windows and clears Openers, so the
// next Instance call builds a new window.
class TestUser : public QObject {
    Q_OBJECT
  private slots:
    void cleanup();
    void controls();
    void load_data();
    void load();
    void ok_data();
    void ok();
    void lengthLimits();
    void enterConfirms_data();
    void enterConfirms();
    void otherWindowsRecordsetsDoNotBreakOk();
    void engineErrorsShownAndNamesStillChange();
    void cancelAndCloseStoreNothing_data();
    void cancelAndCloseStoreNothing();
};

// QtTest calls this after every test function and every data row, so no window, or the context it
// holds, outlives the TestDataDir it was built on.
void TestUser::cleanup() {
    UserInfoDialog::Unload();
    MainWindow::Unload();
    Openers::Clear();
}

void TestUser::controls() {
    FakePlatform fake;
    TestDataDir td;
    UserInfoDialog* w = UserInfoDialog::Instance(td.ctx());
    QCOMPARE(w->windowTitle(), QStringLiteral("用户信息"));
    // The window offers no maximize button.
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QCOMPARE(w->findChild<QGroupBox*>("Frame1"), w->Frame1);
    QCOMPARE(w->findChild<QLineEdit*>("Text1"), w->Text1);
    QCOMPARE(w->findChild<QLineEdit*>("Text2"), w->Text2);
    QCOMPARE(w->Label1->text(), QStringLiteral("单位名称"));
    QCOMPARE(w->Label2->text(), QStringLiteral("用户姓名"));
    QCOMPARE(w->Command1->text(), QStringLiteral("确 定"));
    QCOMPARE(w->Command2->text(), QStringLiteral("取 消"));
    // The limits are 20 and 10 characters; lengthLimits shows that typing past them is cut off
    // rather than refused at OK.
    QCOMPARE(w->Text1->maxLength(), 20);
    QCOMPARE(w->Text2->maxLength(), 10);
    QCOMPARE(w->Text1->toolTip(), QStringLiteral("单位名称作为系统名称的一部分，在输出报表时使用。"));
    QCOMPARE(w->Text2->toolTip(), QStringLiteral("用户姓名在输出报表时使用。"));
    for (QLineEdit* t : {w->Text1, w->Text2}) {
        QCOMPARE(t->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(t->palette().color(QPalette::Base), QColor(192, 255, 192));
        QCOMPARE(t->palette().color(QPalette::Text), QColor(255, 0, 255));
    }
    for (QLabel* l : {w->Label1, w->Label2}) {
        QCOMPARE(l->palette().color(QPalette::WindowText), QColor(0, 0, 255));
        QVERIFY(l->font().bold());
        QCOMPARE(l->font().pointSizeF(), 10.5);
    }
    // showLocation sets Location to the application title plus "\用户信息", and the title is the unit
    // name followed by "Quelvar". The seeded unit "Ostrevin" therefore gives
    // "OstrevinQuelvar\用户信息".
    w->showLocation();
    QCOMPARE(Location::Text(), QStringLiteral("OstrevinQuelvar\\用户信息"));
}

// A Null 单位名称 brings back both defaults, "Ostrevin" and "科技办", even though 李四 is stored. A Null
// 用户姓名 keeps the stored unit and defaults only the user. An empty table behaves like the Null unit
// case.
void TestUser::load_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("user");
    QTest::newRow("stored names") << "UPDATE 用户信息 SET 单位名称='某研究所', 用户姓名='李四'"
                                  << "某研究所"
                                  << "李四";
    QTest::newRow("null unit") << "UPDATE 用户信息 SET 单位名称=NULL, 用户姓名='李四'"
                               << "Ostrevin"
                               << "科技办";
    QTest::newRow("null user") << "UPDATE 用户信息 SET 单位名称='某研究所', 用户姓名=NULL"
                               << "某研究所"
                               << "科技办";
    QTest::newRow("empty table") << "DELETE FROM 用户信息"
                                 << "Ostrevin"
                                 << "科技办";
}

void TestUser::load() {
    QFETCH(QString, sql);
    QFETCH(QString, unit);
    QFETCH(QString, user);
    FakePlatform fake;
    TestDataDir td;
    QVERIFY(RunSql(td.dbPath(), sql));
    // Loading alone also sets the context's unitName and userName, which the last two checks
    // confirm.
    UserInfoDialog* w = UserInfoDialog::Instance(td.ctx());
    QCOMPARE(w->Text1->text(), unit);
    QCOMPARE(w->Text2->text(), user);
    QCOMPARE(td.ctx().unitName(), unit);
    QCOMPARE(td.ctx().userName(), user);
}

// Each row types into cleared boxes and clicks 确 定. The last four columns give the table and
// context afterwards.
void TestUser::ok_data() {
    QTest::addColumn<bool>("emptyTable");
    QTest::addColumn<QString>("unitTyped");
    QTest::addColumn<QString>("userTyped");
    QTest::addColumn<QStringList>("units");  // 单位名称 afterwards
    QTest::addColumn<QStringList>("users");  // 用户姓名 afterwards
    QTest::addColumn<QString>("unitName");   // UnitName afterwards
    QTest::addColumn<QString>("userName");   // UserName afterwards
    QTest::newRow("empty table: OK adds the row")
        << true << "某大学"
        << "张三" << QStringList{"某大学"} << QStringList{"张三"} << "某大学"
        << "张三";
    QTest::newRow("blanks trimmed") << false << "  某大学  "
                                    << " 张三  " << QStringList{"某大学"} << QStringList{"张三"} << "某大学"
                                    << "张三";
    // A blank user on an existing row leaves 科技办 stored, but the context's userName still becomes
    // empty.
    QTest::newRow("cleared user keeps the stored one")
        << false << "某大学"
        << "   " << QStringList{"某大学"} << QStringList{"科技办"} << "某大学"
        << "";
    // On a new row a blank user is stored as nothing at all, which the column list shows as
    // "<null>".
    QTest::newRow("cleared user on a new row")
        << true << "某大学"
        << "" << QStringList{"某大学"} << QStringList{"<null>"} << "某大学"
        << "";
    // Blanks count as an empty unit: nothing is stored and the defaults stay in place.
    QTest::newRow("empty unit refused")
        << false << "   "
        << "张三" << QStringList{"Ostrevin"} << QStringList{"科技办"} << "Ostrevin"
        << "科技办";
}

void TestUser::ok() {
    QFETCH(bool, emptyTable);
    QFETCH(QString, unitTyped);
    QFETCH(QString, userTyped);
    QFETCH(QStringList, units);
    QFETCH(QStringList, users);
    QFETCH(QString, unitName);
    QFETCH(QString, userName);
    FakePlatform fake;
    TestDataDir td;
    // Emptying the table makes OK insert the row instead of updating the seeded one.
    if (emptyTable) QVERIFY(RunSql(td.dbPath(), QStringLiteral("DELETE FROM 用户信息")));
    // The main window is built first so that its title, Label1 and first panel can be checked
    // after OK refreshes them.
    MainWindow* main = MainWindow::Instance(td.ctx());
    UserInfoDialog* w = UserInfoDialog::Instance(td.ctx());
    w->show();
    w->showLocation();
    w->Text1->clear();
    w->Text2->clear();
    TypeText(w->Text1, unitTyped);
    TypeText(w->Text2, userTyped);
    QTest::mouseClick(w->Command1, Qt::LeftButton);

    QCOMPARE(td.column(QStringLiteral("用户信息"), QStringLiteral("单位名称")), units);
    QCOMPARE(td.column(QStringLiteral("用户信息"), QStringLiteral("用户姓名")), users);
    QCOMPARE(td.ctx().unitName(), unitName);
    QCOMPARE(td.ctx().userName(), userName);
    // The title is the unit name followed by "Quelvar", for example "某大学Quelvar".
    const QString title = unitName + QStringLiteral("Quelvar");
    QCOMPARE(td.ctx().appTitle(), title);
    // The refused case is decided by the trimmed typed unit, matching the "empty unit refused"
    // row.
    if (unitTyped.trimmed().isEmpty()) {
        // Refused: the message, "Ostrevin" put back, the window stays open.
        QCOMPARE(fake.messages.size(), 1);
        QCOMPARE(fake.messages[0].text, QStringLiteral("单位名称不能为空，否则默认为Ostrevin！"));
        QCOMPARE(fake.messages[0].title, QStringLiteral("用户信息"));
        QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
        QCOMPARE(w->Text1->text(), QStringLiteral("Ostrevin"));
        QVERIFY(UserInfoDialog::IsLoaded());
        QVERIFY(w->isVisible());
        // Location keeps the title built from "Ostrevin", with the window's own part after it.
        QCOMPARE(Location::Text(), title + QStringLiteral("\\用户信息"));
        return;
    }
    // On an accepted OK no message is raised and the window unloads itself.
    QVERIFY(fake.messages.isEmpty());
    QVERIFY(!UserInfoDialog::IsLoaded());
    // The main window shows the new names at once.
    QCOMPARE(main->windowTitle(), title);
    QCOMPARE(main->Label1->text(), unitName);
    QCOMPARE(main->Panel[0]->text(), title);
}

// Both boxes take Return, and the 用户姓名 box also takes the keypad Enter.
void TestUser::enterConfirms_data() {
    QTest::addColumn<int>("box");  // 1: 单位名称, 2: 用户姓名
    QTest::addColumn<int>("key");
    QTest::newRow("Enter in 单位名称") << 1 << int(Qt::Key_Return);
    QTest::newRow("Enter in 用户姓名") << 2 << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << 2 << int(Qt::Key_Enter);
}

// 确 定 is the default button: Enter in either box stores the names and closes the window.
void TestUser::enterConfirms() {
    QFETCH(int, box);
    QFETCH(int, key);
    FakePlatform fake;
    TestDataDir td;
    UserInfoDialog* w = UserInfoDialog::Instance(td.ctx());
    w->show();
    w->activateWindow();
    // The window is made active before the focus and key click, so the key goes to the line edit
    // inside the shown window.
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->Text1->clear();
    w->Text2->clear();
    TypeText(w->Text1, QStringLiteral("某大学"));
    TypeText(w->Text2, QStringLiteral("张三"));
    QLineEdit* t = box == 1 ? w->Text1 : w->Text2;
    t->setFocus();
    QTest::keyClick(t, Qt::Key(key));
    QCOMPARE(td.column(QStringLiteral("用户信息"), QStringLiteral("单位名称")), QStringList{"某大学"});
    QCOMPARE(td.column(QStringLiteral("用户信息"), QStringLiteral("用户姓名")), QStringList{"张三"});
    QVERIFY(!UserInfoDialog::IsLoaded());
    QVERIFY(fake.messages.isEmpty());
}

// unit20 holds exactly 20 ideographs and user10 holds 10 letters. Typing one more of each leaves
// the boxes at the limit, and saveAndClose then stores the cut texts with no message.
void TestUser::lengthLimits() {
    FakePlatform fake;
    TestDataDir td;
    UserInfoDialog* w = UserInfoDialog::Instance(td.ctx());
    const QString unit20 = QStringLiteral("一二三四五六七八九十甲乙丙丁戊己庚辛壬癸");
    const QString user10 = QStringLiteral("ABCDEFGHIJ");
    w->Text1->clear();
    w->Text2->clear();
    TypeText(w->Text1, unit20 + QStringLiteral("子"));
    TypeText(w->Text2, user10 + QStringLiteral("K"));
    QCOMPARE(w->Text1->text(), unit20);
    QCOMPARE(w->Text2->text(), user10);
    w->saveAndClose();
    QVERIFY(fake.messages.isEmpty());
    QCOMPARE(td.column(QStringLiteral("用户信息"), QStringLiteral("单位名称")), QStringList{unit20});
    QCOMPARE(td.column(QStringLiteral("用户信息"), QStringLiteral("用户姓名")), QStringList{user10});
}

// Reassigning `other` destroys the 用户信息 recordset while it is still in Edit, and then a 项目分类
// recordset stays open. OK must store through that state.
void TestUser::otherWindowsRecordsetsDoNotBreakOk() {
    // Other windows take turns with the shared recordset while this window is open; OK still stores.
    FakePlatform fake;
    TestDataDir td;
    UserInfoDialog* w = UserInfoDialog::Instance(td.ctx());
    // checkDatabase runs first so that td.ctx().db() is open before the recordsets are taken from
    // it.
    td.ctx().checkDatabase();
    std::unique_ptr<Recordset> other = td.ctx().db()->OpenRecordset(QStringLiteral("用户信息"));
    other->Edit();
    other = td.ctx().db()->OpenRecordset(QStringLiteral("项目分类"));
    w->Text1->setText(QStringLiteral("某大学"));
    w->saveAndClose();
    QVERIFY2(fake.messages.isEmpty(), qPrintable(fake.texts().join('\n')));
    QCOMPARE(td.column(QStringLiteral("用户信息"), QStringLiteral("单位名称")), QStringList{"某大学"});
}

void TestUser::engineErrorsShownAndNamesStillChange() {
    // No database in the data folder: OK shows the engine's text under the window's caption, and the
    // run's names and title still change.
    FakePlatform fake;
    // false builds the folder without a database file.
    TestDataDir td(false);
    QString expected;
    // Opening the same path directly yields the engine's own error text, so the message can be
    // compared word for word.
    try {
        Database::OpenDatabase(td.dbPath());
    } catch (const EngineError& e) {
        expected = e.description();
    }
    QVERIFY(!expected.isEmpty());
    UserInfoDialog* w = UserInfoDialog::Instance(td.ctx());
    w->Text1->setText(QStringLiteral("某大学"));
    w->saveAndClose();
    QCOMPARE(fake.texts(), QStringList{expected});
    QCOMPARE(fake.messages[0].title, QStringLiteral("用户信息"));
    QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
    // The title is rebuilt from the typed unit even though nothing could be stored, and the window
    // still unloads.
    QCOMPARE(td.ctx().appTitle(), QStringLiteral("某大学Quelvar"));
    QVERIFY(!UserInfoDialog::IsLoaded());
}

void TestUser::cancelAndCloseStoreNothing_data() {
    QTest::addColumn<bool>("cancel");
    QTest::newRow("取 消") << true;
    QTest::newRow("close box") << false;
}

// Text set with setText but never confirmed must not reach the table or the context. Both ways out
// unload the window and drop "\用户信息" from Location.
void TestUser::cancelAndCloseStoreNothing() {
    QFETCH(bool, cancel);
    FakePlatform fake;
    TestDataDir td;
    UserInfoDialog* w = UserInfoDialog::Instance(td.ctx());
    w->show();
    w->showLocation();
    w->Text1->setText(QStringLiteral("某大学"));
    w->Text2->setText(QStringLiteral("张三"));
    if (cancel)
        QTest::mouseClick(w->Command2, Qt::LeftButton);
    else
        w->close();
    QVERIFY(!UserInfoDialog::IsLoaded());
    // Location is back to the bare title built from the unchanged "Ostrevin".
    QCOMPARE(Location::Text(), QStringLiteral("OstrevinQuelvar"));
    QCOMPARE(td.ctx().unitName(), QStringLiteral("Ostrevin"));
    QCOMPARE(td.column(QStringLiteral("用户信息"), QStringLiteral("单位名称")), QStringList{"Ostrevin"});
    QCOMPARE(td.column(QStringLiteral("用户信息"), QStringLiteral("用户姓名")), QStringList{"科技办"});
    QVERIFY(fake.messages.isEmpty());
}

QTEST_MAIN(TestUser)
#include "tst_user.moc"
