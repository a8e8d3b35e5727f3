// The record panel alone: its table binds the design's controls to the catalog's columns, shows a
// record from any source of column values, reads back trimmed texts, and stays read-only when made so.
#include "catalog.h"
#include "engine.h"
#include "fake_platform.h"
#include "recordpanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

#include <memory>

class TestRecordPanel : public QObject {
    Q_OBJECT
    std::unique_ptr<FakePlatform> fake;
    std::unique_ptr<QWidget> window;
    QWidget *record = nullptr, *award = nullptr, *summary = nullptr;

    RecordPanel* make(bool readOnly) {
        return new RecordPanel({record, award, summary, window.get(), 420}, readOnly, window.get());
    }

  private slots:
    void init() {
        fake = std::make_unique<FakePlatform>();
        window = std::make_unique<QWidget>();
        record = new QWidget(window.get());
        award = new QWidget(window.get());
        summary = new QWidget(record);
    }
    void cleanup() {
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
        QCOMPARE(names, QStringList({"Image2", "Text1(0)", "Text1(1)", "Text1(2)", "Text1(3)", "Text1(4)",
                                     "Text1(5)", "Text1(6)", "Combo1(0)", "Combo1(1)", "Combo1(2)",
                                     "Combo1(3)", "Combo1(4)", "RichTextBox1"}));
        for (int i = 0; i < 7; ++i) QCOMPARE(panel->bindings()[1 + i].column, Catalog::TextBoxColumn(i));
        for (int i = 0; i < 5; ++i) QCOMPARE(panel->bindings()[8 + i].column, Catalog::CodeListColumn(i));
        QCOMPARE(panel->textBox(0)->parent(), record);
        QCOMPARE(panel->textBox(6)->parent(), award);
        QCOMPARE(panel->summaryEdit()->parent(), summary);
        QCOMPARE(panel->addedHeight(), 0);
    }

    void showsAndReadsARecord() {
        RecordPanel* panel = make(false);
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
        const QStringList notices = panel->show(
            [&](const QString& column) {
                if (column == QStringLiteral("项目人员")) throw EngineError(EngineErr::Generic, QStringLiteral("坏"));
                return stored.value(column);
            },
            error);
        // A failing column does not stop the others; it is handed back once.
        QVERIFY(error && error->number() == EngineErr::Generic);
        QCOMPARE(notices, QStringList{QStringLiteral("“不在表中”不在成果分类列表中，请在“信息编码\\成果分类”中加入之。")});
        QCOMPARE(panel->textBox(0)->text(), QStringLiteral("甲"));
        QCOMPARE(panel->textBox(5)->text(), QStringLiteral("2004-06-23"));
        QCOMPARE(panel->codeList(3)->currentText(), QStringLiteral("二等"));
        QCOMPARE(panel->summaryEdit()->toPlainText(), QStringLiteral("简介"));

        panel->textBox(4)->setText(QStringLiteral("  张三 "));
        QString people;
        for (const RecordPanel::Entry& e : panel->entries())
            if (e.column->name == QStringLiteral("项目人员")) people = e.text;
        QCOMPARE(people, QStringLiteral("张三"));

        panel->clear();
        QVERIFY(panel->textBox(0)->text().isEmpty());
        QCOMPARE(panel->codeList(3)->currentText(), QStringLiteral(" "));
    }

    void readOnlyStaysReadOnly() {
        RecordPanel* editable = make(false);
        RecordPanel* shown = make(true);
        editable->setEditable(true);
        shown->setEditable(true);
        QVERIFY(editable->textBox(0)->isEnabled());
        for (const RecordPanel::Binding& b : shown->bindings())
            if (b.widget != shown->photoFrame()) QVERIFY2(!b.widget->isEnabled(), qPrintable(b.objectName));
    }
};

QTEST_MAIN(TestRecordPanel)
#include "tst_recordpanel.moc"
