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
    // Display sizes are drawn unhinted; text above 64 pixels from FreeType's glyph pictures, each
    // glyph at the nearest whole pixel where Qt's outlines fall between pixels.
    QTest::addColumn<bool>("unhinted");
    QTest::addColumn<bool>("exact");
    QTest::newRow("large bold Kai line") << Vb::Font("楷体_GB2312", 48, true) << "科技处成果" << false << true << true;
    QTest::newRow("隶书 line with Latin") << Vb::Font("隶书", 36) << "Quelvar 科研成果" << false << true << true;
    QTest::newRow("installed face") << QFont("Noto Sans CJK SC", 12) << "成果管理" << false << false << true;
    QTest::newRow("wrapped, drawn by the label")
        << Vb::Font("宋体", 12) << "科研成果 管理系统 一二三" << true << false << true;
    QTest::newRow("72-point line from glyph pictures")
        << Vb::Font("隶书", 72) << "Quelvar 科研成果" << false << true << false;
}

namespace {
// The box of the pixels that differ from the top left one.
QRect InkBox(const QImage& image) {
    const QRgb ground = image.pixel(0, 0);
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != ground) box |= QRect(x, y, 1, 1);
    return box;
}

// The mean difference of the two images' channels within `box`, from 0 to 255.
double MeanDifference(const QImage& a, const QImage& b, const QRect& box) {
    double sum = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * box.width() * box.height());
}
}  // namespace

void TestUiLanguage::captionLooksLikeLabel() {
    QFETCH(QFont, font);
    QFETCH(QString, text);
    QFETCH(bool, wrapped);
    QFETCH(bool, unhinted);
    QFETCH(bool, exact);
    QLabel label;
    CaptionLabel caption;
    QFont labelFont = font;
    if (unhinted) labelFont.setHintingPreference(QFont::PreferNoHinting);
    label.setFont(labelFont);
    caption.setFont(font);
    for (QLabel* l : {&label, static_cast<QLabel*>(&caption)}) {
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
    const QImage drawn = caption.grab().toImage(), expected = label.grab().toImage();
    if (exact) {
        QCOMPARE(drawn, expected);
        return;
    }
    const QRect ink = InkBox(expected);
    QVERIFY(!ink.isEmpty());
    const QRect drawnInk = InkBox(drawn);
    for (int edge : {drawnInk.left() - ink.left(), drawnInk.top() - ink.top(), drawnInk.right() - ink.right(),
                     drawnInk.bottom() - ink.bottom()})
        QVERIFY2(std::abs(edge) <= 1, qPrintable(QStringLiteral("drawn within (%1,%2 %3x%4), a label draws within (%5,%6 %7x%8)")
                                                     .arg(drawnInk.x()).arg(drawnInk.y()).arg(drawnInk.width())
                                                     .arg(drawnInk.height()).arg(ink.x()).arg(ink.y())
                                                     .arg(ink.width()).arg(ink.height())));
    const double difference = MeanDifference(drawn, expected, ink);
    QVERIFY2(difference < 5, qPrintable(QString::number(difference)));
}

QTEST_MAIN(TestUiLanguage)
#include "tst_uilanguage.moc"
