// What start-up leaves for later or does beside the main thread: tasks that wait for a window's
// first paint, the fonts loaded on a second thread (this test starts that loading before its
// application object exists, as the program does), and pictures drawn once however often asked for.
#include "pictures.h"
#include "startup.h"
#include "uilanguage.h"
#include "vb.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPainter>
#include <QDir>
#include <QPixmapCache>
#include <QScopeGuard>
#include <QtTest>

#include <future>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <thread>

namespace {
// A window made, as the main window is, before the fonts are loaded.
QWidget* windowBeforeFonts = nullptr;

// A window that counts its paint events, so that a task can note how many it saw before it ran.
class CountingWindow : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};
}  // namespace

class TestStartup : public QObject {
    Q_OBJECT
  private slots:
    void afterFirstPaint_data();
    void afterFirstPaint();
    void fontsLoadedBesideStartUp_data();
    void fontsLoadedBesideStartUp();
    void threadRunsBeside_data();
    void threadRunsBeside();
    void emblemDrawnOncePerSize();
    void backgroundDrawnInParts();
    void picturesDrawnAheadAreTheSame();
};

void TestStartup::afterFirstPaint_data() {
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("destroyFirst");
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("afterAPaint");
    QTest::newRow("shown: once, after its first paint") << true << false << 1 << true;
    QTest::newRow("never painted: once, at the latest time") << false << false << 1 << false;
    QTest::newRow("destroyed before: never") << false << true << 0 << false;
}

void TestStartup::afterFirstPaint() {
    QFETCH(bool, show);
    QFETCH(bool, destroyFirst);
    QFETCH(int, runs);
    QFETCH(bool, afterAPaint);
    constexpr int kLatestMs = 1000;
    auto window = std::make_unique<CountingWindow>();
    window->resize(200, 100);
    int ran = 0, paintsSeenWhenRun = -1;
    CountingWindow* w = window.get();
    Startup::AfterFirstPaint(
        w,
        [&ran, &paintsSeenWhenRun, w] {
            ++ran;
            paintsSeenWhenRun = w->paints;
        },
        kLatestMs);
    QCOMPARE(ran, 0);  // never at once
    if (show) window->show();
    if (destroyFirst) window.reset();
    if (show) {
        QTRY_COMPARE_WITH_TIMEOUT(ran, 1, kLatestMs - 200);  // before the latest time
        // More paints do not run it again.
        window->update();
        QTest::qWait(50);
    }
    QTest::qWait(kLatestMs + 100);
    QCOMPARE(ran, runs);
    if (runs) QCOMPARE(paintsSeenWhenRun > 0, afterAPaint);
}

void TestStartup::fontsLoadedBesideStartUp_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("face");  // the installed face it must resolve to, as without the thread
    QTest::newRow("default font") << QString() << "Noto Sans CJK SC";
    QTest::newRow("宋体") << "宋体"
                          << "Noto Serif CJK SC";
    QTest::newRow("楷体_GB2312") << "楷体_GB2312"
                                 << "AR PL UKai CN";
}

void TestStartup::fontsLoadedBesideStartUp() {
    QFETCH(QString, name);
    QFETCH(QString, face);
    // main() started the loading before the application object and set up the language after it.
    QElapsedTimer t;
    t.start();
    UiLanguage::WaitForFonts();
    UiLanguage::WaitForFonts();  // a second wait returns at once
    QVERIFY(t.elapsed() < 10000);
    QVERIFY(QFontDatabase::families().contains(QStringLiteral("Noto Sans CJK SC")));
    // The default font settled on its installed face; the window made before the fonts follows it.
    QCOMPARE(QApplication::font().families(), QStringList{QStringLiteral("Noto Sans CJK SC")});
    QCOMPARE(windowBeforeFonts->font().families(), QApplication::font().families());
    const QFont font = name.isEmpty() ? QApplication::font() : Vb::Font(name, 12);
    QCOMPARE(QFontInfo(font).family(), face);
    QLabel label(QStringLiteral("科研成果"));
    label.setFont(font);
    QVERIFY(label.sizeHint().width() > 0);
}

void TestStartup::threadRunsBeside_data() {
    QTest::addColumn<int>("processors");
    QTest::newRow("two processors: on the other") << 2;
    QTest::newRow("one processor: stays") << 1;
}

