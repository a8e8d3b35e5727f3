// The grid's parts without widgets: the store of what the program writes into cells, and the page
// cache of a bound grid's records.
#include "cellattributes.h"
#include "recordpagecache.h"

#include <QtTest>

namespace {
// A source of `records` records whose texts are "rec:field"; counts the pages read.
struct FakeSource {
    // reads counts each call that gets past the availability check, failing ones included; firsts
    // keeps the first record asked for in each such call, in call order.
    int reads = 0;
    QList<int> firsts;
    // With available false the reader returns nullopt and counts no read; with failing true it
    // counts the read and then returns no rows.
    bool available = true;
    bool failing = false;
    RecordPageCache::ReadPage reader() {
        // The reader captures this, so the FakeSource must outlive every reader taken from it;
        // each test keeps it on its own stack for the whole case.
        return [this](int first, int count) -> std::optional<std::vector<QStringList>> {
            if (!available) return std::nullopt;
            ++reads;
            firsts << first;
            std::vector<QStringList> rows;
            // An empty vector, not nullopt: to the cache this is a read that worked but brought no
            // rows.
            if (failing) return rows;
            for (int i = 0; i < count; ++i)
                rows.push_back({QStringLiteral("%1:0").arg(first + i), QStringLiteral("%1:1").arg(first + i)});
            return rows;
        };
    }
};
}  // namespace

// Tests of CellLayer, CellAttributes and RecordPageCache, none of which needs a widget.
class TestGridParts : public QObject {
    Q_OBJECT
  private slots:
    void layerLaterAssignmentWins_data();
    void layerLaterAssignmentWins();
    void layerTruncateAndPermute();
    void writtenTextsAreNotBoundValues();
    void permuteMovesTextsAndColoursTogether();
    void truncateForgetsWhatLiesBeyond();
    void pageCacheReadsEachPageOnce();
    void pageCacheUnavailableSourceIsAskedAgain();
    void pageCacheFailedReadStaysEmpty();
    void pageCacheDropsLeastRecentlyUsed();
    void pageCachePinnedPagesStay();
};

void TestGridParts::layerLaterAssignmentWins_data() {
    QTest::addColumn<QString>("steps");  // "rows r1 r2 col value" / "cell r c value", ';'-separated
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("expected");  // -1: nothing
    QTest::newRow("nothing") << "" << 3 << 3 << -1;
    // The run gives rows 1 to 5 the value 7 from column 2 rightwards, so (3, 9) reads 7 while (3,
    // 1), left of the run, reads nothing.
    QTest::newRow("run covers columns to the right") << "rows 1 5 2 7" << 3 << 9 << 7;
    QTest::newRow("run leaves columns to the left") << "rows 1 5 2 7" << 3 << 1 << -1;
    QTest::newRow("cell over run") << "rows 1 5 0 7;cell 3 3 8" << 3 << 3 << 8;
    QTest::newRow("run over cell") << "cell 3 3 8;rows 1 5 0 7" << 3 << 3 << 7;
    QTest::newRow("run from the right over run from the left") << "rows 1 5 0 7;rows 2 4 3 9" << 3 << 4 << 9;
    QTest::newRow("run from the left over run from the right") << "rows 2 4 3 9;rows 1 5 0 7" << 3 << 4 << 7;
    // Rows 1 to 9 get 7 and then rows 4 to 5 get 9, which leaves a head of rows 1 to 3, a middle
    // of rows 4 to 5 and a tail of rows 6 to 9.
    QTest::newRow("head of a split run") << "rows 1 9 0 7;rows 4 5 0 9" << 3 << 0 << 7;
    QTest::newRow("tail of a split run") << "rows 1 9 0 7;rows 4 5 0 9" << 6 << 0 << 7;
    QTest::newRow("middle of a split run") << "rows 1 9 0 7;rows 4 5 0 9" << 5 << 0 << 9;
}

void TestGridParts::layerLaterAssignmentWins() {
    QFETCH(QString, steps);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(int, expected);
    CellLayer layer;
    // SkipEmptyParts makes the empty steps of the "nothing" row apply no step at all.
    for (const QString& step : steps.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList p = step.split(QLatin1Char(' '));
        if (p[0] == QLatin1String("rows"))
            layer.setRows(p[1].toInt(), p[2].toInt(), p[3].toInt(), p[4].toUInt());
        else
            layer.setCell(p[1].toInt(), p[2].toInt(), p[3].toUInt());
    }
    // get gives an empty optional where no step assigned anything; it is mapped to -1 to match the
    // table.
    const std::optional<quint32> v = layer.get(row, col);
    QCOMPARE(v ? int(*v) : -1, expected);
}

