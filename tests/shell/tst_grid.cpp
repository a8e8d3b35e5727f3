// The grid control: size, cells, current cell and selection, colours, sorting, geometry in twips,
// events, and binding to a data source.
#include "datacontrol.h"
#include "engine.h"
#include "gridcontrol.h"
#include "test_data.h"
#include "vb.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QScrollBar>
#include <QtTest>

namespace {
// A grid with the given size, every cell written as "r,c".
std::unique_ptr<GridControl> MakeGrid(int rows, int cols, int fixedRows = 1, int fixedCols = 1) {
    auto g = std::make_unique<GridControl>();
    g->SetFixedRows(fixedRows);
    g->SetFixedCols(fixedCols);
    g->SetRows(rows);
    g->SetCols(cols);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) g->SetTextMatrix(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
    g->resize(600, 300);
    return g;
}

// Presses and releases a mouse button over cell (r, c), wherever it is drawn.
void ClickCell(GridControl* g, int r, int c, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const int fr = g->FixedRows(), fc = g->FixedCols();
    QWidget* target;
    QPoint pos;
    if (r < fr) {
        QHeaderView* h = g->horizontalHeader();
        target = h->viewport();
        pos = QPoint(h->sectionViewportPosition(c - fc) + h->sectionSize(c - fc) / 2, h->height() / 2);
    } else if (c < fc) {
        QHeaderView* h = g->verticalHeader();
        target = h->viewport();
        pos = QPoint(h->width() / 2, h->sectionViewportPosition(r - fr) + h->sectionSize(r - fr) / 2);
    } else {
        target = g->viewport();
        pos = g->visualRect(g->model()->index(r - fr, c - fc)).center();
    }
    QTest::mouseClick(target, button, mods, pos);
}

QStringList Column(GridControl* g, int c) {
    QStringList out;
    for (int r = 0; r < g->Rows(); ++r) out << g->TextMatrix(r, c);
    return out;
}
}  // namespace

class TestGrid : public QObject {
    Q_OBJECT
  private slots:
    void rowsAndCols();
    void textMatrixLeavesCurrentCell();
    void clickSelection_data();
    void clickSelection();
    void eventsOrder();
    void keyPress();
    void cellBackColor();
    void highlightMovesLikeRecordLists();
    void sort_data();
    void sort();
    void sortMovesWholeRows();
    void cellGeometryInTwips();
    void fixedPartsStayWhenScrolling();
    void binding();
    void bindingLargeSourceSortAndOverrides();
};

void TestGrid::rowsAndCols() {
    auto g = MakeGrid(4, 3);
    QCOMPARE(g->model()->rowCount(), 3);
    g->SetRows(2);  // drops rows 2 and 3 from the end
    QCOMPARE(g->Rows(), 2);
    QCOMPARE(g->TextMatrix(1, 2), QStringLiteral("1,2"));
    g->SetRows(5);  // appended rows are empty, also where text used to be
    QCOMPARE(g->Rows(), 5);
    QCOMPARE(Column(g.get(), 1), QStringList({"0,1", "1,1", "", "", ""}));
    g->SetCols(2);
    g->SetCols(4);
    QCOMPARE(g->TextMatrix(1, 1), QStringLiteral("1,1"));
    QCOMPARE(g->TextMatrix(1, 2), QString());
    QCOMPARE(g->TextMatrix(1, 3), QString());
    // Writes outside the grid are ignored, reads give empty text.
    g->SetTextMatrix(9, 9, "x");
    QCOMPARE(g->TextMatrix(9, 9), QString());
    // The current cell follows a shrink.
    g->SetRow(4);
    g->SetRows(3);
    QCOMPARE(g->Row(), 2);
}

