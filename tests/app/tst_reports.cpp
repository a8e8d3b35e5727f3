// The report windows come from the report module, loaded when the first of them is opened: the
// program finds the module beside itself, and a module it cannot find is reported, nothing opening.
#include "appcontext.h"
#include "fake_platform.h"
#include "openers.h"
#include "reports.h"
#include "test_data.h"
#include "uilanguage.h"

#include <QApplication>
#include <QtTest>

class TestReports : public QObject {
    Q_OBJECT
  private slots:
    void missingModuleIsReported();
    void windowsOpenThroughTheModule();
};

namespace {
QWidget* ShownWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name && w->isVisible()) return w;
    return nullptr;
}
}  // namespace

void TestReports::missingModuleIsReported() {
    // Runs first: once loaded, the module stays.
    FakePlatform fake;
    TestDataDir td;
    const QString missing = td.path() + QStringLiteral("/quelvar-reports.so");
    Reports::RegisterOpeners(td.ctx(), {missing});
    QVERIFY(Openers::Run(QString::fromLatin1(Openers::Display)));
    QCOMPARE(fake.messages.size(), 1);
    QCOMPARE(fake.messages[0].text, QStringLiteral("无法载入报表模块：找不到文件 %1").arg(missing));
    QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
    QCOMPARE(fake.messages[0].title, td.ctx().appTitle());
    QVERIFY(!ShownWindow(QStringLiteral("FrmTable")));
    Openers::Clear();
}

void TestReports::windowsOpenThroughTheModule() {
    FakePlatform fake;
    TestDataDir td;
    Reports::RegisterOpeners(td.ctx());
    const struct {
        const char* opener;
        const char* window;
    } cases[] = {{Openers::Display, "FrmTable"}, {Openers::Sort, "FrmSort"}, {Openers::Query, "FrmQuery"},
                 {Openers::Stats, "FrmStats"}};
    for (const auto& c : cases) {
        QVERIFY2(Openers::Run(QString::fromLatin1(c.opener)), c.opener);
        QWidget* w = ShownWindow(QString::fromLatin1(c.window));
        QVERIFY2(w, c.window);
        w->close();
    }
    QVERIFY2(fake.messages.isEmpty(), qPrintable(fake.texts().join(u'\n')));
    // The module's openers are in place: running one again opens its window without loading anything.
    QVERIFY(Openers::Run(QString::fromLatin1(Openers::Display)));
    QVERIFY(ShownWindow(QStringLiteral("FrmTable")));
    for (QWidget* w : QApplication::topLevelWidgets()) w->close();
    Openers::Clear();
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    UiLanguage::SetUp();
    TestReports test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reports.moc"
