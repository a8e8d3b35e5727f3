// The record panel alone: its table binds the design's controls to the catalog's columns, shows a
// record from any source of column values, reads back trimmed texts, and stays read-only when made so.
#include "test_data.h"
#include "catalog.h"
#include "engine.h"
#include "fake_platform.h"
#include "recordpanel.h"
#include "vb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// Each case builds its panels on a new fake platform and a new window made by init; that window
// holds the record and award parents, and cleanup destroys it, taking every panel made by make
// with it.
class TestRecordPanel : public QObject {
    Q_OBJECT
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<QWidget> window;
    // summary sits inside record, not directly in the window, and showsAndReadsARecord's sibling
    // check expects the summary edit inside it.
    QWidget *record = nullptr, *award = nullptr, *summary = nullptr;

    // Every panel gets the window as its parent, so no case deletes its panels itself: they go
    // when cleanup resets the window.
    RecordPanel* make(bool readOnly) {
        return new RecordPanel({record, award, summary, window.get(), 420}, readOnly, window.get());
    }

  private slots:
    // The faces the program draws with: the designed names mapped as at start-up.
    void initTestCase() { Vb::RegisterFontSubstitutions(); }
    // Recreated for every case, so no panel, widget or fake state carries over from one case into
    // the next.
    void init() {
        fake = std::make_unique<FakePlatform>();
        window = std::make_unique<QWidget>();
        record = new QWidget(window.get());
        award = new QWidget(window.get());
        summary = new QWidget(record);
    }
    void cleanup() {
        // The window goes first, so the panels and their widgets are destroyed while the fake
        // platform still exists.
        window.reset();
        fake.reset();
    }

    void bindsTheDesignedControlsToTheirColumns() {
        RecordPanel* panel = make(false);
        QStringList names;
        for (const RecordPanel::Binding& b : panel->bindings()) {
            names << b.objectName;
            QVERIFY2(b.column, qPrintable(b.objectName));
            QCOMPARE(b.widget->objectName(), b.objectName);
        }
        // The order matters to the loops below: binding 0 is the photo frame, bindings 1 to 7 the
        // seven text boxes, 8 to 12 the five code lists, and the rich text box comes last.
        QCOMPARE(names, QStringList({"Image2", "Text1(0)", "Text1(1)", "Text1(2)", "Text1(3)", "Text1(4)",
                                     "Text1(5)", "Text1(6)", "Combo1(0)", "Combo1(1)", "Combo1(2)",
                                     "Combo1(3)", "Combo1(4)", "RichTextBox1"}));
        // For example, binding 1 is Text1(0) on TextBoxColumn(0), and binding 7 is Text1(6) on
        // TextBoxColumn(6).
        for (int i = 0; i < 7; ++i) QCOMPARE(panel->bindings()[1 + i].column, Catalog::TextBoxColumn(i));
        for (int i = 0; i < 5; ++i) QCOMPARE(panel->bindings()[8 + i].column, Catalog::CodeListColumn(i));
        // Text box 0 lands in the record container and text box 6 in the award container, so the
        // catalog's columns are spread over both parents.
        QCOMPARE(panel->textBox(0)->parent(), record);
        QCOMPARE(panel->textBox(6)->parent(), award);
        QCOMPARE(panel->summaryEdit()->parent(), summary);
        QCOMPARE(panel->addedHeight(), 0);
    }

