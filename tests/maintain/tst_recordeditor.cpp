// The record maintenance window on a temporary data folder: display, navigation, saving, lock,
// add, delete and photos, with every message checked through the fake platform.
#include "appcontext.h"
#include "catalog.h"
#include "engine.h"
#include "fake_platform.h"
#include "datedialog.h"
#include "gotodialog.h"
#include "recordeditor.h"
#include "recordpanel.h"
#include "maintain_openers.h"
#include "openers.h"
#include "test_data.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>

// A data column read inside an expression.
#define FETCHED(Type, name) (*static_cast<Type*>(QTest::qData(#name, ::qMetaTypeId<Type>())))

namespace {
// Expected both as the window title and as the title of the error messages the window raises, so
// tests compare it against each ShownMessage.
const QString kCaption = QStringLiteral("科研成果信息维护");
// Compared whole against the fake platform's texts, including the full-width colon and the blank
// before YYYY, as the one message a rejected date produces.
const QString kDateMessage =
    QStringLiteral("请注意“获奖时间、项目起始时间、项目终止时间、鉴定时间”的日期格式为： YYYY-MM-DD");

// Encodes a solid-colour image as PNG bytes in memory, with no file. Tests later compare stored
// photos against a second call with the same arguments, so they rely on equal input giving equal
// bytes. At the default 40 by 30 size, the pixel PhotoColour reads is (20, 15).
QByteArray Png(QColor colour, int w = 40, int h = 30) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Bitwise check value over every byte: the register starts with all bits set and is inverted at
// the end. It is used below to give each hand-built picture chunk a matching check value, so the
// forged file is well formed.
quint32 Crc32(const QByteArray& bytes) {
    quint32 c = 0xFFFFFFFFu;
    for (char ch : bytes) {
        c ^= quint8(ch);
        // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the constant is
        // XORed in only for a set bit, with no branch.
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

// Enabled states of Command(0)..Command(3) as "1111".
QString Nav(RecordEditor* f) {
    QString s;
    // One character per button, in Command's order, '1' for enabled. For example, an empty table
    // disables all four and gives "0000".
    for (QPushButton* b : f->Command) s += b->isEnabled() ? u'1' : u'0';
    return s;
}

// The colour in the middle of the photo display.
QColor PhotoColour(RecordEditor* f) {
    // An empty display gives an invalid QColor, which never equals a real colour, so a comparison
    // fails instead of reading pixels from a null image.
    const QImage img = f->Image2->pixmap().toImage();
    return img.isNull() ? QColor() : QColor(img.pixel(img.width() / 2, img.height() / 2));
}

// Runs f as soon as the next modal dialog runs its event loop.
template <typename F>
void WhenModal(F f) {
    // A zero-delay timer fires from the next event loop that runs, which is the nested loop a
    // modal dialog starts. It must therefore be armed before the blocking call that opens the
    // dialog, as goTo does.
    QTimer::singleShot(0, f);
}
}  // namespace

// Each test function and each data row gets a fresh fake platform and data folder from init. The
// window is a single loaded instance fetched through open, and cleanup unloads it and the dialogs
// before the folder goes away. Messages, file-dialog answers and Yes/No answers all pass through
// fake, which records what was shown and hands out queued answers.
class TestRecordEditor : public QObject {
    Q_OBJECT
    std::unique_ptr<FakePlatform> fake;
    // The temporary folder holding the database. ctx() is the context the window opens with, and
    // dbPath lets tests read stored values straight from the file.
    std::unique_ptr<TestDataDir> data;

    // Later calls return the window already loaded (openerShowsAndClosingUnloads checks the same
    // pointer), so calling open again in one test does not reload it.
    RecordEditor* open() { return RecordEditor::Instance(data->ctx()); }
    // Opens a separate database handle and recordset on each call, so the value comes from the
    // file as saved rather than from the window. row is a zero-based position: 0 for the first
    // record, 2 for the third.
    QByteArray storedPhoto(int row) {
        auto rs = Database::OpenDatabase(data->dbPath())->OpenRecordset(QStringLiteral("科研成果"));
        rs->SetAbsolutePosition(row);
        return rs->Fields(QStringLiteral("成果照片")).Value().toByteArray();
    }
    // Names in stored order; tests read the last entry as the newest appended record.
    QStringList names() { return data->column(QStringLiteral("科研成果"), QStringLiteral("成果名称")); }
    // Toggles only when the button offers 记录解锁, its caption while the window is locked. Calling it
    // on an unlocked window leaves it unlocked, so it is safe to call after an action that may or
    // may not have locked the window.
    void unlock(RecordEditor* f) {
        if (f->Command2->text() == QStringLiteral("记录解锁")) f->toggleLock();
    }
    // Opens the go-to dialog from the window and answers it: by number (text empty) or by text.
    void goTo(RecordEditor* f, const QString& number, const QString* text = nullptr, bool cancel = false) {
        // The text is copied out of the pointer now, so the deferred lambda never dereferences it
        // after goTo's caller has moved on.
        const QString search = text ? *text : QString();
        const bool byText = text != nullptr;
        // Captures by value because the lambda runs later, inside the dialog's own event loop,
        // after goToRecord has been entered.
        WhenModal([=] {
            GoToDialog* d = GoToDialog::Instance();
            // Cancel clicks Command2 and ignores the number and text.
            if (cancel) {
                d->Command2->click();
                return;
            }
            if (byText) {
                // Option[0] switches the dialog to a text search before Text[0] is filled; the
                // number path leaves the option alone and fills Text[1].
                d->Option[0]->click();
                d->Text[0]->setText(search);
            } else {
                d->Text[1]->setText(number);
            }
            d->Command1->click();
        });
        f->goToRecord();
        // Handles whatever the dialog or window posted while closing, so the checks that follow
        // see the settled state.
        QCoreApplication::processEvents();
    }

  private slots:
    // Runs before every test function and every data row, so each row starts with an empty
    // temporary data folder and no recorded messages or queued answers.
    void init() {
        fake = std::make_unique<FakePlatform>();
        data = std::make_unique<TestDataDir>();
    }
    void cleanup() {
        RecordEditor::Unload();
        DateDialog::Unload();
        GoToDialog::Unload();
        // Any widget queued with deleteLater by the unloads is destroyed here, while the data
        // folder and fake platform still exist. Only then are those two released, in the reverse
        // order of init.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        data.reset();
        fake.reset();
    }

    // A column the catalog gains later appears in the window beneath the frames, is shown and is
    // saved, with no other edit.
    void addedColumnIsShownAndSaved() {
        // The column list used here includes 合作单位, which the window then shows as an extra box.
        const QList<Catalog::ColumnDef> columns = RecordColumnsWithPartner();
        // The window and the folder made by init are discarded first. The scoped column list is
        // then in force when the new folder creates its table, because the folder is made only
        // after scoped.
        RecordEditor::Unload();
        data.reset();
        Catalog::ScopedRecordColumns scoped(columns);
        data = std::make_unique<TestDataDir>();
        data->addRecord({{"成果名称", "甲"}, {"合作单位", "某研究所"}});

        RecordEditor* f = open();
        auto* box = f->findChild<QLineEdit*>(QStringLiteral("合作单位"));
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("某研究所"));
        // Each added column gets a box named after the column and a label named with the Label_
        // prefix.
        QVERIFY(f->findChild<QLabel*>(QStringLiteral("Label_合作单位")));
        // Beneath both frames and above the row of buttons, which moved down with the window.
        QVERIFY(box->geometry().top() >
                f->findChild<QWidget*>(QStringLiteral("Frame2"))->geometry().bottom());
        QVERIFY(f->Command6->geometry().top() > box->geometry().bottom());
        // The window grows to make room for the extra row: the test requires a height of more than
        // 499 pixels.
        QVERIFY(f->height() > 499);
        // Locked at open, like every other input.
        QVERIFY(!box->isEnabled());

        unlock(f);
        QVERIFY(box->isEnabled());
        // The leading and trailing blanks are trimmed on save, and no message is shown.
        box->setText(QStringLiteral(" 另一研究所 "));
        f->Command5->click();
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("合作单位")),
                 QStringList{QStringLiteral("另一研究所")});
        // Window and folder are released here, while scoped is still alive, so nothing built on
        // the added column outlives it.
        RecordEditor::Unload();
        data.reset();
    }

    // Each row gives the records in the table, the expected position text, the Command states
    // through Nav, whether Command1 is enabled, and the name shown. With no records, every
    // navigation button and Command1 are off and the position reads 0 / 0.
    void opens_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("nav");
        QTest::addColumn<bool>("goTo");
        QTest::addColumn<QString>("name");
        QTest::newRow("empty table") << 0 << "0 / 0"
                                     << "0000" << false << "";
        QTest::newRow("one record") << 1 << "1 / 1"
                                    << "1111" << true << "成果1";
        QTest::newRow("twelve records") << 12 << "1 / 12"
                                        << "1111" << true << "成果1";
    }
    void opens() {
        QFETCH(int, records);
        data->addRecords(records);
        // Two codes for 奖励等级, so that list's length can be checked.
        data->addCodes(QStringLiteral("奖励等级"), {QStringLiteral("一等"), QStringLiteral("二等")});
        RecordEditor* f = open();
        QVERIFY(!f->isVisible());  // loaded hidden until the opener shows it
        QCOMPARE(f->windowTitle(), kCaption);
        QCOMPARE(f->Text2->text(), FETCHED(QString, position));
        QCOMPARE(Nav(f), FETCHED(QString, nav));
        QCOMPARE(f->Command1->isEnabled(), FETCHED(bool, goTo));
        QCOMPARE(f->Text1[0]->text(), FETCHED(QString, name));
        // No row has a photo, so the placeholder shows.
        QVERIFY(f->ShowsPlaceholder());
        // Locked: nothing that changes data is usable.
        QCOMPARE(f->Command2->text(), QStringLiteral("记录解锁"));
        for (QWidget* w :
             std::initializer_list<QWidget*>{f->Command3, f->Command4, f->Command5, f->Command7, f->Command8,
                                             f->Text1[0], f->Text1[6], f->Combo1[4], f->RichTextBox1})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        QVERIFY(f->Command2->isEnabled() && f->Command6->isEnabled());
        // Combo1[3] holds the two codes followed by one blank item at index 2. Combo1[0] has no
        // codes added, so its only item is the blank.
        QCOMPARE(f->Combo1[3]->count(), 3);
        QCOMPARE(f->Combo1[3]->itemText(2), QStringLiteral(" "));
        QCOMPARE(f->Combo1[0]->count(), 1);
        // While the window is open, the location text is the application title with \信息维护
        // appended.
        QCOMPARE(Location::Text(), data->ctx().appTitle() + QStringLiteral("\\信息维护"));
        QVERIFY(fake->messages.isEmpty());
    }

    void openerShowsAndClosingUnloads() {
        data->addRecords(2);
        // Registering the openers lets Run find the Manage command, and Run must report success
        // for it.
        Maintain::RegisterOpeners(data->ctx());
        QVERIFY(Openers::Run(QString::fromLatin1(Openers::Manage)));
        RecordEditor* f = RecordEditor::Instance(data->ctx());
        QVERIFY(f->isVisible());
        QCOMPARE(f->findChild<QLineEdit*>(QStringLiteral("Text1(0)")), f->Text1[0]);
        // Command[1] moves to the last record. The later 2 / 2 proves the second Run kept the
        // window's state rather than loading it again.
        f->Command[1]->click();
        // Choosing the command again brings the same window forward without loading it again.
        QVERIFY(Openers::Run(QString::fromLatin1(Openers::Manage)));
        QCOMPARE(RecordEditor::Instance(data->ctx()), f);
        QCOMPARE(f->Text2->text(), QStringLiteral("2 / 2"));
        // Command6 closes the window, which unloads it and restores the location text to the bare
        // application title.
        f->Command6->click();
        QVERIFY(!RecordEditor::IsLoaded());
        QCOMPARE(Location::Text(), data->ctx().appTitle());
        // Clears the registrations so later tests start without openers.
        Openers::Clear();
    }

    void showsEveryField() {
        data->addCodes(QStringLiteral("成果分类"), {QStringLiteral("论文"), QStringLiteral("专著")});
        data->addCodes(QStringLiteral("奖励部门"), {QStringLiteral("省科委")});
        // The values cover a plain date, a date with a time, a missing date, a fractional number,
        // a blank inside text and a line break.
        data->addRecord({{"成果名称", "水稻育种"},
                         {"成果分类", "专著"},
                         {"奖励部门", "省科委"},
                         {"起始时间", "2003-05-31"},
                         {"获奖时间", "2004-01-02 10:11:12"},
                         {"奖金总额", 12.5},
                         {"项目人员", "张三 李四"},
                         {"成果简介", "第一行\n第二行"}});
        RecordEditor* f = open();
        QCOMPARE(f->Text1[0]->text(), QStringLiteral("水稻育种"));
        QCOMPARE(f->Text1[1]->text(), QStringLiteral("2003-05-31"));
        QCOMPARE(f->Text1[2]->text(), QString());  // Null date
        // The time part of 获奖时间 is dropped from the box.
        QCOMPARE(f->Text1[5]->text(), QStringLiteral("2004-01-02"));
        // 12.5 is shown without trailing zeros.
        QCOMPARE(f->Text1[6]->text(), QStringLiteral("12.5"));
        QCOMPARE(f->peopleEdit_->text(), QStringLiteral("张三 李四"));
        QCOMPARE(f->RichTextBox1->toPlainText(), QStringLiteral("第一行\n第二行"));
        QCOMPARE(f->Combo1[0]->currentText(), QStringLiteral("专著"));
        QCOMPARE(f->Combo1[4]->currentText(), QStringLiteral("省科委"));
        // The record has no value for Combo1[1], so it shows the blank item.
        QCOMPARE(f->Combo1[1]->currentText(), QStringLiteral(" "));
    }

    void codedValueMissingFromItsList() {
        data->addCodes(QStringLiteral("成果分类"), {QStringLiteral("论文")});
        data->addCodes(QStringLiteral("奖励等级"), {QStringLiteral("一等")});
        data->addRecord(
            {{"成果名称", "甲"}, {"成果分类", "获奖"}, {"奖励等级", "一等 "}, {"项目人员", "王五"}});
        // Each coded value not found exactly in its list raises one critical message, here 成果分类
        // then 奖励等级. The rest of the record still loads.
        RecordEditor* f = open();
        // A trailing blank is a different name.
        QCOMPARE(
            fake->texts(),
            QStringList({QStringLiteral("“获奖”不在成果分类列表中，请在“信息编码\\成果分类”中加入之。"),
                         QStringLiteral("“一等 ”不在奖励等级列表中，请在“信息编码\\奖励等级”中加入之。")}));
        for (const ShownMessage& m : fake->messages) {
            QCOMPARE(m.title, kCaption);
            QCOMPARE(m.icon, MsgIcon::Critical);
        }
        // Combos whose value is unmatched fall back to the blank item.
        QCOMPARE(f->Combo1[0]->currentText(), QStringLiteral(" "));
        QCOMPARE(f->Combo1[3]->currentText(), QStringLiteral(" "));
        QCOMPARE(f->Text1[0]->text(), QStringLiteral("甲"));
        QCOMPARE(f->peopleEdit_->text(), QStringLiteral("王五"));
        QCOMPARE(f->Text2->text(), QStringLiteral("1 / 1"));
    }

    // Photo data of 12 bytes or fewer counts as no photo. From 13 bytes on, the placeholder is
    // hidden even when the bytes are not a picture.
    void photoThreshold_data() {
        QTest::addColumn<QByteArray>("photo");
        QTest::addColumn<bool>("placeholder");
        QTest::newRow("12 bytes: no photo") << QByteArray(12, 'x') << true;
        QTest::newRow("13 bytes: a photo") << QByteArray(13, 'x') << false;
        QTest::newRow("a picture") << Png(Qt::red) << false;
    }
    void photoThreshold() {
        QFETCH(QByteArray, photo);
        data->addRecord({{"成果名称", "甲"}, {"成果照片", photo}});
        RecordEditor* f = open();
        QCOMPARE(f->ShowsPlaceholder(), FETCHED(bool, placeholder));
        // Only the real PNG is checked for colour; it is recognised by its leading signature
        // bytes.
        if (photo.startsWith("\x89PNG")) QCOMPARE(PhotoColour(f), QColor(Qt::red));
    }

    // clicks are indices into Command: 0 first, 1 last, 2 previous, 3 next. Stepping past either
    // end keeps the position, so 前一条 on the first stays at 1 / 3 and 后一条 on the last stays at 3 /
    // 3.
    void navigation_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("position");
        QTest::newRow("前一条 on the first") << QList<int>{2} << "1 / 3";
        QTest::newRow("后一条") << QList<int>{3} << "2 / 3";
        QTest::newRow("尾记录") << QList<int>{1} << "3 / 3";
        QTest::newRow("后一条 on the last") << QList<int>{1, 3} << "3 / 3";
        QTest::newRow("前一条 from the last") << QList<int>{1, 2} << "2 / 3";
        QTest::newRow("首记录") << QList<int>{1, 0} << "1 / 3";
    }
    void navigation() {
        QFETCH(QList<int>, clicks);
        data->addRecords(3);
        RecordEditor* f = open();
        for (int i : clicks) f->Command[i]->click();
        // Read once into a local because both the position and the expected name are derived from
        // it.
        const QString position = FETCHED(QString, position);
        QCOMPARE(f->Text2->text(), position);
        // Records are named 成果1, 成果2 and so on in order. With fewer than ten records, the first
        // character of the position gives the number: "2 / 3" expects 成果2.
        QCOMPARE(f->Text1[0]->text(), QStringLiteral("成果") + position.left(1));
        // The buttons stay enabled at either end; stepping past does nothing instead of disabling
        // them.
        QCOMPARE(Nav(f), QStringLiteral("1111"));
        QVERIFY(fake->messages.isEmpty());
    }

    // The table holds 成果1 to 成果4 and alpha, five records. count is the expected record count after
    // the save: six only when a new record is appended.
    void saveChecksTheName_data() {
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("count");
        const QString dup =
            QStringLiteral("数据库中已有成果名称相同的记录，且记录号为 %1。\r\n\r\n请定位到该记录进行修改！");
        const QString empty = QStringLiteral("“成果名称”不能为空！");
        // The duplicate message gives the matching record's one-based number: 3 for 成果3, 4 for
        // 成果4.
        QTest::newRow("new: name of the third") << true << "成果3" << dup.arg(3) << 5;
        QTest::newRow("new: empty name") << true << "  " << empty << 5;
        // The name comparison is case-sensitive, so ALPHA is accepted beside alpha.
        QTest::newRow("new: differs by case") << true << "ALPHA"
                                              << "" << 6;
        // A quote, an asterisk, brackets and a hash are stored as typed, with no message and no
        // false match.
        QTest::newRow("new: quote in the name") << true << "O'Neil *[#]"
                                                << "" << 6;
        // Names are trimmed before the checks, so " 成果3 " collides with record 3.
        QTest::newRow("new: name of the third with blanks") << true << " 成果3 " << dup.arg(3) << 5;
        QTest::newRow("edit: name of the fourth") << false << "成果4" << dup.arg(4) << 5;
        QTest::newRow("edit: name of the fourth with a blank") << false << "成果4 " << dup.arg(4) << 5;
        // On record 1, "成果1 " trims to its own name, which is not counted as a duplicate.
        QTest::newRow("edit: own name with a blank") << false << "成果1 "
                                                     << "" << 5;
        QTest::newRow("edit: name unchanged") << false << "成果1"
                                              << "" << 5;
        QTest::newRow("edit: empty name") << false << "" << empty << 5;
    }
    void saveChecksTheName() {
        QFETCH(bool, newRecord);
        QFETCH(QString, name);
        QFETCH(QString, message);
        data->addRecords(4);
        data->addRecord({{"成果名称", "alpha"}});
        RecordEditor* f = open();
        unlock(f);
        if (newRecord) f->Command3->click();
        f->Text1[0]->setText(name);
        f->Command5->click();
        QCOMPARE(fake->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty()) {
            QCOMPARE(fake->messages[0].title, kCaption);
            QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
        }
        QCOMPARE(data->count(QStringLiteral("科研成果")), FETCHED(int, count));
        // A refused new record stays pending so the typed values are not lost; an accepted one is
        // no longer pending.
        QCOMPARE(f->NewRecordPending(), newRecord && !message.isEmpty() ? 1 : 0);
        if (newRecord && message.isEmpty()) {
            QCOMPARE(names().last(), name.trimmed());
            QCOMPARE(f->Text2->text(), QStringLiteral("6 / 6"));
        }
        // Every edit row either is refused or writes back 成果1, so the first name never changes.
        if (!newRecord) QCOMPARE(names().first(), QStringLiteral("成果1"));
    }

    // Each date is checked on its own. 2003-13-45 is rejected and 起始时间 keeps 2001-01-01, while "
    // 2004-2-29" is trimmed and written padded as 2004-02-29 (2004 has a 29 February). 项目人员 is
    // saved as well.
    void badDateKeepsTheRest() {
        data->addRecord({{"成果名称", "甲"}, {"起始时间", "2001-01-01"}});
        RecordEditor* f = open();
        unlock(f);
        f->Text1[1]->setText(QStringLiteral("2003-13-45"));
        f->Text1[2]->setText(QStringLiteral(" 2004-2-29"));
        f->peopleEdit_->setText(QStringLiteral("张三"));
        f->Command5->click();
        QCOMPARE(fake->texts(), QStringList{kDateMessage});
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("起始时间")),
                 QStringList{"2001-01-01"});
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("终止时间")),
                 QStringList{"2004-02-29"});
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("项目人员")), QStringList{"张三"});
    }

    // The leading number of the typed text is stored. Blanks inside are dropped (1 500 → 1500),
    // and text after the number is ignored, not applied (12.5万 → 12.5). Sign and exponent count
    // (-2.5e2元 → -250), text not starting with a number stores 0, and a blank entry leaves the
    // stored 77.
    void bonusReading_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::newRow("1500") << "1500" << 1500.0;
        QTest::newRow("12.5万") << "12.5万" << 12.5;
        QTest::newRow("blank inside") << "1 500" << 1500.0;
        QTest::newRow("约100") << "约100" << 0.0;
        QTest::newRow("abc") << "abc" << 0.0;
        QTest::newRow("sign and exponent") << "-2.5e2元" << -250.0;
        QTest::newRow("empty keeps the amount") << "  " << 77.0;
    }
    void bonusReading() {
        QFETCH(QString, typed);
        data->addRecord({{"成果名称", "甲"}, {"奖金总额", 77.0}});
        RecordEditor* f = open();
        unlock(f);
        f->Text1[6]->setText(typed);
        f->Command5->click();
        // No input, however odd, raises a message.
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("奖金总额")).first().toDouble(),
                 FETCHED(double, stored));
    }

    // Values pass through float first. For example, 12345678901 becomes 12345678848 as a float and
    // is shown with seven significant digits as 12345680000, and 1234.5678 shows as 1234.568.
    void amountShownWhole_data() {
        QTest::addColumn<double>("amount");  // as the single-precision column holds it
        QTest::addColumn<QString>("shown");
        QTest::newRow("eleven digits") << double(12345678901.0f) << "12345680000";
        QTest::newRow("small negative") << double(-0.01234567f) << "-0.01234567";
        QTest::newRow("seven digits") << double(1234.5678f) << "1234.568";
        QTest::newRow("whole") << 1500.0 << "1500";
    }
    // An amount is shown whole however long its text, and saving another change leaves it as stored;
    // the box's limit holds for typing only.
    void amountShownWhole() {
        QFETCH(double, amount);
        data->addRecord({{"成果名称", "甲"}, {"奖金总额", amount}});
        RecordEditor* f = open();
        QCOMPARE(f->Text1[6]->text(), FETCHED(QString, shown));
        unlock(f);
        f->peopleEdit_->setText(QStringLiteral("王五"));
        f->Command5->click();
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("项目人员")), QStringList{"王五"});
        auto rs = Database::OpenDatabase(data->dbPath())->OpenRecordset(QStringLiteral("科研成果"));
        // The stored value still equals the float-rounded amount exactly, so the rounded text in
        // the box was not written back.
        QCOMPARE(rs->Fields(QStringLiteral("奖金总额")).Value().toDouble(), amount);
        QCOMPARE(f->Text1[6]->text(), FETCHED(QString, shown));

        // Typing is capped at 10 characters, so 12 typed digits leave 1234567890, although the
        // 11-character 12345680000 was shown whole.
        f->Text1[6]->selectAll();
        QTest::keyClicks(f->Text1[6], QStringLiteral("123456789012"));
        QCOMPARE(f->Text1[6]->text(), QStringLiteral("1234567890"));
    }

    // Enter in 项目人员 starts a new line, and the line break is stored.
    void peopleKeepLineBreaks() {
        data->addRecord({{"成果名称", "甲"}, {"项目人员", "王五"}});
        RecordEditor* f = open();
        unlock(f);
        f->peopleEdit_->setFocus();
        f->peopleEdit_->moveCursor(QTextCursor::End);
        QTest::keyClick(f->peopleEdit_, Qt::Key_Return);
        // TypeText feeds the characters into the text edit after the break; the stored value joins
        // both lines with \n.
        TypeText(f->peopleEdit_, QStringLiteral("李四"));
        f->Command5->click();
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("项目人员")),
                 QStringList{"王五\n李四"});
    }

    // Choosing the blank item does not clear a field: 奖励等级 keeps 一等, while choosing 论文 in
    // Combo1[0] is stored.
    void blankListItemKeepsTheField() {
        data->addCodes(QStringLiteral("奖励等级"), {QStringLiteral("一等"), QStringLiteral("二等")});
        data->addCodes(QStringLiteral("成果分类"), {QStringLiteral("论文")});
        data->addRecord({{"成果名称", "甲"}, {"奖励等级", "一等"}});
        RecordEditor* f = open();
        unlock(f);
        f->Combo1[3]->setCurrentIndex(2);  // " "
        f->Combo1[0]->setCurrentIndex(0);  // 论文
        f->Command5->click();
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("奖励等级")), QStringList{"一等"});
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("成果分类")), QStringList{"论文"});
    }

    void newRecord_data() {
        QTest::addColumn<int>("records");
        QTest::newRow("empty table") << 0;
        QTest::newRow("eleven records") << 11;
    }
    void newRecord() {
        QFETCH(int, records);
        data->addRecords(records);
        RecordEditor* f = open();
        unlock(f);
        const QString navBefore = Nav(f);
        f->Command3->click();
        // Command3 starts a pending record one past the end, for example 12 / 12 with eleven
        // records, and leaves the navigation buttons as they were.
        const QString pos = QStringLiteral("%1 / %1").arg(records + 1);
        QCOMPARE(f->Text2->text(), pos);
        QCOMPARE(Nav(f), navBefore);
        QVERIFY(f->Text1[0]->text().isEmpty() && f->Text1[0]->isEnabled() && f->Command7->isEnabled());
        f->Text1[0]->setText(QStringLiteral("新成果"));
        f->Command3->click();  // a second click keeps what was typed
        QCOMPARE(f->Text1[0]->text(), QStringLiteral("新成果"));
        // Stored padded as 2004-03-07.
        f->Text1[5]->setText(QStringLiteral("2004-3-7"));
        f->Command5->click();
        QVERIFY(fake->messages.isEmpty());
        QCOMPARE(f->Text2->text(), pos);
        // After the save the position stays the same and all four buttons are enabled, even when
        // the table was empty before.
        QCOMPARE(Nav(f), QStringLiteral("1111"));
        QCOMPARE(names().size(), records + 1);
        QCOMPARE(names().last(), QStringLiteral("新成果"));
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("获奖时间")).last(),
                 QStringLiteral("2004-03-07"));
    }

    void lockToggle_data() {
        QTest::addColumn<int>("records");
        QTest::newRow("with records") << 3;
        QTest::newRow("empty table") << 0;
    }
    // Unlocking enables Command3 to Command5 even on an empty table. The record's inputs and photo
    // buttons are enabled only when there is a record to edit, and navigation states are
    // untouched. Locking again disables all of them.
    void lockToggle() {
        QFETCH(int, records);
        data->addRecords(records);
        RecordEditor* f = open();
        const QString nav = Nav(f);
        f->Command2->click();
        QCOMPARE(f->Command2->text(), QStringLiteral("记录锁定"));
        QVERIFY(f->Command3->isEnabled() && f->Command4->isEnabled() && f->Command5->isEnabled());
        const bool inputs = records > 0;
        for (QWidget* w : std::initializer_list<QWidget*>{f->Command7, f->Command8, f->Text1[0], f->Text1[5],
                                                          f->Combo1[2], f->RichTextBox1})
            QCOMPARE(w->isEnabled(), inputs);
        QCOMPARE(Nav(f), nav);
        f->Command2->click();
        QCOMPARE(f->Command2->text(), QStringLiteral("记录解锁"));
        for (QWidget* w : std::initializer_list<QWidget*>{f->Command3, f->Command4, f->Command5, f->Command7,
                                                          f->Command8, f->Text1[0], f->RichTextBox1})
            QVERIFY(!w->isEnabled());
    }

    // Each row moves with clicks, then answers the Yes/No question. Deleting the middle of three
    // shows the next record, 成果3, at 2 / 2, and deleting the last shows the new last, 成果2.
    // Deleting the only record leaves 0 / 0 with everything off, and No changes nothing.
    void deletion_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("middle of three") << 3 << QList<int>{3} << MsgAnswer::Yes << "2 / 2"
                                         << "成果3" << QStringList{"成果1", "成果3"};
        QTest::newRow("last of three") << 3 << QList<int>{1} << MsgAnswer::Yes << "2 / 2"
                                       << "成果2" << QStringList{"成果1", "成果2"};
        QTest::newRow("only record") << 1 << QList<int>{} << MsgAnswer::Yes << "0 / 0"
                                     << "" << QStringList{};
        QTest::newRow("answer No") << 3 << QList<int>{3} << MsgAnswer::No << "2 / 3"
                                   << "成果2" << QStringList{"成果1", "成果2", "成果3"};
    }
    void deletion() {
        QFETCH(int, records);
        QFETCH(QList<int>, clicks);
        // Every record carries a photo, so the placeholder check shows whether a record is still
        // displayed.
        data->addRecords(records, {{"成果照片", Png(Qt::blue)}});
        RecordEditor* f = open();
        for (int i : clicks) f->Command[i]->click();
        unlock(f);
        // The queued answer is used by the next Yes/No message the window shows.
        fake->answers << FETCHED(MsgAnswer, answer);
        f->Command4->click();
        QCOMPARE(fake->messages.size(), 1);
        QCOMPARE(fake->messages[0].text, QStringLiteral("确实要删除此条记录吗？"));
        QCOMPARE(fake->messages[0].title, QStringLiteral("删除记录"));
        QCOMPARE(fake->messages[0].icon, MsgIcon::Information);
        QCOMPARE(fake->messages[0].buttons, MsgButtons::YesNo);
        QCOMPARE(f->Text2->text(), FETCHED(QString, position));
        QCOMPARE(f->Text1[0]->text(), FETCHED(QString, shown));
        QCOMPARE(names(), FETCHED(QStringList, left));
        QCOMPARE(f->ShowsPlaceholder(), names().isEmpty());
        QCOMPARE(Nav(f), names().isEmpty() ? QStringLiteral("0000") : QStringLiteral("1111"));
    }

    // Steps: c = choose the red picture, x = cancel the file dialog, k = 清照片, s = 确认修改.
    void photoButtons_data() {
        QTest::addColumn<bool>("hadPhoto");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("stored");  // red, blue or none
        QTest::addColumn<bool>("placeholder");
        // Choosing alone shows the picture but stores nothing, and 清照片 stores the removal at once.
        // Choose, clear, save stores nothing, and choosing twice keeps the last choice.
        QTest::newRow("choose, save") << false << "cs"
                                      << "red" << false;
        QTest::newRow("choose, no save") << false << "c"
                                         << "none" << false;
        QTest::newRow("cancel keeps the stored photo") << true << "xs"
                                                       << "blue" << true;
        QTest::newRow("clear stores at once") << true << "k"
                                              << "none" << true;
        QTest::newRow("choose, clear, save") << false << "cks"
                                             << "none" << true;
        QTest::newRow("choose, clear, save on a photo") << true << "cks"
                                                        << "none" << true;
        QTest::newRow("choose twice") << true << "ccs"
                                      << "red" << false;
    }
    void photoButtons() {
        QFETCH(bool, hadPhoto);
        QFETCH(QString, steps);
        QFETCH(QString, stored);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("red.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // The 95 by 110 red picture is written to a file whose bytes are later compared with what
        // was stored, so a saved photo must be the file's bytes unchanged.
        const QByteArray red = Png(Qt::red, 95, 110);
        out.write(red);
        out.close();
        data->addRecord({{"成果名称", "甲"}, {"成果照片", hadPhoto ? QVariant(Png(Qt::blue)) : QVariant()}});
        RecordEditor* f = open();
        unlock(f);
        for (QChar step : steps) {
            switch (step.unicode()) {
                case 'c':
                    // fake->files queues what the next file dialog returns; an empty string makes
                    // it report a cancel.
                    fake->files << file;
                    f->Command7->click();
                    break;
                case 'x':
                    fake->files << QString();
                    f->Command7->click();
                    break;
                case 'k':
                    f->Command8->click();
                    break;
                case 's':
                    f->Command5->click();
                    break;
            }
        }
        QVERIFY(fake->messages.isEmpty());
        if (steps.contains(u'c') || steps.contains(u'x')) {
            // The title, filter and starting filter index are checked on the first dialog only.
            QCOMPARE(fake->fileDialogs[0].title, QStringLiteral("选择照片文件，照片大小为95×110像素。"));
            QCOMPARE(
                fake->fileDialogs[0].filter,
                QStringLiteral("所有图片文件|*.bmp;*.dib;*.jpg;*.gif;*.wmf;*.emf;*.png|JPG图像(*.jpg)|*.jpg|"
                               "GIF图像(*.gif)|*.gif|位图(*.bmp;*.dib)|*.bmp;*.dib|元文件(*.wmf;*.emf)|"
                               "*.wmf;*.emf|PNG图像(*.png)|*.png"));
            QCOMPARE(fake->fileDialogs[0].filterIndex, 1);
        }
        QCOMPARE(f->ShowsPlaceholder(), FETCHED(bool, placeholder));
        if (!f->ShowsPlaceholder()) QCOMPARE(PhotoColour(f), QColor(Qt::red));
        const QByteArray now = storedPhoto(0);
        if (stored == QLatin1String("red"))
            QCOMPARE(now, red);
        else if (stored == QLatin1String("blue"))
            QCOMPARE(now, Png(Qt::blue));
        else
            QVERIFY(now.isEmpty());
    }

    // A chosen picture reaches only the record it was chosen for.
    void photoChoiceStaysWithItsRecord_data() {
        QTest::addColumn<QString>("leave");
        QTest::newRow("后一条") << "next";
        QTest::newRow("增加记录") << "add";
        QTest::newRow("记录定位 cancelled") << "goto";
        QTest::newRow("记录定位 to the second") << "goto2";
    }
    // After a choice PhotoChosen is 1. Leaving the record by next, add or go-to, even a cancelled
    // go-to, drops the choice and shows the placeholder, so the following save writes no photo to
    // any row.
    void photoChoiceStaysWithItsRecord() {
        QFETCH(QString, leave);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("red.png"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(Png(Qt::red));
        out.close();
        data->addRecords(2);
        RecordEditor* f = open();
        unlock(f);
        fake->files << file;
        f->Command7->click();
        QCOMPARE(f->PhotoChosen(), 1);
        if (leave == QLatin1String("next")) {
            f->Command[3]->click();
        } else if (leave == QLatin1String("add")) {
            f->Command3->click();
            f->Text1[0]->setText(QStringLiteral("新"));
        } else {
            // The cancelled case passes an empty number and cancels; goto2 moves to record 2.
            goTo(f, leave == QLatin1String("goto") ? QString() : QStringLiteral("2"), nullptr,
                 leave == "goto");
        }
        QCOMPARE(f->PhotoChosen(), 0);
        QVERIFY(f->ShowsPlaceholder());
        f->Command5->click();
        QVERIFY(fake->messages.isEmpty());
        for (int row = 0; row < data->count(QStringLiteral("科研成果")); ++row)
            QVERIFY(storedPhoto(row).isEmpty());
    }

    // While a new record is pending no action touches another record, and an abandoned pending
    // record gives the boxes back to the current record.
    void pendingRecordTouchesNoOther_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("删除记录") << "delete";
        QTest::newRow("清照片") << "clear";
        QTest::newRow("lock toggle") << "lock";
        QTest::newRow("后一条 on the last") << "next";
        QTest::newRow("记录定位 cancelled") << "goto";
    }
    void pendingRecordTouchesNoOther() {
        QFETCH(QString, action);
        const QByteArray blue = Png(Qt::blue);
        // Each of the three records has the blue photo, so storedPhoto(2) shows that record 3 was
        // untouched.
        data->addRecords(3, {{"成果照片", blue}});
        RecordEditor* f = open();
        unlock(f);
        f->Command3->click();
        f->Text1[0]->setText(QStringLiteral("未保存"));
        f->peopleEdit_->setText(QStringLiteral("赵六"));
        if (action == QLatin1String("delete")) f->Command4->click();
        if (action == QLatin1String("clear")) f->Command8->click();
        if (action == QLatin1String("lock")) f->Command2->click();
        if (action == QLatin1String("next")) f->Command[3]->click();
        if (action == QLatin1String("goto")) goTo(f, QString(), nullptr, true);
        QVERIFY(fake->messages.isEmpty());  // no deletion question either
        QCOMPARE(data->count(QStringLiteral("科研成果")), 3);
        QCOMPARE(storedPhoto(2), blue);
        if (action == QLatin1String("clear")) {
            // Still the pending record, with its picture cleared.
            QCOMPARE(f->NewRecordPending(), 1);
            QVERIFY(f->ShowsPlaceholder());
            return;
        }
        // Every action except 清照片 abandons the pending record. The window then shows record 3 of 3
        // with its own photo and an empty 项目人员, not 赵六.
        QCOMPARE(f->NewRecordPending(), 0);
        QCOMPARE(f->Text1[0]->text(), QStringLiteral("成果3"));
        QCOMPARE(f->peopleEdit_->text(), QString());
        QCOMPARE(f->Text2->text(), QStringLiteral("3 / 3"));
        QVERIFY(!f->ShowsPlaceholder());
        // A save now writes the record as shown: nothing of the abandoned record reaches it.
        unlock(f);
        f->Command5->click();
        QCOMPARE(names(), QStringList({"成果1", "成果2", "成果3"}));
        // data->column reports a null as <null>, so 项目人员 was never written.
        QCOMPARE(data->column(QStringLiteral("科研成果"), QStringLiteral("项目人员")).last(),
                 QStringLiteral("<null>"));
    }

    // says is a fragment that the single critical message must contain.
    void badPictureFiles_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("says");
        QTest::newRow("not a picture") << "text"
                                       << "不是可以装入的图片";
        QTest::newRow("metafile") << "wmf"
                                  << "不是可以装入的图片";
        QTest::newRow("empty file") << "empty"
                                    << "不是可以装入的图片";
        QTest::newRow("missing") << "missing"
                                 << "找不到照片文件";
        QTest::newRow("folder") << "folder"
                                << "不是图片文件";
        QTest::newRow("pipe") << "fifo"
                              << "不是图片文件";
        QTest::newRow("over 20 MB") << "huge"
                                    << "不能超过 20 MB";
        QTest::newRow("too many pixels") << "bomb"
                                         << "不能超过 5000 万像素";
        QTest::newRow("unreadable") << "unreadable"
                                    << "无法读取照片文件";
    }
    void badPictureFiles() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        // Every kind uses photo.jpg except wmf and folder. The missing kind writes nothing, so the
        // path does not exist.
        QString file = dir.filePath(QStringLiteral("photo.jpg"));
        auto write = [&](const QByteArray& bytes) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        };
        if (kind == QLatin1String("text")) write("just some text, not a picture");
        if (kind == QLatin1String("empty")) write("");
        if (kind == QLatin1String("wmf")) {
            file = dir.filePath(QStringLiteral("photo.wmf"));
            write(QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(60, '\0'));
        }
        if (kind == QLatin1String("folder")) file = dir.path();
        // mkfifo makes a named pipe at the path, which is not a regular file.
        if (kind == QLatin1String("fifo")) QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        if (kind == QLatin1String("huge")) {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(Png(Qt::red));
            // Resizing to Photo::MaxFileBytes + 1 makes the file exactly one byte over the limit.
            QVERIFY(out.resize(Photo::MaxFileBytes + 1));  // sparse
        }
        if (kind == QLatin1String("bomb")) {
            // A picture header that claims 20000 x 20000 pixels, with almost nothing behind it.
            QByteArray ihdr("IHDR");
            // Width and height are each appended as four bytes, most significant first. 20000 ×
            // 20000 is 400,000,000 pixels, eight times the 50 million (5000 万) in the expected
            // message.
            for (quint32 v : {20000u, 20000u})
                for (int i = 3; i >= 0; --i) ihdr += char((v >> (8 * i)) & 0xFF);
            ihdr += QByteArray("\x08\x02\x00\x00\x00", 5);
            // The check value covers the chunk type and data, and is appended after them in the
            // same byte order.
            const quint32 crc = Crc32(ihdr);
            QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0d", 12);
            png += ihdr;
            for (int i = 3; i >= 0; --i) png += char((crc >> (8 * i)) & 0xFF);
            // A short IDAT chunk, framed with its length and its own check value, follows the
            // header.
            const QByteArray idat = QByteArray("IDAT") + QByteArray("\x78\x9c\x63\x00\x00", 5);
            const quint32 idatCrc = Crc32(idat);
            png += QByteArray("\x00\x00\x00\x05", 4) + idat;
            for (int i = 3; i >= 0; --i) png += char((idatCrc >> (8 * i)) & 0xFF);
            write(png);
        }
        if (kind == QLatin1String("unreadable")) {
            write(Png(Qt::red));
            QFile::setPermissions(file, QFileDevice::Permissions());
            // When the process can still open the file with its permissions cleared, this case
            // cannot be produced, so it is skipped.
            if (QFile(file).open(QIODevice::ReadOnly)) QSKIP("running with rights that read any file");
        }
        data->addRecord({{"成果名称", "甲"}});
        RecordEditor* f = open();
        unlock(f);
        fake->files << file;
        f->Command7->click();
        QCOMPARE(fake->messages.size(), 1);
        QVERIFY2(fake->messages[0].text.contains(FETCHED(QString, says)), qPrintable(fake->messages[0].text));
        QCOMPARE(fake->messages[0].title, kCaption);
        QCOMPARE(fake->messages[0].icon, MsgIcon::Critical);
        // After the refusal there is no chosen photo, and the save below adds no second message
        // and stores nothing.
        QCOMPARE(f->PhotoChosen(), 0);
        QVERIFY(f->ShowsPlaceholder());
        f->Command5->click();
        QCOMPARE(fake->messages.size(), 1);
        QVERIFY(storedPhoto(0).isEmpty());
    }

    // A database file deleted while the window is open: the save says so and writes nothing.
    void databaseDeletedMeanwhile() {
        data->addRecords(2);
        RecordEditor* f = open();
        unlock(f);
        f->Text1[0]->setText(QStringLiteral("改名"));
        // Removed after the window has loaded its records.
        QVERIFY(QFile::remove(data->dbPath()));
        f->Command5->click();
        QCOMPARE(fake->messages.size(), 1);
        // The message begins with the engine's file-not-found text.
        QVERIFY(fake->messages[0].text.startsWith(EngineErrorText(EngineErr::FileNotFound)));
        QCOMPARE(fake->messages[0].title, kCaption);
        // The failed save does not recreate the database file.
        QVERIFY(!QFile::exists(data->dbPath()));
        f->Command[3]->click();  // the window goes on
        // Next still moves from 1 / 2 to 2 / 2 using the records already loaded.
        QCOMPARE(f->Text2->text(), QStringLiteral("2 / 2"));
    }

    // A save that the database refuses (another program holds it locked) loses nothing.
    void refusedSaveKeepsThePendingRecord() {
        data->addRecords(2);
        RecordEditor* f = open();
        unlock(f);
        f->Command3->click();
        f->Text1[0]->setText(QStringLiteral("新"));
        sqlite3* other = nullptr;
        // A second connection holds an exclusive transaction, so the window's write is refused
        // while it lasts.
        QCOMPARE(sqlite3_open(QFile::encodeName(data->dbPath()).constData(), &other), SQLITE_OK);
        QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        f->Command5->click();
        // Rolled back and closed before the checks, so the retry below can succeed.
        sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(other);
        QCOMPARE(fake->messages.size(), 1);
        QCOMPARE(fake->messages[0].title, kCaption);
        // The pending record and its typed name survive the refusal.
        QCOMPARE(f->NewRecordPending(), 1);
        QCOMPARE(f->Text1[0]->text(), QStringLiteral("新"));
        QCOMPARE(data->count(QStringLiteral("科研成果")), 2);
        // Once the database is free again the same record is appended, and only once.
        f->Command5->click();
        // The retry raises no further message.
        QCOMPARE(fake->messages.size(), 1);
        QCOMPARE(names(), QStringList({"成果1", "成果2", "新"}));
        QCOMPARE(f->Text2->text(), QStringLiteral("3 / 3"));
    }
};

// Creates the application object and runs every private slot as a test, with init and cleanup
// around each.
QTEST_MAIN(TestRecordEditor)
#include "tst_recordeditor.moc"
