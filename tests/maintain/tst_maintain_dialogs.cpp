// The date dialog and the go-to-record dialog, opened from the maintenance window.
#include "appcontext.h"
#include "fake_platform.h"
#include "datedialog.h"
#include "gotodialog.h"
#include "recordeditor.h"
#include "openers.h"
#include "test_data.h"
#include "vb.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QAbstractScrollArea>
#include <QtTest>

#include <memory>

// A data column read inside an expression.
#define FETCHED(Type, name) (*static_cast<Type*>(QTest::qData(#name, ::qMetaTypeId<Type>())))

namespace {
// Title expected on the message boxes raised by the record editor: the not-found warning and the
// go-to error.
const QString kCaption = QStringLiteral("科研成果信息维护");

// What the test saw of a modal dialog while it was shown.
struct Seen {
    // Set only when the timer found a DateDialog as the active modal widget, so false means no
    // date dialog opened.
    bool shown = false;
    QString caption;
    QPoint pos;
    // Year and month the calendar showed before any date was clicked; tests pack them as year *
    // 100 + month, so 2003 and 5 give 200305.
    int year = 0, month = 0;
};
}  // namespace

// Drives the record editor's date boxes and go-to button through real clicks, answering each modal
// dialog from a zero-delay timer queued before the click.
class TestMaintainDialogs : public QObject {
    Q_OBJECT
    std::unique_ptr<FakePlatform> fake;
    // Recreated by init for every test and every data row, so record counts never carry over
    // between rows.
    std::unique_ptr<TestDataDir> data;