void TestStartup::threadRunsBeside() {
    // A thread started beside the calling thread may run on every processor the caller may, but
    // the one the caller runs on.
    QFETCH(int, processors);
    cpu_set_t allowed, caller;
    QCOMPARE(sched_getaffinity(0, sizeof allowed, &allowed), 0);
    CPU_ZERO(&caller);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&caller) < processors; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &caller);
    if (CPU_COUNT(&caller) < processors) QSKIP("this machine has fewer processors");
    QCOMPARE(sched_setaffinity(0, sizeof caller, &caller), 0);
    const auto restore = qScopeGuard([&allowed] { sched_setaffinity(0, sizeof allowed, &allowed); });
    std::promise<void> release;
    std::thread thread([done = release.get_future()] { done.wait(); });
    Startup::RunBeside(thread);
    cpu_set_t beside;
    const int read = pthread_getaffinity_np(thread.native_handle(), sizeof beside, &beside);
    release.set_value();
    thread.join();
    QCOMPARE(read, 0);
    cpu_set_t both;
    CPU_AND(&both, &beside, &caller);
    QVERIFY(CPU_EQUAL(&both, &beside));  // none the caller may not use
    QCOMPARE(CPU_COUNT(&beside), processors == 1 ? 1 : processors - 1);
}

void TestStartup::emblemDrawnOncePerSize() {
    // The application's icon, the main window's icon and its picture ask for the same emblem; each
    // size is drawn once and each answer has its own size. Drawing it starts no thread (QPainter
    // hands large antialiased fills to a pool of threads).
    const qsizetype threads = QDir(QStringLiteral("/proc/self/task")).count();
    const QIcon icon = Pictures::AppIcon();
    for (int s : {16, 24, 32, 48, 64, 128}) {
        const QPixmap p = Pictures::Emblem(s);
        QCOMPARE(p.size(), QSize(s, s));
        QCOMPARE(Pictures::Emblem(s).cacheKey(), p.cacheKey());
        QCOMPARE(icon.pixmap(QSize(s, s)).toImage().convertToFormat(QImage::Format_ARGB32),
                 p.toImage().convertToFormat(QImage::Format_ARGB32));
    }
    // A size not asked for before is drawn for itself.
    QCOMPARE(Pictures::Emblem(144).size(), QSize(144, 144));
    QVERIFY(Pictures::Emblem(144).cacheKey() != Pictures::Emblem(128).cacheKey());
    QCOMPARE(QDir(QStringLiteral("/proc/self/task")).count(), threads);
}

void TestStartup::backgroundDrawnInParts() {
    // The background drawn tile by tile into a larger image, away from its corner, is the picture
    // drawn whole, and nothing around it is touched; tiles reach past the picture and the image.
    const QSize size(640, 360);
    const QRect area(QPoint(41, 29), size);
    QImage target(700, 420, QImage::Format_ARGB32_Premultiplied);
    target.fill(Qt::green);
    for (int y = -10; y < target.height(); y += 53)
        for (int x = -10; x < target.width(); x += 97)
            Pictures::DrawBackground(target, area, QRect(x, y, 97, 53));
    QCOMPARE(target.copy(area).convertToFormat(QImage::Format_RGB32),
             Pictures::BackgroundImage(size).convertToFormat(QImage::Format_RGB32));
    QImage around = target;
    QPainter(&around).fillRect(area, Qt::green);
    QImage green(target.size(), target.format());
    green.fill(Qt::green);
    QCOMPARE(around, green);
}

void TestStartup::picturesDrawnAheadAreTheSame() {
    // The emblem and the tool pictures the main window draws ahead at start are the ones it would
    // draw when first asked for them. Runs last: once drawn, the pictures drawn ahead stay.
    auto toolImages = [] {
        QList<QImage> images;
        for (int pos = 1; pos <= 14; ++pos)
            images << Pictures::ToolPicture(pos).pixmap(QSize(16, 16)).toImage();
        images << Pictures::StatisticsPicture().pixmap(QSize(16, 16)).toImage();
        for (int s : {16, 24, 32, 48, 64, 128}) images << Pictures::Emblem(s).toImage();
        QPixmapCache::clear();
        return images;
    };
    QPixmapCache::clear();
    const QList<QImage> onDemand = toolImages();
    Pictures::DrawAhead(16);
    const QList<QImage> ahead = toolImages();
    QCOMPARE(ahead.size(), onDemand.size());
    for (int i = 0; i < ahead.size(); ++i) {
        QCOMPARE(ahead[i].isNull(), onDemand[i].isNull());
        QCOMPARE(ahead[i].convertToFormat(QImage::Format_ARGB32), onDemand[i].convertToFormat(QImage::Format_ARGB32));
    }
    QVERIFY(!ahead[0].isNull());
}

int main(int argc, char** argv) {
    // As the program starts: the loading begins before the application object exists.
    UiLanguage::StartLoadingFonts();
    QApplication app(argc, argv);
    UiLanguage::ApplicationCreated();
    UiLanguage::SetUp();
    QWidget early;
    windowBeforeFonts = &early;
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