void TestGrid::textMatrixLeavesCurrentCell() {
    auto g = MakeGrid(5, 4);
    g->SetRow(2);
    g->SetCol(3);
    QSignalSpy leave(g.get(), &GridControl::LeaveCell);
    g->SetTextMatrix(4, 1, "new");
    QCOMPARE(g->TextMatrix(4, 1), QStringLiteral("new"));
    QCOMPARE(g->Row(), 2);
    QCOMPARE(g->Col(), 3);
    QCOMPARE(leave.count(), 0);
    QCOMPARE(g->Text(), QStringLiteral("2,3"));
    g->SetText("here");
    QCOMPARE(g->TextMatrix(2, 3), QStringLiteral("here"));
    // Setting Row collapses the selection to the new current cell.
    g->SetRowSel(4);
    g->SetColSel(1);
    g->SetRow(3);
    QCOMPARE(g->RowSel(), 3);
    QCOMPARE(g->ColSel(), 3);
    QCOMPARE(leave.count(), 1);
}

void TestGrid::clickSelection_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("col");
    QTest::addColumn<QList<int>>("expected");  // Row, Col, RowSel, ColSel
    // 6 rows, 5 columns, one fixed row and column.
    QTest::newRow("free cell") << 0 << 3 << 2 << QList<int>{3, 2, 3, 2};
    QTest::newRow("free header selects column") << 0 << 0 << 2 << QList<int>{1, 2, 5, 2};
    QTest::newRow("free fixed column selects row") << 0 << 4 << 0 << QList<int>{4, 1, 4, 4};
    QTest::newRow("by row") << 1 << 3 << 2 << QList<int>{3, 1, 3, 4};
    QTest::newRow("by column") << 2 << 3 << 2 << QList<int>{1, 2, 5, 2};
    QTest::newRow("by column header") << 2 << 0 << 3 << QList<int>{1, 3, 5, 3};
}

void TestGrid::clickSelection() {
    QFETCH(int, mode);
    QFETCH(int, row);
    QFETCH(int, col);
    QFETCH(QList<int>, expected);
    auto g = MakeGrid(6, 5);
    g->SetSelectionMode(mode);
    g->show();
    QVERIFY(QTest::qWaitForWindowExposed(g.get()));
    ClickCell(g.get(), row, col);
    QCOMPARE((QList<int>{g->Row(), g->Col(), g->RowSel(), g->ColSel()}), expected);
}

void TestGrid::eventsOrder() {
    auto g = MakeGrid(6, 5);
    g->show();
    g->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(g.get()));
    g->clearFocus();
    QStringList log;
    connect(g.get(), &GridControl::LeaveCell,
            [&] { log << QStringLiteral("leave %1,%2").arg(g->Row()).arg(g->Col()); });
    connect(g.get(), &GridControl::Click,
            [&] { log << QStringLiteral("click %1,%2").arg(g->RowSel()).arg(g->ColSel()); });
    connect(g.get(), &GridControl::MouseUp, [&](int button, int shift, int, int) {
        log << QStringLiteral("up %1 %2").arg(button).arg(shift);
    });
    connect(g.get(), &GridControl::GotFocus, [&] { log << QStringLiteral("focus"); });
    ClickCell(g.get(), 3, 2);
    ClickCell(g.get(), 3, 2);                                      // same cell: no LeaveCell
    ClickCell(g.get(), 4, 4, Qt::RightButton, Qt::ShiftModifier);  // right button: no move, no Click
    QCOMPARE(log,
             QStringList({"focus", "leave 1,1", "up 1 0", "click 3,2", "up 1 0", "click 3,2", "up 2 1"}));
    QCOMPARE(g->Row(), 3);
}

void TestGrid::keyPress() {
    auto g = MakeGrid(6, 5);
    QList<int> codes;
    connect(g.get(), &GridControl::KeyPress, [&](int& k) { codes << k; });
    QSignalSpy leave(g.get(), &GridControl::LeaveCell);
    QTest::keyClick(g.get(), Qt::Key_A);
    QTest::keyClick(g.get(), Qt::Key_Return);
    QTest::keyClick(g.get(), Qt::Key_Down);  // moves, LeaveCell first, no KeyPress
    QCOMPARE(codes, QList<int>({'a', 13}));
    QCOMPARE(leave.count(), 1);
    QCOMPARE(g->Row(), 2);
}