    void showsAndReadsARecord() {
        RecordPanel* panel = make(false);
        // Only the award level list is filled, so 二等 can be chosen there while the 成果分类 value
        // finds no entry and produces a notice.
        panel->setCodeList(Catalog::CodeTable::AwardLevel, {QStringLiteral("一等"), QStringLiteral("二等")});
        const QMap<QString, QVariant> stored = {
            {QStringLiteral("成果名称"), QStringLiteral("甲")},
            {QStringLiteral("获奖时间"), QDate(2004, 6, 23)},
            {QStringLiteral("奖金总额"), 1500.0},
            {QStringLiteral("奖励等级"), QStringLiteral("二等")},
            {QStringLiteral("成果分类"), QStringLiteral("不在表中")},
            {QStringLiteral("成果简介"), QStringLiteral("简介")},
        };
        std::optional<EngineError> error;
        // The source throws for 项目人员 alone; show must still fill the other controls and report
        // that failure through error.
        const QStringList notices = panel->show(
            [&](const QString& column) {
                if (column == QStringLiteral("项目人员"))
                    throw EngineError(EngineErr::Generic, QStringLiteral("坏"));
                return stored.value(column);
            },
            error);
        // A failing column does not stop the others; it is handed back once.
        QVERIFY(error && error->number() == EngineErr::Generic);
        // Exactly one notice, for the value missing from the 成果分类 list; the doubled backslash in
        // the literal is a single backslash in the text.
        QCOMPARE(
            notices,
            QStringList{QStringLiteral("“不在表中”不在成果分类列表中，请在“信息编码\\成果分类”中加入之。")});
        QCOMPARE(panel->textBox(0)->text(), QStringLiteral("甲"));
        // A QDate is shown as year-month-day text, so 23 June 2004 reads 2004-06-23.
        QCOMPARE(panel->textBox(5)->text(), QStringLiteral("2004-06-23"));
        QCOMPARE(panel->codeList(3)->currentText(), QStringLiteral("二等"));
        QCOMPARE(panel->summaryEdit()->toPlainText(), QStringLiteral("简介"));

        // entries trims the text it reads back: "  张三 " comes back as "张三".
        panel->peopleBox()->setText(QStringLiteral("  张三 "));
        QString people;
        for (const RecordPanel::Entry& e : panel->entries())
            if (e.column->name == QStringLiteral("项目人员")) people = e.text;
        QCOMPARE(people, QStringLiteral("张三"));

        panel->clear();
        QVERIFY(panel->textBox(0)->text().isEmpty());
        // After clear, a code list shows its blank item " ", not an empty selection.
        QCOMPARE(panel->codeList(3)->currentText(), QStringLiteral(" "));
    }

    // A panel made read-only ignores setEditable(true): every bound control except the photo frame
    // stays disabled.
    void readOnlyStaysReadOnly() {
        RecordPanel* editable = make(false);
        RecordPanel* shown = make(true);
        editable->setEditable(true);
        shown->setEditable(true);
        QVERIFY(editable->textBox(0)->isEnabled());
        for (const RecordPanel::Binding& b : shown->bindings())
            if (b.widget != shown->photoFrame()) QVERIFY2(!b.widget->isEnabled(), qPrintable(b.objectName));
    }

