// The window the start-up shows while the check builds the search index of an older register.
#include "appcontext.h"
#include "checkprogress.h"
#include "schema.h"
#include "test_data.h"

#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>
#include <sqlite3.h>

class TestCheckProgress : public QObject {
    Q_OBJECT
  private slots:
    void followsTheIndexBuildAndCloses() {
        TestDataDir data;
        {
            sqlite3* h = nullptr;
            QCOMPARE(sqlite3_open(data.dbPath().toUtf8().constData(), &h), SQLITE_OK);
            const QByteArray sql =
                "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000) "
                "INSERT INTO 科研成果(成果名称, 鉴定时间, 成果简介) SELECT '成果' || x, "
                "date('2000-01-01', '+' || (x % 900) || ' days'), printf('%.300c', '简') FROM n; DROP INDEX "
                "\"" +
                Schema::SearchIndex.toUtf8() + '"';
            QCOMPARE(sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(h);
        }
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