void TestGridParts::layerTruncateAndPermute() {
    CellLayer layer;
    layer.setRows(1, 4, 1, 5);  // rows 1..4 coloured 5
    layer.setCell(2, 2, 6);
    layer.setCell(3, 1, 7);
    // Rows 1..4 reversed: row 1 takes row 4's, row 2 row 3's, ...
    layer.permute(1, {3, 2, 1, 0});
    QCOMPARE(layer.get(2, 1).value_or(0), 7u);
    QCOMPARE(layer.get(3, 2).value_or(0), 6u);
    QCOMPARE(layer.get(3, 1).value_or(0), 5u);
    QCOMPARE(layer.get(1, 3).value_or(0), 5u);
    // After truncateRows(3), row 3 reads nothing while row 2 keeps its value, so only rows below
    // the count stay.
    layer.truncateRows(3);
    QVERIFY(!layer.get(3, 2));
    QCOMPARE(layer.get(2, 1).value_or(0), 7u);
    // truncateCols(2) keeps column 1, so (2, 1) still reads 7.
    layer.truncateCols(2);
    QCOMPARE(layer.get(2, 1).value_or(0), 7u);
    layer.clear();
    QVERIFY(layer.empty());
}

void TestGridParts::writtenTextsAreNotBoundValues() {
    CellAttributes cells;
    // A cell nothing was written to, or one outside the grid such as row -1, reads as a null
    // string.
    QVERIFY(cells.text(0, 0).isNull());
    QVERIFY(cells.text(-1, 3).isNull());
    cells.setText(2, 3, QString());  // a written empty text hides a bound value
    // hasText tells a written empty text from no text, which text() alone cannot.
    QVERIFY(cells.hasText(2, 3));
    QCOMPARE(cells.text(2, 3), QString());
    QVERIFY(!cells.hasText(2, 2));
    QVERIFY(!cells.hasText(1, 3));
    cells.setText(2, 3, QStringLiteral("甲"));
    QCOMPARE(cells.text(2, 3), QStringLiteral("甲"));
    // A write at a negative row is dropped and nothing lands anywhere, not even at (0, 0).
    cells.setText(-1, 0, QStringLiteral("x"));
    QVERIFY(!cells.hasText(0, 0));
}

void TestGridParts::permuteMovesTextsAndColoursTogether() {
    CellAttributes cells;
    for (int r = 1; r <= 3; ++r) cells.setText(r, 1, QString::number(r));
    cells.backColors().setCell(1, 1, 0xff);
    cells.alignments().setRows(3, 3, 0, 4);
    // With order {2, 0, 1}, row 1 takes old row 3, row 2 old row 1 and row 3 old row 2; texts, the
    // colour at (1, 1) and the alignment run on row 3 all move in one step.
    cells.permuteRows(1, {2, 0, 1});  // rows 3, 1, 2
    QCOMPARE(cells.text(1, 1), QStringLiteral("3"));
    QCOMPARE(cells.text(2, 1), QStringLiteral("1"));
    QCOMPARE(cells.text(3, 1), QStringLiteral("2"));
    QCOMPARE(cells.backColors().get(2, 1).value_or(0), 0xffu);
    // Column 5 lies inside the alignment run that starts at column 0, which has moved from row 3
    // to row 1.
    QCOMPARE(cells.alignments().get(1, 5).value_or(0), 4u);
    QVERIFY(!cells.alignments().get(3, 5));
}

void TestGridParts::truncateForgetsWhatLiesBeyond() {
    CellAttributes cells;
    cells.setText(5, 5, QStringLiteral("a"));
    cells.backColors().setCell(5, 5, 1);
    // Truncating to 5 drops index 5 itself, since the indices that stay are 0 to 4.
    cells.truncateRows(5);
    cells.truncateCols(5);
    // Growing again shows nothing of the old cell.
    QVERIFY(!cells.hasText(5, 5));
    QVERIFY(!cells.backColors().get(5, 5));
    // clear also drops a text written after the truncation.
    cells.setText(1, 6, QStringLiteral("b"));
    cells.clear();
    QVERIFY(!cells.hasText(1, 6));
}

