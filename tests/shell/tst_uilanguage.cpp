// Started with LANG=C: the interface still speaks Chinese — Qt's own dialogs and menus are
// translated — and draws with Simplified Chinese faces, never the JP/TC cuts or a brush face.
#include "captionlabel.h"
#include "platform.h"
#include "uilanguage.h"
#include "vb.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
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
    void captionLooksLikeLabel_data();
    void captionLooksLikeLabel();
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
    // The program's own file dialog (as 输照片 opens it) over a folder with a subfolder and a picture.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("照片")));
    QFile png(QDir(dir.path()).filePath(QStringLiteral("a.png")));
    QVERIFY(png.open(QIODevice::WriteOnly));
    png.close();
    const QString before = QDir::currentPath();
    QDir::setCurrent(dir.path());

    QStringList seen;  // every text the dialog shows that is not Chinese
    int rows = 0;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) {
            seen << QStringLiteral("no file dialog");
            return;
        }
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
            auto* label = dlg->findChild<QLabel*>(QString::fromLatin1(name));
            if (!label || !HasChinese(label->text())) seen << QString::fromLatin1(name);
        }
        if (auto* box = dlg->findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : box->buttons())
                if (!HasChinese(b->text())) seen << b->text();
        // The detail list: header, types and dates.
        auto* view = dlg->findChild<QTreeView*>(QStringLiteral("treeView"));
        QAbstractItemModel* model = view ? view->model() : nullptr;
        if (!model) {
            seen << QStringLiteral("no file list");
        } else {
            QElapsedTimer wait;  // the folder is read in the background
            wait.start();
            while (model->rowCount(view->rootIndex()) < 2 && wait.elapsed() < 5000) QTest::qWait(20);
            for (int c = 0; c < model->columnCount(view->rootIndex()); ++c)
                if (!HasChinese(model->headerData(c, Qt::Horizontal).toString()))
                    seen << model->headerData(c, Qt::Horizontal).toString();
            static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$"));
            rows = model->rowCount(view->rootIndex());
            for (int r = 0; r < rows; ++r) {
                const QString type = model->index(r, 2, view->rootIndex()).data().toString();
                const QString when = model->index(r, 3, view->rootIndex()).data().toString();
                if (!HasChinese(type)) seen << type;
                if (!date.match(when).hasMatch()) seen << when;
            }
        }
        dlg->reject();
    });
    QtPlatform qt;
    const QString chosen =
        qt.OpenFileDialog(QStringLiteral("输照片"), QStringLiteral("图片文件(*.png)|*.png"), 1, nullptr);
    QDir::setCurrent(before);
    QVERIFY(chosen.isEmpty());
    QCOMPARE(rows, 2);
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QStringLiteral(" | "))));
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
    // The face a caption draws in without asking Qt to resolve the name.
    QCOMPARE(Vb::InstalledFace(Vb::Font(name, 12, true)).families(), QStringList{face});
}

void TestUiLanguage::captionLooksLikeLabel_data() {
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wrapped");
    QTest::newRow("large bold Kai line") << Vb::Font("楷体_GB2312", 48, true) << "科技处成果" << false;
    QTest::newRow("隶书 line with Latin") << Vb::Font("隶书", 36) << "Quelvar 科研成果" << false;
    QTest::newRow("installed face") << QFont("Noto Sans CJK SC", 12) << "成果管理" << false;
    QTest::newRow("wrapped, drawn by the label")
        << Vb::Font("宋体", 12) << "科研成果 管理系统 一二三" << true;
}

void TestUiLanguage::captionLooksLikeLabel() {
    QFETCH(QFont, font);
    QFETCH(QString, text);
    QFETCH(bool, wrapped);
    QLabel label;
    CaptionLabel caption;
    for (QLabel* l : {&label, static_cast<QLabel*>(&caption)}) {
        l->setFont(font);
        l->setText(text);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(wrapped);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, QColor(255, 0, 0));
        l->setPalette(pal);
    }
    QCOMPARE(caption.font(), font);  // keeps the name as the users give it
    QCOMPARE(caption.sizeHint(), label.sizeHint());
    QCOMPARE(caption.minimumSizeHint(), label.minimumSizeHint());
    const QSize size = label.sizeHint() + QSize(40, 20);
    label.resize(size);
    caption.resize(size);
    QCOMPARE(caption.grab().toImage(), label.grab().toImage());
}

QTEST_MAIN(TestUiLanguage)
#include "tst_uilanguage.moc"