void TestGrid::cellBackColor() {
    auto g = MakeGrid(6, 5);
    g->SetBackColor(0x00FFFFFF);
    g->SetBackColorFixed(0x00FFC0C0);
    g->SetRow(2);
    g->SetCol(2);
    g->SetRowSel(3);
    g->SetColSel(3);
    g->SetCellBackColor(0x0000FF00);  // single: the current cell only
    QCOMPARE(g->CellBackColor(2, 2), 0x0000FF00u);
    QCOMPARE(g->CellBackColor(3, 3), 0x00FFFFFFu);
    QCOMPARE(g->CellBackColor(0, 2), 0x00FFC0C0u);  // fixed cells have the fixed colour
    g->SetFillStyle(GridControl::FillRepeat);
    g->SetCellBackColor(0x000000FFu);  // repeat: the whole selection 2..3 x 2..3
    for (int r = 1; r < 6; ++r)
        for (int c = 1; c < 5; ++c) {
            const bool in = r >= 2 && r <= 3 && c >= 2 && c <= 3;
            QCOMPARE(g->CellBackColor(r, c), in ? 0x000000FFu : 0x00FFFFFFu);
        }
}

// The record lists move a highlight: normal colour over the rows from the old highlight to the
// clicked row, then the highlight colour on the clicked row alone.
void TestGrid::highlightMovesLikeRecordLists() {
    auto g = MakeGrid(8, 5);
    g->SetSelectionMode(GridControl::SelByRow);
    g->SetFillStyle(GridControl::FillRepeat);
    g->SetBackColor(0x80000018);
    auto highlight = [&](int from, int to) {
        g->SetRow(to);
        g->SetRowSel(from);
        g->SetCellBackColor(0x80000018);
        g->SetRowSel(to);
        g->SetCellBackColor(0x0080C0FF);
    };
    highlight(1, 5);
    highlight(5, 2);
    for (int r = 1; r < 8; ++r)
        for (int c = 1; c < 5; ++c) QCOMPARE(g->CellBackColor(r, c), r == 2 ? 0x0080C0FFu : 0x80000018u);
    QCOMPARE(g->CellBackColor(2, 0), g->CellBackColor(0, 0));  // the fixed column keeps its colour
    // Sorting (keyed on every column in a row-selecting grid) takes the highlight along with its
    // row: row 2, given the least key, goes last when descending.
    g->SetTextMatrix(2, 1, "0");
    g->SetSort(GridControl::SortDescending);
    QCOMPARE(g->TextMatrix(7, 1), QStringLiteral("0"));
    for (int r = 1; r < 8; ++r)
        for (int c = 1; c < 5; ++c) QCOMPARE(g->CellBackColor(r, c), r == 7 ? 0x0080C0FFu : 0x80000018u);
}

void TestGrid::sort_data() {
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("numbers as numbers")
        << QStringList{"10", "9", "100", "-1", "2.5"} << 1 << QStringList{"-1", "2.5", "9", "10", "100"};
    QTest::newRow("descending") << QStringList{"10", "9", "100"} << 2 << QStringList{"100", "10", "9"};
    QTest::newRow("dates as text") << QStringList{"2003-10-01", "2003-09-30", "2002-12-31"} << 1
                                   << QStringList{"2002-12-31", "2003-09-30", "2003-10-01"};
    QTest::newRow("text") << QStringList{"b", "a10", "a9"} << 1 << QStringList{"a10", "a9", "b"};
    QTest::newRow("pinyin") << QStringList{"注水", "采油", "钻井", "地质"} << 1
                            << QStringList{"采油", "地质", "注水", "钻井"};
    QTest::newRow("empty first") << QStringList{"5", "", "3"} << 1 << QStringList{"", "3", "5"};
}

void TestGrid::sort() {
    QFETCH(QStringList, values);
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    auto g = MakeGrid(int(values.size()) + 1, 3);
    for (int i = 0; i < values.size(); ++i) g->SetTextMatrix(i + 1, 2, values[i]);
    g->SetCol(2);
    g->SetSort(order);
    QCOMPARE(Column(g.get(), 2).mid(1), expected);
    QCOMPARE(g->TextMatrix(0, 2), QStringLiteral("0,2"));  // the fixed row stays
}

