// The start-up's opening of the register: begun ahead on a thread of its own, and the window shown
// while the check builds the search index of an older register.
#include "appcontext.h"
#include "checkprogress.h"
#include "engine.h"
#include "schema.h"
#include "startup.h"
#include "test_data.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>
#include <sqlite3.h>

namespace {
// Runs SQL on the register of data directly; true when it succeeded.
bool Exec(TestDataDir& data, const QByteArray& sql) {
    sqlite3* h = nullptr;
    bool ok = sqlite3_open(data.dbPath().toUtf8().constData(), &h) == SQLITE_OK &&
              sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(h);
    return ok;
}

// An older register: 20,000 records and no search index, which the check builds.
bool MakeOlderRegister(TestDataDir& data) {
    return Exec(data,
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
                "INSERT INTO 科研成果(成果名称, 鉴定时间, 成果简介) SELECT '成果' || x, "
                "date('2000-01-01', '+' || (x % 900) || ' days'), printf('%.300c', '简') FROM n; DROP INDEX "
                "\"" +
                    Schema::SearchIndex.toUtf8() + '"');
}
}  // namespace

class TestCheckProgress : public QObject {
    Q_OBJECT
  private slots:
    void openedAheadForItsFolderOnce() {
        // Begun before the window on a thread of its own, the opening hands over the checked
        // register with the unit's and user's names: once, and only to the folder it opened.
        TestDataDir data;
        QVERIFY(Exec(data, "UPDATE 用户信息 SET 单位名称 = '测试研究院', 用户姓名 = '张三'"));
        Startup::OpenRegisterAhead(data.path());
        QVERIFY(!Startup::TakeRegisterOpenedAhead(data.path() + QStringLiteral("/其他")));
        Startup::OpenRegisterAhead(data.path());
        const std::optional<Startup::OpenedRegister> opened = Startup::TakeRegisterOpenedAhead(data.path());
        QVERIFY(opened && opened->db);
        QCOMPARE(opened->db->path(), data.dbPath());
        QCOMPARE(opened->unitName, QStringLiteral("测试研究院"));
        QCOMPARE(opened->userName, QStringLiteral("张三"));
        QVERIFY(!Startup::TakeRegisterOpenedAhead(data.path()));
    }

    void openedAheadFollowsTheIndexBuild() {
        // A check that builds the search index on its thread is followed from the GUI thread to
        // its end, and its window closes.
        TestDataDir data;
        QVERIFY(MakeOlderRegister(data));
        Startup::OpenRegisterAhead(data.path());
        CheckProgress progress;
        const auto report = progress.callback();
        QList<qint64> done;
        qint64 total = 0;
        const auto watch = [&](qint64 d, qint64 t) {
            report(d, t);
            done << d;
            total = t;
        };
        const std::optional<Startup::OpenedRegister> opened =
            Startup::TakeRegisterOpenedAhead(data.path(), watch);
        QVERIFY(opened && opened->db);
        QVERIFY(!done.isEmpty());
        QCOMPARE(done.last(), total);
        for (int i = 1; i < done.size(); ++i) QVERIFY(done[i] >= done[i - 1]);
        QVERIFY(progress.dialog() && !progress.dialog()->isVisible());
        // The index is there: the next check builds nothing.
        CheckProgress again;
        QVERIFY(!data.ctx().checkDatabase(again.callback()));
        QVERIFY(!again.dialog());
    }

    void followsTheIndexBuildAndCloses() {
        TestDataDir data;
        QVERIFY(MakeOlderRegister(data));
        CheckProgress progress;
        const auto report = progress.callback();
        QList<int> values;
        bool shown = false;
        auto watch = [&](qint64 done, qint64 total) {
            report(done, total);
            // Shown at once here (the program waits half a second first).
            if (values.isEmpty()) progress.dialog()->setMinimumDuration(0);
            shown |= progress.dialog()->isVisible();
            values << progress.dialog()->value();
        };
        QVERIFY(!data.ctx().checkDatabase(watch));
        QVERIFY(data.ctx().db());
        QProgressDialog* d = progress.dialog();
        QVERIFY(d);
        QCOMPARE(d->windowTitle(), QStringLiteral("数据库检查"));
        QCOMPARE(d->labelText(), QStringLiteral("正在为数据库建立检索索引，请稍候……"));
        QVERIFY2(d->findChildren<QPushButton*>().isEmpty(), "no button: the check cannot be broken off");
        QVERIFY(shown);
        QVERIFY(!d->isVisible());  // closed when the build ended
        QVERIFY(values.size() > 3);
        QCOMPARE(values.first(), 0);
        for (int i = 1; i + 1 < values.size(); ++i) QVERIFY(values[i] >= values[i - 1]);

        // A complete register builds nothing: no window at a normal start.
        CheckProgress again;
        QVERIFY(!data.ctx().checkDatabase(again.callback()));
        QVERIFY(!again.dialog());
    }
};

QTEST_MAIN(TestCheckProgress)
#include "tst_checkprogress.moc"