    // Locked controls keep the design colours for the enabled state and show greyed text when
    // disabled; a read-only panel only shows records and keeps its colours.
    void disabledLooksDisabled() {
        RecordPanel* editable = make(false);
        RecordPanel* shown = make(true);
        editable->setEditable(false);
        const QColor green = Vb::Color(0x00C0FFC0), magenta = Vb::Color(0x00FF00FF);
        const QList<QWidget*> locked = {editable->textBox(0), editable->codeList(0), editable->summaryEdit()};
        for (QWidget* w : locked) {
            const QPalette p = w->palette();
            // Both groups are checked because a window without focus paints with the Inactive
            // group.
            for (auto group : {QPalette::Active, QPalette::Inactive}) {
                QCOMPARE(p.color(group, QPalette::Base), green);
                QCOMPARE(p.color(group, QPalette::Text), magenta);
                QCOMPARE(p.color(group, QPalette::ButtonText), magenta);
            }
            // The Disabled group must differ from the design text colour, or a locked control
            // would look the same as an editable one.
            QVERIFY2(p.color(QPalette::Disabled, QPalette::Text) != magenta, qPrintable(w->objectName()));
            QVERIFY2(p.color(QPalette::Disabled, QPalette::ButtonText) != magenta,
                     qPrintable(w->objectName()));
        }
        // The read-only panel's controls are disabled, yet their Disabled group keeps the design
        // colours.
        for (QWidget* w :
             {static_cast<QWidget*>(shown->textBox(0)), static_cast<QWidget*>(shown->codeList(0))}) {
            QVERIFY(!w->isEnabled());
            QCOMPARE(w->palette().color(QPalette::Disabled, QPalette::Text), magenta);
            QCOMPARE(w->palette().color(QPalette::Disabled, QPalette::Base), green);
        }
        // Any control given design colours: a disabled button's caption is greyed.
        QPushButton button;
        // SetColors is tried on a plain button to show that the greyed disabled caption comes from
        // it, not from the panel.
        Vb::SetColors(&button, 0x00C0E0FF, 0x00000000);
        button.setEnabled(false);
        QCOMPARE(button.palette().color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black));
        QVERIFY(button.palette().color(QPalette::Disabled, QPalette::ButtonText) != QColor(Qt::black));
    }

    // Drop-down lists show their text centred in the field beside the arrow, as the boxes do.
    void listsShowTextCentred() {
        RecordPanel* panel = make(false);
        panel->setCodeList(Catalog::CodeTable::AwardLevel, {QStringLiteral("一等奖")});
        QComboBox* list = panel->codeList(3);
        list->setCurrentIndex(0);
        list->setGeometry(0, 0, 200, 24);
        const QImage image = list->grab().toImage();
        QStyleOptionComboBox opt;
        opt.initFrom(list);
        // The field rectangle is asked for as if the list were not editable, which is how the list
        // is drawn.
        opt.editable = false;
        const QRect field =
            list->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, list);
        const QColor text = list->palette().color(QPalette::ButtonText);
        // The grab may be larger than the widget on a high-density screen, so logical coordinates
        // are scaled: with an image twice as wide, x 10 reads image column 20.
        const auto pixel = [&](int x, int y) {
            return image.pixelColor(x * image.width() / list->width(), y * image.height() / list->height());
        };
        const auto distance = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        };
        // The field's own colour is its commonest pixel; ink is any pixel at least a third of the way
        // from it towards the text colour, so that thin strokes of a light face count too.
        QHash<QRgb, int> counts;
        for (int x = field.left(); x <= field.right(); ++x)
            for (int y = field.top(); y <= field.bottom(); ++y) ++counts[pixel(x, y).rgb()];
        QRgb commonest = 0;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            if (it.value() > counts.value(commonest)) commonest = it.key();
        const QColor background = QColor::fromRgb(commonest);
        int first = -1, last = -1;
        // Columns are scanned left to right, and each column stops at its first ink pixel, so
        // first and last end up as the leftmost and rightmost columns that hold any ink.
        for (int x = field.left(); x <= field.right(); ++x)
            for (int y = field.top(); y <= field.bottom(); ++y) {
                const QColor c = pixel(x, y);
                // Worked threshold: if the text colour is 300 away from the background, a pixel
                // 100 or more away counts as ink.
                if (distance(c, background) * 3 >= distance(text, background)) {
                    if (first < 0) first = x;
                    last = x;
                    break;
                }
            }
        QVERIFY(first >= 0);
        // The gaps left and right of the ink may differ by at most 4 pixels; 30 and 33 pass, while
        // 30 and 35 fail.
        const int leftGap = first - field.left(), rightGap = field.right() - last;
        QVERIFY2(qAbs(leftGap - rightGap) <= 4,
                 qPrintable(QStringLiteral("%1 %2").arg(leftGap).arg(rightGap)));
    }

    // 项目人员 is a multi-line box: Enter starts a new line, the text wraps, at most 50 characters
    // can be typed (line breaks count), and a stored list shows from its start.
    void peopleBoxKeepsLineBreaks() {
        RecordPanel* panel = make(false);
        panel->setEditable(true);
        MultiLineBox* people = panel->peopleBox();
        QCOMPARE(people->objectName(), QStringLiteral("Text1(4)"));
        QCOMPARE(people->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(people->maxLength(), 50);
        TypeText(people, QStringLiteral("张三"));
        // Return puts a line break into the text instead of being taken by the window.
        QTest::keyClick(people, Qt::Key_Return);
        TypeText(people, QStringLiteral("李四"));
        QCOMPARE(people->text(), QStringLiteral("张三\n李四"));
        // So far 5 characters are in the box, counting the line break; of the 60 typed, only 45
        // are taken, leaving 50.
        TypeText(people, QString(60, u'王'));
        QCOMPARE(people->text().size(), 50);
        QString entered;
        for (const RecordPanel::Entry& e : panel->entries())
            if (e.column->name == QStringLiteral("项目人员")) entered = e.text;
        QCOMPARE(entered, people->text());

        // 10 characters, a line break and 45 more make 56, over the typing limit; the limit does
        // not apply to text shown from the table.
        const QString stored =
            QStringLiteral("甲乙丙丁戊己庚辛壬癸\n") + QString(45, u'人');  // 56 read from the table
        std::optional<EngineError> error;
        const QString name = QString(30, u'研');
        panel->show(
            [&](const QString& column) {
                if (column == QStringLiteral("成果名称")) return QVariant(name);
                // Every other column gets a null value from the source.
                return column == QStringLiteral("项目人员") ? QVariant(stored) : QVariant();
            },
            error);
        QCOMPARE(panel->textBox(0)->text(), name);
        // The cursor is put at the start so a long value shows from its beginning, not its end.
        QCOMPARE(panel->textBox(0)->cursorPosition(), 0);
        QCOMPARE(people->text(), stored);  // shown whole
        QCOMPARE(people->textCursor().position(), 0);
        QCOMPARE(people->verticalScrollBar()->value(), 0);
    }
};

QTEST_MAIN(TestRecordPanel)
#include "tst_recordpanel.moc"