void TestGrid::sortMovesWholeRows() {
    // Keys Col..ColSel left to right: column 1, then column 2 where column 1 ties.
    auto g = MakeGrid(5, 4);
    const QStringList k1{"b", "a", "b", "a"}, k2{"2", "9", "1", "10"};
    for (int i = 0; i < 4; ++i) {
        g->SetTextMatrix(i + 1, 1, k1[i]);
        g->SetTextMatrix(i + 1, 2, k2[i]);
    }
    g->SetRow(3);
    g->SetCellBackColor(0x00123456);  // row 3 ("b","1") carries a colour in column 1
    g->SetCol(1);
    g->SetColSel(2);
    g->SetSort(GridControl::SortAscending);
    QCOMPARE(Column(g.get(), 1).mid(1), QStringList({"a", "a", "b", "b"}));
    QCOMPARE(Column(g.get(), 2).mid(1), QStringList({"9", "10", "1", "2"}));
    // Fixed column and the other cells moved with their rows, the colour too.
    QCOMPARE(Column(g.get(), 0).mid(1), QStringList({"2,0", "4,0", "3,0", "1,0"}));
    QCOMPARE(Column(g.get(), 3).mid(1), QStringList({"2,3", "4,3", "3,3", "1,3"}));
    QCOMPARE(g->CellBackColor(3, 1), 0x00123456u);
    QCOMPARE(g->CellBackColor(1, 1), 0x80000005u);
    QCOMPARE(g->Row(), 3);  // the current cell stays where it was
}

void TestGrid::cellGeometryInTwips() {
    auto g = MakeGrid(10, 5);
    g->SetScrollBars(GridControl::ScrollNone);
    g->SetColWidth(0, 600);
    g->SetColWidth(1, 1500);
    g->SetColWidth(2, 694);  // not a whole pixel: read back as given
    g->show();
    QVERIFY(QTest::qWaitForWindowExposed(g.get()));
    QCOMPARE(g->ColWidth(2), 694);
    QCOMPARE(g->Width(), 600 * 15);
    g->SetRow(2);
    g->SetCol(2);
    const int frame = g->frameWidth() * 15;
    const int rowH = g->rowHeight(0) * 15;
    QCOMPARE(g->CellLeft(), frame + 600 + 1500);
    QCOMPARE(g->CellTop(), frame + rowH * 2);  // fixed row 0 and row 1 above it
    QCOMPARE(g->CellWidth(), Vb::Px(694) * 15);
    QCOMPARE(g->CellHeight(), rowH);
    // A given row height holds for every row, the fixed row too, whatever the font.
    g->SetRowHeight(320);
    g->setFont(Vb::Font("宋体", 20));
    QCOMPARE(g->RowHeight(), 320);
    QCOMPARE(g->CellHeight(), Vb::Px(320) * 15);
    QCOMPARE(g->CellTop(), frame + Vb::Px(320) * 15 * 2);
    // An editor laid over the cell covers exactly what is painted there.
    const QRect painted = g->visualRect(g->model()->index(1, 1)).translated(g->viewport()->pos());
    QCOMPARE(
        QRect(Vb::Px(g->CellLeft()), Vb::Px(g->CellTop()), Vb::Px(g->CellWidth()), Vb::Px(g->CellHeight())),
        painted);
}

void TestGrid::fixedPartsStayWhenScrolling() {
    auto g = MakeGrid(200, 30);
    g->show();
    QVERIFY(QTest::qWaitForWindowExposed(g.get()));
    g->verticalScrollBar()->setValue(g->verticalScrollBar()->maximum());
    g->horizontalScrollBar()->setValue(g->horizontalScrollBar()->maximum());
    QVERIFY(g->horizontalHeader()->isVisible());
    QVERIFY(g->verticalHeader()->isVisible());
    QCOMPARE(g->horizontalHeader()->y(), g->frameWidth());
    QCOMPARE(g->verticalHeader()->x(), g->frameWidth());
    // The grid's own current cell is unaffected by scrolling.
    QCOMPARE(g->Row(), 1);
    // Moving the current cell brings it into view once the mover is done, and only the last cell
    // it was moved to: a cell in sight leaves the view where it is.
    g->verticalScrollBar()->setValue(50);
    g->SetRow(1);
    g->SetRow(55);
    QCoreApplication::processEvents();
    QCOMPARE(g->verticalScrollBar()->value(), 50);
    g->SetRow(199);
    QCoreApplication::processEvents();
    QCOMPARE(g->verticalScrollBar()->value(), g->verticalScrollBar()->maximum());
    // A grid without a fixed column has no vertical header.
    auto plain = MakeGrid(3, 2, 1, 0);
    plain->show();
    QVERIFY(!plain->verticalHeader()->isVisible());
    QCOMPARE(plain->TextMatrix(1, 0), QStringLiteral("1,0"));
}

