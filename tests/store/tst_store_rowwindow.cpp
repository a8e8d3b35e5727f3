// A recordset's ordered row ids and the window of rows read around the current record.
#include "rowwindow.h"

#include <QtTest>

namespace {

QList<qint64> Ids(const RowIdList& list) {
    QList<qint64> out;
    for (int i = 0; i < list.size(); ++i) out << list[i];
    return out;
}

// Reads a run for `index` the way a recordset does: every row found except those in `missing`,
// each row's single value being its record number.
void Read(RowWindow& w, int index, int count, const QList<int>& missing = {}) {
    const int start = w.runStartFor(index);
    const int n = RowWindow::runLengthFrom(start, count);
    w.beginRun(start, n, 1);
    for (int k = 0; k < n; ++k)
        if (!missing.contains(start + k)) *w.fillRow(k) = start + k;
    w.finishRun();
}

}  // namespace

class TestStoreRowWindow : public QObject {
    Q_OBJECT
  private slots:
    void idsAreKeptInRowidOrder() {
        RowIdList list({7, 3, 9, 1});
        QCOMPARE(Ids(list), QList<qint64>({1, 3, 7, 9}));
        QVERIFY(list.ascending());
        QCOMPARE(list.indexOf(7), 2);
        QCOMPARE(list.indexOf(4), -1);
        list.append(12);  // a new row with a larger id keeps the order
        QVERIFY(list.ascending());
        QCOMPARE(list.indexOf(12), 4);
        list.erase(1);
        QCOMPARE(Ids(list), QList<qint64>({1, 7, 9, 12}));
        QCOMPARE(list.indexOf(3), -1);
        QCOMPARE(list.indexOf(9), 2);
    }

    void idAppendedOutOfOrderIsStillFound() {
        // A row added with a reused smaller id is the last record, and lookups must still find
        // every id (binary search would miss it).
        RowIdList list({5, 10, 20});
        list.append(8);
        QVERIFY(!list.ascending());
        QCOMPARE(Ids(list), QList<qint64>({5, 10, 20, 8}));
        QCOMPARE(list.indexOf(8), 3);
        QCOMPARE(list.indexOf(20), 2);
        QCOMPARE(list.indexOf(6), -1);
    }

    void runsFollowTheDirectionOfTheMove_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("visits");  // records made current one after another
        QTest::addColumn<int>("start");          // the run held after the last visit
        QTest::addColumn<int>("rows");
        const int n = RowWindow::RunLength;
        QTest::newRow("first record") << 1000 << QList<int>{0} << 0 << n;
        QTest::newRow("forward past the run") << 1000 << QList<int>{0, n} << n << n;
        QTest::newRow("backward ends the run at the record")
            << 1000 << QList<int>{500, 499} << 499 - n + 1 << n;
        QTest::newRow("backward near the start stops at 0") << 1000 << QList<int>{10, 9} << 0 << n;
        QTest::newRow("a jump forward reads from the record") << 1000 << QList<int>{0, 700} << 700 << n;
        QTest::newRow("short run at the end") << 100 << QList<int>{90} << 90 << 10;
        QTest::newRow("within the run nothing is read again") << 1000 << QList<int>{0, 5, n - 1} << 0 << n;
    }
    void runsFollowTheDirectionOfTheMove() {
        QFETCH(int, count);
        QFETCH(QList<int>, visits);
        QFETCH(int, start);
        QFETCH(int, rows);
        RowWindow w;
        for (int index : visits) {
            if (!w.holds(index)) Read(w, index, count);
            QVERIFY(w.holds(index));
            QCOMPARE(w.row(index)->toInt(), index);
        }
        QVERIFY(w.holds(start));
        QVERIFY(w.holds(start + rows - 1));
        QVERIFY(!w.holds(start - 1));
        QVERIFY(!w.holds(start + rows));
    }

    void rowNotFoundHasNoValues() {
        RowWindow w;
        Read(w, 0, 10, {3});
        QVERIFY(w.holds(3));
        QVERIFY(!w.row(3));
        QCOMPARE(w.row(4)->toInt(), 4);
    }

    void clearedOrFailedWindowHoldsNothing() {
        RowWindow w;
        Read(w, 0, 10);
        w.clear();
        QVERIFY(!w.holds(0));
        // A read that fails before finishRun leaves nothing that looks read.
        w.beginRun(0, 10, 1);
        *w.fillRow(0) = 0;
        QVERIFY(!w.holds(0));
        QCOMPARE(w.runStartFor(0), 0);
    }
};

QTEST_GUILESS_MAIN(TestStoreRowWindow)
#include "tst_store_rowwindow.moc"