void TestGridParts::pageCacheReadsEachPageOnce() {
    FakeSource src;
    RecordPageCache cache;
    // n covers three full pages and five records of a fourth page.
    const int n = 3 * RecordPageCache::PageRows + 5;
    const auto read = src.reader();
    // Records 0, 1, PageRows - 1 and 0 again all lie on page 0, so the source is read only once.
    for (int rec : {0, 1, RecordPageCache::PageRows - 1, 0}) {
        const QStringList* t = cache.record(rec, n, read);
        QVERIFY(t);
        // FakeSource builds each record as "rec:0", "rec:1", so field 1 names the record asked
        // for.
        QCOMPARE(t->value(1), QStringLiteral("%1:1").arg(rec));
    }
    QCOMPARE(src.reads, 1);
    // The last page is short; beyond the end nothing is read.
    QCOMPARE(cache.record(n - 1, n, read)->value(0), QStringLiteral("%1:0").arg(n - 1));
    // Records n and -1 lie outside 0 to n - 1; they give null without a read, since firsts shows
    // only two reads.
    QVERIFY(!cache.record(n, n, read));
    QVERIFY(!cache.record(-1, n, read));
    QCOMPARE(src.firsts, (QList<int>{0, 3 * RecordPageCache::PageRows}));
    cache.clear();
    QCOMPARE(cache.pageCount(), 0);
    cache.record(0, n, read);
    // After clear, page 0 is read again, which makes the third read.
    QCOMPARE(src.reads, 3);
}

void TestGridParts::pageCacheUnavailableSourceIsAskedAgain() {
    FakeSource src;
    RecordPageCache cache;
    src.available = false;
    // A nullopt from the reader leaves no page behind, so the next call asks the source again.
    QVERIFY(!cache.record(0, 10, src.reader()));
    QCOMPARE(cache.pageCount(), 0);
    src.available = true;
    // The reader is handed over on each call, so a new one taken from the same source serves as
    // well.
    QCOMPARE(cache.record(0, 10, src.reader())->value(0), QStringLiteral("0:0"));
}

void TestGridParts::pageCacheFailedReadStaysEmpty() {
    FakeSource src;
    src.failing = true;
    RecordPageCache cache;
    // An empty result still counts as a read page: record 4, on the same page, gives null without
    // a second read.
    QVERIFY(!cache.record(3, 10, src.reader()));
    QVERIFY(!cache.record(4, 10, src.reader()));
    QCOMPARE(src.reads, 1);  // not read again on every paint
}

void TestGridParts::pageCacheDropsLeastRecentlyUsed() {
    FakeSource src;
    RecordPageCache cache;
    const int pages = RecordPageCache::MaxPages + 1;
    const int n = pages * RecordPageCache::PageRows;
    const auto read = src.reader();
    // Fills the cache with exactly MaxPages pages, 0 to MaxPages - 1.
    for (int p = 0; p < RecordPageCache::MaxPages; ++p) cache.record(p * RecordPageCache::PageRows, n, read);
    cache.record(0, n, read);  // page 0 used again: page 1 is now the oldest
    // A page beyond MaxPages pushes out the least recently used one, which is page 1 after page 0
    // was used again.
    cache.record((pages - 1) * RecordPageCache::PageRows, n, read);
    QCOMPARE(cache.pageCount(), RecordPageCache::MaxPages);
    QVERIFY(cache.holdsPage(0));
    QVERIFY(!cache.holdsPage(1));
    QVERIFY(cache.holdsPage(pages - 1));
    const int before = src.reads;
    // Page 1 was dropped, so asking for its first record reads the source once more.
    cache.record(RecordPageCache::PageRows, n, read);
    QCOMPARE(src.reads, before + 1);
}

void TestGridParts::pageCachePinnedPagesStay() {
    FakeSource src;
    RecordPageCache cache;
    const int n = 3 * RecordPageCache::MaxPages * RecordPageCache::PageRows;
    const auto read = src.reader();
    cache.record(0, n, read);
    cache.record(RecordPageCache::PageRows, n, read);
    // pinAll pins the two pages held now; the checks below show they survive any number of later
    // reads.
    cache.pinAll();
    // This reads far more than MaxPages new pages, yet the count ends at MaxPages + 2, so the
    // pinned pages are kept beside a full set of unpinned ones.
    for (int p = 2; p < 2 * RecordPageCache::MaxPages; ++p) cache.record(p * RecordPageCache::PageRows, n, read);
    QVERIFY(cache.holdsPage(0));
    QVERIFY(cache.holdsPage(1));
    QCOMPARE(cache.pageCount(), RecordPageCache::MaxPages + 2);
}

// Runs without a GUI application, since none of these parts shows a widget.
QTEST_GUILESS_MAIN(TestGridParts)
#include "tst_gridparts.moc"