namespace {
// A data source over 科研成果 (or a query) of the test's data folder, opened.
std::unique_ptr<DataControl> OpenSource(TestDataDir& data,
                                        const QString& source = QStringLiteral("科研成果")) {
    auto dc = std::make_unique<DataControl>();
    dc->SetDatabaseName(data.dbPath());
    dc->SetRecordSource(source);
    return dc;
}
}  // namespace

void TestGrid::binding() {
    TestDataDir data;
    data.addRecord({{"成果名称", "采油新工艺"}, {"奖金总额", 1500}, {"获奖时间", "2003-5-7"}});
    data.addRecord({{"成果名称", "注水方法"}, {"奖金总额", 200}});
    data.addRecord({{"成果名称", "地质研究"}, {"奖金总额", 12.5}});
    auto dc = OpenSource(data);
    GridControl g;
    QAbstractItemModelTester tester(g.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    g.SetDataSource(dc.get());
    dc->Refresh();

    // Row 0: field names from the first non-fixed column on; one row per record; Rows/Cols follow.
    QCOMPARE(g.Rows(), 4);
    QCOMPARE(g.Cols(), 1 + 14);
    QCOMPARE(g.TextMatrix(0, 0), QString());
    QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("成果名称"));
    QCOMPARE(g.TextMatrix(0, 14), QStringLiteral("成果照片"));
    QCOMPARE(Column(&g, 1).mid(1), QStringList({"采油新工艺", "注水方法", "地质研究"}));
    const int amount = 9, awarded = 6;
    QCOMPARE(g.TextMatrix(0, amount), QStringLiteral("奖金总额"));
    QCOMPARE(g.TextMatrix(1, awarded), QStringLiteral("2003-05-07"));
    QCOMPARE(g.TextMatrix(1, 14), QString());  // the picture column shows nothing
    QCOMPARE(g.Row(), 1);
    QCOMPARE(g.Col(), 1);

    // What the program writes overrides the bound values and never reaches the table.
    g.SetTextMatrix(0, 0, "序号");
    for (int i = 1; i <= 3; ++i) g.SetTextMatrix(i, 0, QString::number(i));
    g.SetTextMatrix(2, 1, "改写");
    QCOMPARE(g.TextMatrix(2, 1), QStringLiteral("改写"));
    QCOMPARE(data.column("科研成果", "成果名称"), QStringList({"采油新工艺", "注水方法", "地质研究"}));

    // Sorting a bound numeric column compares numbers; row numbers and written cells move along.
    g.SetCol(amount);
    g.SetSort(GridControl::SortAscending);
    QCOMPARE(Column(&g, amount).mid(1), QStringList({"12.5", "200", "1500"}));
    QCOMPARE(Column(&g, 1).mid(1), QStringList({"地质研究", "改写", "采油新工艺"}));
    QCOMPARE(Column(&g, 0), QStringList({"序号", "3", "2", "1"}));
    g.SetCol(1);
    g.SetSort(GridControl::SortAscending);  // pinyin: 采 cai < 地 di < 改 gai
    QCOMPARE(Column(&g, 1).mid(1), QStringList({"采油新工艺", "地质研究", "改写"}));

    // Rows shrink and grow: appended rows are empty, not the records again.
    g.SetRows(2);
    g.SetRows(4);
    QCOMPARE(Column(&g, 1), QStringList({"成果名称", "采油新工艺", "", ""}));

    // A refresh refills from the source: written cells and the order are gone.
    data.addRecord({{"成果名称", "钻井"}});
    dc->Refresh();
    QCOMPARE(g.Rows(), 5);
    QCOMPARE(Column(&g, 1).mid(1), QStringList({"采油新工艺", "注水方法", "地质研究", "钻井"}));
    QCOMPARE(Column(&g, 0), QStringList(5, QString()));

    // A query narrows the rows; a query without matches leaves the header row.
    dc->SetRecordSource("SELECT * FROM 科研成果 WHERE 奖金总额 >= 200");
    dc->Refresh();
    QCOMPARE(Column(&g, 1), QStringList({"成果名称", "采油新工艺", "注水方法"}));
    g.SetCol(1);
    g.SetSort(GridControl::SortDescending);  // sorting a query's records reads only those
    QCOMPARE(Column(&g, 1), QStringList({"成果名称", "注水方法", "采油新工艺"}));
    dc->SetRecordSource("SELECT * FROM 科研成果 WHERE 奖金总额 > 99999");
    dc->Refresh();
    QCOMPARE(g.Rows(), 1);
    QCOMPARE(g.TextMatrix(0, 1), QStringLiteral("成果名称"));

    // A grid without a fixed column shows field 0 in column 0 (the code tables).
    data.addCodes("项目分类", {"科研", "生产"});
    auto codes = OpenSource(data, "项目分类");
    GridControl c;
    c.SetFixedCols(0);
    c.SetDataSource(codes.get());
    codes->Refresh();
    QCOMPARE(c.Cols(), 2);
    QCOMPARE(Column(&c, 0), QStringList({"编号", "1", "2"}));
    QCOMPARE(Column(&c, 1), QStringList({"项目分类", "科研", "生产"}));
    // Closing the source empties the grid to a header row.
    codes->Close();
    QCOMPARE(c.Rows(), 1);
}