    // Clicks a date box of the window; while the date dialog is shown, records what it shows and
    // then clicks `date` in it (or closes it with the close box when date is invalid).
    Seen clickDateBox(RecordEditor* f, int box, QDate date) {
        Seen seen;
        // Queued before the click, this runs inside the dialog's modal loop if one opens, or in
        // the processEvents below if none does; either way it runs before `seen` goes out of
        // scope.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* d = qobject_cast<DateDialog*>(modal);
            // Any other modal widget, such as a message box, is closed so the click does not block
            // the test.
            if (!d) {
                if (modal) modal->close();
                return;
            }
            // Read before answering, because clicking a date hides the dialog.
            seen = {true, d->windowTitle(), d->pos(), d->MonthView1->yearShown(),
                    d->MonthView1->monthShown()};
            // An invalid date stands for the close box; closeBoxChangesNothing expects that path
            // to unload the dialog.
            if (date.isValid())
                d->MonthView1_DateClick(date);
            else
                d->close();
        });
        // A real click on the box, as the user gives it.
        QWidget* target = f->Text1[box];
        // Boxes with no Text1 entry are scroll areas named "Text1(n)"; clicks reach their
        // viewport, not the frame.
        if (!target)
            target = f->findChild<QAbstractScrollArea*>(QStringLiteral("Text1(%1)").arg(box))->viewport();
        QTest::mouseClick(target, Qt::LeftButton);
        QCoreApplication::processEvents();  // runs the timer above when no dialog did
        // Destroys objects scheduled with deleteLater during the click, so the caller's IsLoaded
        // checks see the result.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return seen;
    }

    // Answers the go-to dialog: by number, or by text when byText.
    QString goTo(RecordEditor* f, const QString& value, bool byText, bool cancel = false) {
        QString state;
        QTimer::singleShot(0, [&] {
            GoToDialog* d = GoToDialog::Instance();
            // Two bools have no arg overload of their own and print as 1 or 0; the first arg call
            // fills %1 to %3 and the next three fill %4 to %6.
            state = QStringLiteral("%1|%2|%3|%4|%5|%6")
                        .arg(d->Text[1]->text(), d->Text[1]->toolTip(), d->UpDown1->toolTip())
                        .arg(d->Option[1]->isChecked())
                        .arg(d->Text[0]->isEnabled())
                        .arg(Location::Text());
            if (cancel) {
                d->Command2->click();
                return;
            }
            if (byText) {
                // Option[0] switches to text search; numberBoxTakesDigitsOnly shows that choice
                // enabling Text[0] and disabling the number box and spinner.
                d->Option[0]->click();
                d->Text[0]->setText(value);
            } else {
                d->Text[1]->setText(value);
            }
            d->Command1->click();
        });
        // Opens the go-to dialog; the timer above answers it from inside its modal loop.
        f->Command1->click();
        QCoreApplication::processEvents();
        return state;
    }

    // Without the Command2 click the date boxes open nothing, as lockedBoxesOpenNothing checks.
    RecordEditor* openUnlocked() {
        RecordEditor* f = RecordEditor::Instance(data->ctx());
        f->Command2->click();
        return f;
    }

  private slots:
    void init() {
        fake = std::make_unique<FakePlatform>();
        data = std::make_unique<TestDataDir>();
    }
    void cleanup() {
        // Forms are unloaded and their deferred deletions flushed before the data directory and
        // fake platform they were opened on are released.
        RecordEditor::Unload();
        DateDialog::Unload();
        GoToDialog::Unload();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        data.reset();
        fake.reset();
    }

    void dateBoxOpensTheCalendar_data() {
        QTest::addColumn<int>("box");
        QTest::addColumn<int>("screen");
        QTest::addColumn<QString>("caption");
        // Expected dialog position in twips, turned into pixels by Vb::Px; the same box sits
        // elsewhere at another screen width.
        QTest::addColumn<int>("left");  // twips
        QTest::addColumn<int>("top");
        QTest::newRow("起始时间 at 1024") << 1 << 1024 << "输入“项目起始时间”" << 4000 << 4150;
        QTest::newRow("起始时间 at 800") << 1 << 800 << "输入“项目起始时间”" << 2320 << 2900;
        QTest::newRow("终止时间 at 1024") << 2 << 1024 << "输入“项目终止时间”" << 8650 << 4150;
        QTest::newRow("鉴定时间 at 800") << 3 << 800 << "输入“鉴定时间”" << 7300 << 3500;
        QTest::newRow("获奖时间 at 1024") << 5 << 1024 << "输入“获奖时间”" << 8650 << 5020;
        QTest::newRow("获奖时间 at 1280") << 5 << 1280 << "输入“获奖时间”" << 7050 << 3800;
    }
    void dateBoxOpensTheCalendar() {
        QFETCH(int, box);
        fake->screenWidth = FETCHED(int, screen);
        data->addRecords(1);
        RecordEditor* f = openUnlocked();
        const Seen seen = clickDateBox(f, box, QDate(2004, 6, 23));
        QVERIFY(seen.shown);
        QCOMPARE(seen.caption, FETCHED(QString, caption));
        QCOMPARE(seen.pos, QPoint(Vb::Px(FETCHED(int, left)), Vb::Px(FETCHED(int, top))));
        // The calendar starts on May 2003, matching the selected date of 2003-05-29 checked in
        // calendarStartsAndSpins.
        QCOMPARE(seen.year * 100 + seen.month, 200305);  // first opening: May 2003
        QCOMPARE(f->Text1[box]->text(), QStringLiteral("2004-06-23"));
        // Hidden, not unloaded: the next opening shows the month of the date clicked.
        QVERIFY(DateDialog::IsLoaded() && !DateDialog::Instance()->isVisible());
        const Seen again = clickDateBox(f, box, QDate(2004, 6, 24));
        // The first date clicked was 2004-06-23, so the reopened calendar shows 200406.
        QCOMPARE(again.year * 100 + again.month, 200406);
        QCOMPARE(f->Text1[box]->text(), QStringLiteral("2004-06-24"));
        QVERIFY(fake->messages.isEmpty());
    }

    void otherBoxesOpenNothing_data() {
        QTest::addColumn<int>("box");
        QTest::newRow("name") << 0;
        QTest::newRow("people") << 4;
        QTest::newRow("bonus") << 6;
    }
    void otherBoxesOpenNothing() {
        QFETCH(int, box);
        data->addRecords(1);
        RecordEditor* f = openUnlocked();
        // Boxes 0, 4 and 6 are not date boxes: the timer finds no modal widget, and the dialog is
        // never even loaded.
        QVERIFY(!clickDateBox(f, box, QDate(2004, 6, 23)).shown);
        QVERIFY(!DateDialog::IsLoaded());
    }

    void closeBoxChangesNothing() {
        data->addRecord({{"成果名称", "甲"}, {"起始时间", "2001-02-03"}});
        RecordEditor* f = openUnlocked();
        QVERIFY(clickDateBox(f, 1, QDate()).shown);
        QCOMPARE(f->Text1[1]->text(), QStringLiteral("2001-02-03"));
        QVERIFY(!DateDialog::IsLoaded());  // closing unloads it
    }

    void lockedBoxesOpenNothing() {
        data->addRecords(1);
        RecordEditor* f = RecordEditor::Instance(data->ctx());
        QVERIFY(!clickDateBox(f, 1, QDate(2004, 6, 23)).shown);
        QCOMPARE(f->Text1[1]->text(), QString());
    }

    void calendarStartsAndSpins() {
        // Feeds the fake clock that Text2 displays as today's date.
        fake->now = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
        DateDialog* d = DateDialog::Instance();
        QCOMPARE(d->windowTitle(), QStringLiteral("输入日期"));
        QCOMPARE(d->MonthView1->selectedDate(), QDate(2003, 5, 29));
        QCOMPARE(d->Text1->text(), QStringLiteral("2003"));
        QCOMPARE(d->Text2->text(), QStringLiteral("2026-12-13"));
        QCOMPARE(d->UpDown1->minimum(), 1900);
        QCOMPARE(d->UpDown1->maximum(), 2100);
        // Starting from 2003, one step up gives 2004 and moves the calendar to May 2004.
        d->UpDown1->stepBy(1);
        QCOMPARE(d->Text1->text(), QStringLiteral("2004"));
        QCOMPARE(d->MonthView1->yearShown(), 2004);
        QCOMPARE(d->MonthView1->monthShown(), 5);
        // The calendar's own arrows leave the year box alone; the spinner goes on from its value.
        d->MonthView1->showNextYear();
        QCOMPARE(d->Text1->text(), QStringLiteral("2004"));
        d->UpDown1->stepBy(-2);
        QCOMPARE(d->Text1->text(), QStringLiteral("2002"));
        QCOMPARE(d->MonthView1->yearShown(), 2002);
    }

    void goToByNumber_data() {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("position");
        // Zero and an empty box both land on record 1, and 99999 is clamped to the last record,
        // 12.
        QTest::newRow("0") << "0"
                           << "1 / 12";
        QTest::newRow("empty") << ""
                               << "1 / 12";
        QTest::newRow("5") << "5"
                           << "5 / 12";
        QTest::newRow("12") << "12"
                            << "12 / 12";
        QTest::newRow("99999") << "99999"
                               << "12 / 12";
    }
    void goToByNumber() {
        data->addRecords(12);
        RecordEditor* f = RecordEditor::Instance(data->ctx());
        const QString state = goTo(f, FETCHED(QString, number), false);
        // The number box starts with the record count, 12. Both tooltips give the range 1～12,
        // number search is checked and the text box disabled. Location gains "\记录定位" only while
        // the dialog is open.
        QCOMPARE(state, QStringLiteral("12|记录数据输入范围为：1～12|记录数据调节范围为：1～12|1|0|") +
                            data->ctx().appTitle() + QStringLiteral("\\信息维护\\记录定位"));
        QCOMPARE(f->Text2->text(), FETCHED(QString, position));
        QVERIFY(fake->messages.isEmpty());
        QVERIFY(!GoToDialog::IsLoaded());
        QCOMPARE(Location::Text(), data->ctx().appTitle() + QStringLiteral("\\信息维护"));
    }

    void goToByText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("position");
        QTest::addColumn<bool>("notFound");
        QTest::newRow("matches the first") << "项目"
                                           << "1 / 5" << false;
        QTest::newRow("further on") << "研究"
                                    << "2 / 5" << false;
        QTest::newRow("quote, other case") << "o'brien"
                                           << "3 / 5" << false;
        QTest::newRow("star taken literally") << "*"
                                              << "4 / 5" << false;
        QTest::newRow("pattern characters literally") << "[#]?"
                                                      << "1 / 5" << true;
        QTest::newRow("capital letters") << "BETA"
                                         << "5 / 5" << false;
        QTest::newRow("not found") << "不存在"
                                   << "1 / 5" << true;
        QTest::newRow("empty text") << "  "
                                    << "1 / 5" << false;
    }
    // Matching ignores case, so "o'brien" and "BETA" hit records 3 and 5. "*" is matched literally
    // in record 4, while "[#]?" finds nothing. A blank text leaves record 1 with no message.
    void goToByText() {
        for (const char* name : {"Alpha项目", "基础研究", "O'Brien方法", "50%*增长", "beta项目"})
            data->addRecord({{"成果名称", QString::fromUtf8(name)}});
        RecordEditor* f = RecordEditor::Instance(data->ctx());
        f->Command[1]->click();  // the search counts from the first record anyway
        goTo(f, FETCHED(QString, text), true);
        QCOMPARE(f->Text2->text(), FETCHED(QString, position));
        // A failed search returns to record 1 and raises one Critical message under kCaption.
        if (FETCHED(bool, notFound)) {
            QCOMPARE(fake->texts(), QStringList{QStringLiteral("未找到符合条件的记录！")});
            QCOMPARE(fake->messages[0].title, kCaption);
            QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
        } else {
            QVERIFY(fake->messages.isEmpty());
        }
    }

    void goToCancelKeepsTheRecord() {
        data->addRecords(4);
        RecordEditor* f = RecordEditor::Instance(data->ctx());
        // Two clicks bring the editor to record 3, which the cancelled dialog must leave in place.
        f->Command[3]->click();
        f->Command[3]->click();
        goTo(f, QStringLiteral("4"), false, true);
        QCOMPARE(f->Text2->text(), QStringLiteral("3 / 4"));
        QVERIFY(fake->messages.isEmpty());
        QVERIFY(!GoToDialog::IsLoaded());
    }

    void goToAfterEveryRecordWasDeleted() {
        data->addRecords(1);
        RecordEditor* f = openUnlocked();
        // Deleting the only record leaves a count of 0, so the dialog opens with the range 1～0.
        f->Command4->click();  // the fake answers Yes
        // Drops the delete confirmation so that only the go-to error is counted below.
        fake->clear();
        const QString state = goTo(f, QString(), false);
        QVERIFY(state.startsWith(QStringLiteral("0|记录数据输入范围为：1～0|记录数据调节范围为：1～0|")));
        QCOMPARE(fake->texts(), QStringList{QStringLiteral("定位记录发生错误！")});
        QCOMPARE(fake->messages[0].title, kCaption);
        QVERIFY(!GoToDialog::IsLoaded());
    }

    // Record numbers and counts beyond 16 bits.
    void goToBeyond32767() {
        // A count of 40000 and a target of 39999 both exceed the 16-bit signed limit of 32767.
        data->addRecords(40000);
        RecordEditor* f = RecordEditor::Instance(data->ctx());
        QCOMPARE(goTo(f, QStringLiteral("39999"), false).section(u'|', 0, 0), QStringLiteral("40000"));
        QCOMPARE(f->Text2->text(), QStringLiteral("39999 / 40000"));
        QCOMPARE(f->Text1[0]->text(), QStringLiteral("成果39999"));
    }

    void numberBoxTakesDigitsOnly() {
        data->addRecords(3);
        RecordEditor::Instance(data->ctx());
        GoToDialog* d = GoToDialog::Instance();
        d->Text[1]->clear();
        // The letter "a" is rejected with one warning, while the digits and the trailing space are
        // kept, giving "12 ".
        QTest::keyClicks(d->Text[1], QStringLiteral("1a2 "));
        QCOMPARE(d->Text[1]->text(), QStringLiteral("12 "));
        QCOMPARE(fake->texts(), QStringList{QStringLiteral("只能输入数字，其它字符无效！")});
        QCOMPARE(fake->messages[0].title, QStringLiteral("数据输入错误"));
        d->Option_Click(0);
        QVERIFY(d->Text[0]->isEnabled() && !d->Text[1]->isEnabled() && !d->UpDown1->isEnabled());
        QTest::keyClicks(d->Text[0], QStringLiteral("ab"));
        QCOMPARE(d->Text[0]->text(), QStringLiteral("ab"));
        // Letters typed into the text box raise no new warning, so the count stays at one.
        QCOMPARE(fake->messages.size(), 1);
    }
};

QTEST_MAIN(TestMaintainDialogs)
#include "tst_maintain_dialogs.moc"
