// Started with LANG=C: the interface still speaks Chinese — Qt's own dialogs and menus are
// translated — and draws with Simplified Chinese faces, never the JP/TC cuts or a brush face.
#include "uilanguage.h"
#include "vb.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {
// True when the text holds a CJK ideograph (accelerators such as "(&U)" may be Latin).
bool HasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return text.contains(han);
}
}  // namespace

class TestUiLanguage : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void lineEditMenuIsChinese();
    void fileDialogIsChinese();
    void defaultFontIsSimplifiedChineseSans();
    void namedFaces_data();
    void namedFaces();
};

void TestUiLanguage::initTestCase() {
    QVERIFY(!QLocale().name().startsWith(QLatin1String("zh")));  // the point of the test: a C locale
    QVERIFY(UiLanguage::InstallQtTranslations());
    UiLanguage::SetUp();  // a second installation is harmless
}

void TestUiLanguage::lineEditMenuIsChinese() {
    QLineEdit edit(QStringLiteral("成果"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    int texts = 0;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        ++texts;
        QVERIFY2(HasChinese(a->text()), qPrintable(a->text()));
    }
    QVERIFY(texts >= 6);  // undo, redo, cut, copy, paste, delete, select all
}

void TestUiLanguage::fileDialogIsChinese() {
    QFileDialog dlg(nullptr, QStringLiteral("输照片"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setNameFilters({QStringLiteral("图片 (*.bmp *.jpg)")});
    dlg.show();
    QApplication::processEvents();
    for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        auto* label = dlg.findChild<QLabel*>(QString::fromLatin1(name));
        QVERIFY2(label, name);
        QVERIFY2(HasChinese(label->text()), qPrintable(label->text()));
    }
    auto* box = dlg.findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QCOMPARE(box->buttons().size(), 2);  // open, cancel
    for (QAbstractButton* b : box->buttons()) QVERIFY2(HasChinese(b->text()), qPrintable(b->text()));
}

void TestUiLanguage::defaultFontIsSimplifiedChineseSans() {
    QCOMPARE(QFontInfo(QApplication::font()).family(), QStringLiteral("Noto Sans CJK SC"));
    QLabel label(QStringLiteral("科研成果"));
    QCOMPARE(QFontInfo(label.font()).family(), QStringLiteral("Noto Sans CJK SC"));
}

void TestUiLanguage::namedFaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("face");  // the installed face it must resolve to
    QTest::newRow("宋体, serif") << "宋体"
                                 << "Noto Serif CJK SC";
    QTest::newRow("黑体, sans") << "黑体"
                                << "Noto Sans CJK SC";
    QTest::newRow("楷体_GB2312, Kai") << "楷体_GB2312"
                                      << "AR PL UKai CN";
    QTest::newRow("隶书, closest brush face") << "隶书"
                                              << "AR PL UKai CN";
    QTest::newRow("仿宋_GB2312, Song") << "仿宋_GB2312"
                                       << "AR PL UMing CN";
}

void TestUiLanguage::namedFaces() {
    QFETCH(QString, name);
    QFETCH(QString, face);
    QCOMPARE(QFontInfo(Vb::Font(name, 12)).family(), face);
    QCOMPARE(QFontInfo(Vb::Font(name, 12, true)).family(), face);
}

QTEST_MAIN(TestUiLanguage)
#include "tst_uilanguage.moc"