// A source larger than the page cache: values come in pages, written cells survive scrolling,
// and a sort over the whole source works.
void TestGrid::bindingLargeSourceSortAndOverrides() {
    TestDataDir data;
    const int n = 5000;
    data.addRecords(n);
    auto dc = OpenSource(data);
    GridControl g;
    QAbstractItemModelTester tester(g.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    g.resize(800, 400);
    g.SetDataSource(dc.get());
    dc->Refresh();
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QCOMPARE(g.Rows(), n + 1);
    g.SetTextMatrix(0, 0, "序号");
    g.SetTextMatrix(4000, 0, "written");
    g.SetTextMatrix(4000, 2, "also");
    // Read every row (many pages, most of them evicted again), scrolling the view along.
    for (int r = 1; r <= n; r += 97) {
        QCOMPARE(g.TextMatrix(r, 1), QStringLiteral("成果%1").arg(r));
        g.scrollTo(g.model()->index(r - 1, 0));
    }
    g.verticalScrollBar()->setValue(g.verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    QCOMPARE(g.TextMatrix(4000, 0), QStringLiteral("written"));
    QCOMPARE(g.TextMatrix(4000, 1), QStringLiteral("成果4000"));
    QCOMPARE(g.TextMatrix(4000, 2), QStringLiteral("also"));
    QCOMPARE(g.TextMatrix(n, 1), QStringLiteral("成果%1").arg(n));

    // Descending by name: "成果999" > "成果5000" > ... as text; row 4000 travels with its cells.
    g.SetCol(1);
    g.SetSort(GridControl::SortDescending);
    QCOMPARE(g.TextMatrix(1, 1), QStringLiteral("成果999"));
    QCOMPARE(g.TextMatrix(n, 1), QStringLiteral("成果1"));
    int moved = -1;
    for (int r = 1; r <= n; ++r)
        if (g.TextMatrix(r, 1) == QStringLiteral("成果4000")) moved = r;
    QVERIFY(moved > 0);
    QCOMPARE(g.TextMatrix(moved, 0), QStringLiteral("written"));
    QCOMPARE(g.TextMatrix(moved, 2), QStringLiteral("also"));
    QCOMPARE(g.TextMatrix(0, 0), QStringLiteral("序号"));
}

QTEST_MAIN(TestGrid)
#include "tst_grid.moc"
