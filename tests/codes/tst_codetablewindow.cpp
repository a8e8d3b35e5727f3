// The code table window on a temporary data folder: opening, 增 加 / 删 除 / 确 定 / 取 消, the
// cell editor's keys, what reaches the database, and bad data and databases.
#include "appcontext.h"
#include "codes_openers.h"
#include "numbers.h"
#include "datacontrol.h"
#include "fake_platform.h"
#include "codetablewindow.h"
#include "mainwindow.h"
#include "openers.h"
#include "test_data.h"
#include "vb.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QtTest>
#include <sqlite3.h>

namespace {
// Shown when 确 定 cannot rewrite the table; failedRewriteKeepsTable and unreadableDatabase both
// expect it.
const QString kUpdateError = QStringLiteral("数据库更新错误！请检查输入的数据是否符合要求！");

// Unloads any earlier instance so each call builds a new window, then selects the 1-based tab (1
// to 5) and activates the window, because mouse and key clicks need it active; a failed activation
// only warns, and the test then fails on its own checks.
CodeTableWindow* OpenForm(AppContext& ctx, int tab) {
    CodeTableWindow::Unload();
    CodeTableWindow* f = CodeTableWindow::Instance(ctx);
    f->selectTab(tab);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowActive(f)) qWarning("code table window did not become active");
    return f;
}

// Starts at row 1 to skip the header, so the list holds one entry per data row.
QStringList GridColumn(const GridControl* g, int col) {
    QStringList out;
    for (int r = 1; r < g->Rows(); ++r) out << g->TextMatrix(r, col);
    return out;
}

// Unlike GridColumn this keeps the header row, so an empty table gives one row of two column
// titles.
QList<QStringList> GridRows(const GridControl* g) {
    QList<QStringList> out;
    for (int r = 0; r < g->Rows(); ++r) out << QStringList{g->TextMatrix(r, 0), g->TextMatrix(r, 1)};
    return out;
}

// A real mouse click on a cell of the selected tab's grid (the grid has no fixed column).
void ClickCell(CodeTableWindow* f, int row, int col) {
    // Grid rows count the header as row 0 while the model's rows do not, so grid row r is model
    // row r − 1.
    GridControl* g = f->currentGrid();
    const QRect rect = g->visualRect(g->model()->index(row - 1, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, rect.center());
}

// Opens the editor on a name cell, replaces its text and confirms with Enter.
void TypeName(CodeTableWindow* f, int row, const QString& text) {
    ClickCell(f, row, 1);
    // Clearing first makes the typed text replace the cell's text instead of adding to it.
    f->cellEditor->selectAll();
    f->cellEditor->del();
    TypeText(f->cellEditor, text);
    QTest::keyClick(f->cellEditor, Qt::Key_Return);
}

void Click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

bool Exec(sqlite3* h, const char* sql) {
    // Only SQLITE_OK counts as success; no error text is collected.
    return sqlite3_exec(h, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
}  // namespace

class TestCodeTableWindow : public QObject {
    Q_OBJECT
  private slots:
    void cleanup() { CodeTableWindow::Unload(); }

    void opensOnTabFromMenu_data();
    void opensOnTabFromMenu();
    void loadsControlsAsDesigned();
    void addToEmptyTable();
    void addAfterStoredRowsAndConfirm();
    void addRefusedWhileNameBlank_data();
    void addRefusedWhileNameBlank();
    void deleteRow_data();
    void deleteRow();
    void confirmChecksNames_data();
    void confirmChecksNames();
    void storedNamesKeepTheirWidth_data();
    void storedNamesKeepTheirWidth();
    void failedRewriteKeepsTable_data();
    void failedRewriteKeepsTable();
    void editsKeptPerTab();
    void ctrlTabSelectsNextTab_data();
    void ctrlTabSelectsNextTab();
    void cancelWritesNothing_data();
    void cancelWritesNothing();
    void editorKeys_data();
    void editorKeys();
    void editorLaidOverCell();
    void editorOverScrolledGrid();
    void keyOnNumberCell_data();
    void keyOnNumberCell();
    void namesStoredAsTyped();
    void unreadableDatabase();
    void missingTableIsRecreated();
    void numberTexts_data();
    void numberTexts();
};

void TestCodeTableWindow::opensOnTabFromMenu_data() {
    QTest::addColumn<int>("item");  // menu item M_I_B<item>, or 0 for tool bar button 11
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("table");
    QTest::newRow("M_I_B1") << 1 << 1 << "项目分类";
    QTest::newRow("M_I_B2") << 2 << 2 << "成果分类";
    QTest::newRow("M_I_B3") << 3 << 3 << "奖励等级";
    QTest::newRow("M_I_B4") << 4 << 4 << "奖励部门";
    QTest::newRow("M_I_B5") << 5 << 5 << "鉴定单位";
    QTest::newRow("tool bar button 11") << 0 << 1 << "项目分类";
}

// The main window's items open the window modally on their tab, filled from the table; panel 1
// names the window while it is open.
void TestCodeTableWindow::opensOnTabFromMenu() {
    QFETCH(int, item);
    QFETCH(int, tab);
    QFETCH(QString, table);
    FakePlatform fake;
    TestDataDir data;
    data.addCodes(table, {QStringLiteral("甲"), QStringLiteral("乙")});
    Openers::Clear();
    Codes::RegisterOpeners(data.ctx());
    MainWindow* main = MainWindow::Instance(data.ctx());
    main->show();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));

    // Each pass opens the window, inspects it from inside its modal loop and closes it with 取 消.
    for (int opening = 0; opening < 2; ++opening) {  // the second opening builds a new window
        bool modal = false;
        QWidget* parent = nullptr;
        int index = 0;
        QString name, location, visibleGrids, text2;
        QList<QStringList> rows;
        // The menu item or tool bar button does not return until the modal window closes, so the
        // checks are queued before the trigger and run inside that loop.
        QTimer::singleShot(0, [&] {
            CodeTableWindow* f = CodeTableWindow::Instance(data.ctx());
            modal = f->isModal() && f->isVisible();
            parent = f->parentWidget();
            index = f->currentTab;
            name = f->currentTable;
            location = main->Panel[0]->text();
            for (int k = 1; k <= 5; ++k)
                if (f->grids[k]->isVisible()) visibleGrids += f->grids[k]->objectName();
            text2 = f->explanationText->toPlainText();
            rows = GridRows(f->currentGrid());
            Click(f->addButton);  // an edit that 取 消 drops
            Click(f->cancelButton);
        });
        if (item > 0)
            main->M_I_B[item - 1]->trigger();
        else
            main->clickToolbarButton(11);

        QVERIFY(modal);
        QCOMPARE(parent, main);
        QCOMPARE(index, tab);
        QCOMPARE(name, table);
        // While the window is open the main window's first panel shows the title plus "\信息编码"; the
        // next check shows the title alone again once it has closed.
        QCOMPARE(location, data.ctx().appTitle() + "\\信息编码");
        QCOMPARE(main->Panel[0]->text(), data.ctx().appTitle());
        // Only the selected tab's grid is visible, so the concatenated object names name exactly
        // one grid.
        QCOMPARE(visibleGrids, QStringLiteral("MSFlexGrid(%1)").arg(tab));
        QCOMPARE(rows, (QList<QStringList>{{"编号", table}, {"1", "甲"}, {"2", "乙"}}));
        QVERIFY(text2.startsWith("    “编号”由系统自动生成；“" + table + "”不能为空"));
        // Closing unloads the window, which is why the second pass gets a new one.
        QVERIFY(!CodeTableWindow::IsLoaded());
    }
    QVERIFY(fake.messages.isEmpty());
    // The row added in the timer was dropped by 取 消, so the table still holds its two codes.
    QCOMPARE(data.count(table), 2);
    MainWindow::Unload();
    Openers::Clear();
}

void TestCodeTableWindow::loadsControlsAsDesigned() {
    FakePlatform fake;
    TestDataDir data;
    CodeTableWindow* f = OpenForm(data.ctx(), 1);
    // The title is padded with 40 leading spaces.
    QCOMPARE(f->windowTitle(), QString(40, ' ') + "编   码   维   护");
    QCOMPARE(f->explanationText->toPlainText(),
             QStringLiteral(
                 "    “编号”由系统自动生成；“项目分类”不能为空，即鼠标点击“增加”键后，再点击增加的单元格"
                 "（最后一行）进行输入或修改，输入或修改完后回车确认；要删除某一“项目分类”，鼠标需选择这一"
                 "“项目分类”，然后点击“删除”键即可；鼠标点击“取消”键后，将取消所有操作并返回到上级程序；"
                 "鼠标点击“确定”键后，将确认所有操作，并更新数据库。"));
    const QStringList tips = {"项目分类限于10个汉字或其它字符。", "成果分类限于15个汉字或其它字符。",
                              "奖励等级限于10个汉字或其它字符。", "奖励部门限于10个汉字或其它字符。",
                              "鉴定单位限于10个汉字或其它字符。"};
    QCOMPARE(f->tableTabs->count(), 5);
    for (int k = 1; k <= 5; ++k) {
        GridControl* g = f->grids[k];
        QCOMPARE(g->toolTip(), tips[k - 1]);
        QCOMPARE(g->geometry(), f->grids[1]->geometry());
        // The number column takes 12% and the name column 86.5% of the grid width, rounded half to
        // even; a width of 1000 gives 120 and 865.
        QCOMPARE(g->ColWidth(0), Vb::RoundHalfEven(g->Width() * 0.12));
        QCOMPARE(g->ColWidth(1), Vb::RoundHalfEven(g->Width() * 0.865));
        QCOMPARE(g->ColAlignment(0), 3);
        QCOMPARE(g->ColAlignment(1), 3);
        QCOMPARE(g->Rows(), 1);  // empty table: the header only
        QCOMPARE(g->TextMatrix(0, 0), QStringLiteral("编号"));
        QCOMPARE(g->TextMatrix(0, 1), f->tableTabs->tabText(k - 1));
        QCOMPARE(f->tableTabs->tabData(k - 1).toString(), QStringLiteral("Group%1").arg(k));
    }
    // Typed names are limited to 10 characters on the first tab.
    QCOMPARE(f->cellEditor->maxLength(), 10);
    QVERIFY(!f->cellEditor->isVisible());
    QCOMPARE(f->addButton->text(), QStringLiteral("增 加"));
    QCOMPARE(f->deleteButton->text(), QStringLiteral("删 除"));
    QCOMPARE(f->confirmButton->text(), QStringLiteral("确 定"));
    QCOMPARE(f->cancelButton->text(), QStringLiteral("取 消"));
    QCOMPARE(f->addButton->toolTip(), QStringLiteral("增加编码"));
    QCOMPARE(f->deleteButton->toolTip(), QStringLiteral("删除编码"));
    QCOMPARE(f->confirmButton->toolTip(), QStringLiteral("确认编码"));
    QVERIFY(f->addButton->isEnabled());
    QVERIFY(!f->deleteButton->isEnabled());
    QVERIFY(!f->confirmButton->isEnabled());
    QVERIFY(fake.messages.isEmpty());
}

void TestCodeTableWindow::addToEmptyTable() {
    FakePlatform fake;
    TestDataDir data;
    CodeTableWindow* f = OpenForm(data.ctx(), 3);
    f->currentGrid()->setFocus();
    // A character key on the header row opens no editor and enables nothing.
    QTest::keyClick(f->currentGrid(), Qt::Key_A);  // the header row is not edited
    QVERIFY(!f->editorOpen());
    QVERIFY(!f->confirmButton->isEnabled());
    Click(f->addButton);
    // The new row's number comes from the row above: the header text reads as 0, and 0 + 1 formats
    // as 001.
    QCOMPARE(GridRows(f->currentGrid()), (QList<QStringList>{{"编号", "奖励等级"}, {"001", ""}}));
    QVERIFY(f->confirmButton->isEnabled());
    // 删 除 stays disabled because no editor has been opened on a cell.
    QVERIFY(!f->deleteButton->isEnabled());
    QVERIFY(fake.messages.isEmpty());
    QCOMPARE(data.count("奖励等级"), 0);  // nothing written before 确 定
}

void TestCodeTableWindow::addAfterStoredRowsAndConfirm() {
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("项目分类", {"甲", "乙"});
    CodeTableWindow* f = OpenForm(data.ctx(), 1);
    GridControl* g = f->currentGrid();
    QCOMPARE(GridColumn(g, 0), (QStringList{"1", "2"}));
    Click(f->addButton);
    // The row above holds "2", so the new row is numbered 2 + 1 = 003.
    QCOMPARE(g->TextMatrix(3, 0), QStringLiteral("003"));
    TypeName(f, 3, "丙");
    Click(f->confirmButton);
    QVERIFY(fake.messages.isEmpty());
    // The table stores the number, so the grid's 003 is written as 3.
    QCOMPARE(data.column("项目分类", "编号"), (QStringList{"1", "2", "3"}));
    QCOMPARE(data.column("项目分类", "项目分类"), (QStringList{"甲", "乙", "丙"}));
    QVERIFY(!f->confirmButton->isEnabled());
    // The grid keeps what it showed.
    QCOMPARE(GridColumn(g, 0), (QStringList{"1", "2", "003"}));
    QCOMPARE(GridColumn(g, 1), (QStringList{"甲", "乙", "丙"}));
}

void TestCodeTableWindow::addRefusedWhileNameBlank_data() {
    QTest::addColumn<QString>("typed");
    QTest::newRow("never typed") << QString();
    QTest::newRow("spaces only") << QStringLiteral("   ");
}

void TestCodeTableWindow::addRefusedWhileNameBlank() {
    QFETCH(QString, typed);
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("奖励部门", {"甲"});
    CodeTableWindow* f = OpenForm(data.ctx(), 4);
    Click(f->addButton);
    // A null value skips typing and leaves the new name cell empty; spaces are typed and confirmed
    // with Enter.
    if (!typed.isNull()) TypeName(f, 2, typed);
    const auto before = GridRows(f->currentGrid());
    Click(f->addButton);
    QCOMPARE(fake.messages.size(), 1);
    QCOMPARE(fake.messages[0].text, QStringLiteral("已有空单元格！请用鼠标双击空的单元格进行输入或修改！"));
    QCOMPARE(fake.messages[0].title, QStringLiteral("奖励部门维护"));
    QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
    // The refused 增 加 adds no row.
    QCOMPARE(GridRows(f->currentGrid()), before);
}

void TestCodeTableWindow::deleteRow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("names");
    // Rows "1", "2", "3" as read from the table: the rows from the deleted one on are numbered on
    // from the row above, the names below move up.
    QTest::newRow("first") << 1 << QStringList{"001", "002"} << QStringList{"乙", "丙"};
    // Deleting row 2 of 1, 2, 3: row 1 keeps "1", and 丙 moves up into row 2 and is numbered 1 + 1
    // = 002.
    QTest::newRow("middle") << 2 << QStringList{"1", "002"} << QStringList{"甲", "丙"};
    QTest::newRow("last") << 3 << QStringList{"1", "2"} << QStringList{"甲", "乙"};
}

void TestCodeTableWindow::deleteRow() {
    QFETCH(int, row);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, names);
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("成果分类", {"甲", "乙", "丙"});
    CodeTableWindow* f = OpenForm(data.ctx(), 2);
    QVERIFY(!f->deleteButton->isEnabled());
    ClickCell(f, row, 1);  // opening the editor enables 删 除
    QVERIFY(f->editorOpen());
    QVERIFY(f->deleteButton->isEnabled());
    Click(f->deleteButton);
    QCOMPARE(GridColumn(f->currentGrid(), 0), numbers);
    QCOMPARE(GridColumn(f->currentGrid(), 1), names);
    QVERIFY(!f->editorOpen());
    QVERIFY(!f->deleteButton->isEnabled());
    // A deletion enables 确 定 even though the editor was closed.
    QVERIFY(f->confirmButton->isEnabled());
    QCOMPARE(data.count("成果分类"), 3);  // written only by 确 定
    Click(f->confirmButton);
    QCOMPARE(data.column("成果分类", "成果分类"), names);
    QVERIFY(fake.messages.isEmpty());
}

void TestCodeTableWindow::confirmChecksNames_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("typedInNewRow");  // null: no new row
    QTest::addColumn<QString>("message");        // empty: the table is rewritten
    const QString fifteen = QStringLiteral("一二三四五六七八九十一二三四五");
    QTest::newRow("16 characters read from the table")
        << QStringList{"甲", fifteen + "六"} << QString() << QStringLiteral("第 2 行名称太长，请更改！");
    QTest::newRow("15 characters read from the table")
        << QStringList{"甲", fifteen} << QString() << QString();
    // An empty, non-null text adds a row but types nothing into it; with one stored name the new
    // row is grid row 2.
    QTest::newRow("blank new row") << QStringList{"甲"} << QStringLiteral("")
                                   << QStringLiteral("第 2 行名称为空或没有回车确认！");
    QTest::newRow("spaces only") << QStringList{"甲", "乙"} << QStringLiteral("  ")
                                 << QStringLiteral("第 3 行名称为空或没有回车确认！");
}

// On 鉴定单位, whose name column is 20 characters wide in a new database.
void TestCodeTableWindow::confirmChecksNames() {
    QFETCH(QStringList, stored);
    QFETCH(QString, typedInNewRow);
    QFETCH(QString, message);
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("鉴定单位", stored);
    CodeTableWindow* f = OpenForm(data.ctx(), 5);
    if (!typedInNewRow.isNull()) {
        Click(f->addButton);
        // Rows() − 1 is the last grid row, the one just added.
        if (!typedInNewRow.isEmpty()) TypeName(f, f->currentGrid()->Rows() - 1, typedInNewRow);
    } else {
        ClickCell(f, 1, 1);  // open and leave the editor: 确 定 becomes enabled
        QTest::keyClick(f->cellEditor, Qt::Key_Escape);
    }
    QVERIFY(f->confirmButton->isEnabled());
    const auto before = GridRows(f->currentGrid());
    Click(f->confirmButton);
    // Either the rewrite stored the same names or nothing was written, so the table equals the
    // stored list in every row.
    QCOMPARE(data.column("鉴定单位", "鉴定单位"), stored);
    // The grid keeps its content whether 确 定 succeeds or is refused.
    QCOMPARE(GridRows(f->currentGrid()), before);
    if (message.isEmpty()) {
        QVERIFY(fake.messages.isEmpty());
        QVERIFY(!f->confirmButton->isEnabled());
    } else {
        QCOMPARE(fake.messages.size(), 1);
        QCOMPARE(fake.messages[0].text, message);
        QCOMPARE(fake.messages[0].title, QStringLiteral("鉴定单位维护"));
        QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
        QVERIFY(f->confirmButton->isEnabled());
        // A refusal also leaves the cell editor closed.
        QVERIFY(!f->editorOpen());
    }
}

void TestCodeTableWindow::storedNamesKeepTheirWidth_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("leaveByClick");  // false: Enter
    QTest::addColumn<QString>("message");    // empty: 确 定 writes the name back whole
    // Twenty rows: lengths 11 to 15 pass 确 定, 16 to 20 are refused, each left once by Enter and
    // once by a click on another cell.
    for (int n = 11; n <= 20; ++n) {
        const QString message = n <= 15 ? QString() : QStringLiteral("第 1 行名称太长，请更改！");
        QTest::addRow("%d characters, Enter", n) << n << false << message;
        QTest::addRow("%d characters, click elsewhere", n) << n << true << message;
    }
}

// A 鉴定单位 name read from the table, longer than the 10 characters the editor takes from typing:
// opening the editor on it and leaving it unchanged keeps it whole; 确 定 keeps names of up to 15
// characters and refuses longer ones.
void TestCodeTableWindow::storedNamesKeepTheirWidth() {
    QFETCH(int, length);
    QFETCH(bool, leaveByClick);
    QFETCH(QString, message);
    // Takes the first `length` characters of a 20-character string, so every name is longer than
    // the 10 characters typing allows.
    const QString name = QStringLiteral("一二三四五六七八九十壹贰叁肆伍陆柒捌玖拾").left(length);
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("鉴定单位", {name, "乙"});
    CodeTableWindow* f = OpenForm(data.ctx(), 5);
    GridControl* g = f->currentGrid();
    ClickCell(f, 1, 1);
    QVERIFY(f->editorOpen());
    QCOMPARE(f->cellEditor->text(), name);
    // Typing still cannot make the name longer.
    f->cellEditor->end(false);
    TypeText(f->cellEditor, QStringLiteral("字"));
    QCOMPARE(f->cellEditor->text(), name);
    if (leaveByClick)
        ClickCell(f, 2, 1);
    else
        QTest::keyClick(f->cellEditor, Qt::Key_Return);
    QCOMPARE(g->TextMatrix(1, 1), name);
    Click(f->confirmButton);
    // The table keeps the name whole in both cases: rewritten unchanged, or not written at all.
    QCOMPARE(data.column("鉴定单位", "鉴定单位"), (QStringList{name, "乙"}));
    QCOMPARE(g->TextMatrix(1, 1), name);
    if (message.isEmpty()) {
        QVERIFY(fake.messages.isEmpty());
        QVERIFY(!f->confirmButton->isEnabled());
    } else {
        QCOMPARE(fake.texts(), QStringList{message});
        QCOMPARE(fake.messages[0].title, QStringLiteral("鉴定单位维护"));
        QVERIFY(f->confirmButton->isEnabled());
    }
}

// Three ways to make the rewrite of 项目分类 fail partway; Q_DECLARE_METATYPE lets QTest carry the
// enum as a data column.
enum class Fault { NameWiderThanColumn, NumberWiderThanColumn, ReadOnlyDatabase };
Q_DECLARE_METATYPE(Fault)

void TestCodeTableWindow::failedRewriteKeepsTable_data() {
    QTest::addColumn<Fault>("fault");
    QTest::newRow("name wider than its column") << Fault::NameWiderThanColumn;
    QTest::newRow("number wider than its column") << Fault::NumberWiderThanColumn;
    QTest::newRow("read-only database") << Fault::ReadOnlyDatabase;
}

// The rewrite fails on a later row, after earlier rows were deleted and re-added: the table must hold
// exactly what it held, the grid keeps its content and 确 定 can be tried again.
void TestCodeTableWindow::failedRewriteKeepsTable() {
    QFETCH(Fault, fault);
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("项目分类", {"甲", "乙", "丙"});
    CodeTableWindow* f = OpenForm(data.ctx(), 1);
    GridControl* g = f->currentGrid();
    sqlite3* h = f->sources[1]->recordset()->database()->handle();
    switch (fault) {
        case Fault::NameWiderThanColumn:  // 12 characters in a 10-character column
            g->SetTextMatrix(3, 1, QStringLiteral("一二三四五六七八九十一二"));
            break;
        case Fault::NumberWiderThanColumn:  // 编号 holds 4 characters
            // A character key on the 编号 cell of row 3 opens the editor, then 12345 replaces its
            // text and Enter commits it.
            g->SetRow(3);
            g->SetCol(0);
            g->setFocus();
            QTest::keyClick(g, Qt::Key_5);
            f->cellEditor->selectAll();
            TypeText(f->cellEditor, "12345");
            QTest::keyClick(f->cellEditor, Qt::Key_Return);
            break;
        case Fault::ReadOnlyDatabase:
            // With query_only set the connection refuses writes, so the rewrite fails on its first
            // write.
            QVERIFY(Exec(h, "PRAGMA query_only=1"));
            break;
    }
    // A row 丁 is added after the faulty one, so the rewrite has one more row to write when it
    // fails.
    Click(f->addButton);
    TypeName(f, 4, "丁");
    const auto before = GridRows(g);
    Click(f->confirmButton);
    QCOMPARE(fake.texts(), QStringList{kUpdateError});
    QCOMPARE(fake.messages[0].title, QStringLiteral("项目分类维护"));
    QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
    // Neither numbers nor names were changed, so the rows already rewritten before the failure
    // were not kept.
    QCOMPARE(data.column("项目分类", "编号"), (QStringList{"1", "2", "3"}));
    QCOMPARE(data.column("项目分类", "项目分类"), (QStringList{"甲", "乙", "丙"}));
    // The grid keeps every edit, including the faulty one, so it can be mended in place.
    QCOMPARE(GridRows(g), before);
    QVERIFY(f->confirmButton->isEnabled());

    // Mended, the same window writes the table.
    switch (fault) {
        case Fault::NameWiderThanColumn:
            TypeName(f, 3, "丙");
            break;
        case Fault::NumberWiderThanColumn:
            g->SetTextMatrix(3, 0, "3");
            break;
        case Fault::ReadOnlyDatabase:
            QVERIFY(Exec(h, "PRAGMA query_only=0"));
            break;
    }
    Click(f->confirmButton);
    // Still one message: the successful 确 定 shows none.
    QCOMPARE(fake.messages.size(), 1);
    // The grid's new row 004 is stored as the number 4.
    QCOMPARE(data.column("项目分类", "编号"), (QStringList{"1", "2", "3", "4"}));
    QCOMPARE(data.column("项目分类", "项目分类"), (QStringList{"甲", "乙", "丙", "丁"}));
}

void TestCodeTableWindow::editsKeptPerTab() {
    FakePlatform fake;
    TestDataDir data;
    CodeTableWindow* f = OpenForm(data.ctx(), 1);
    Click(f->addButton);
    TypeName(f, 1, "甲");
    // Ctrl+Tab on the grid moves to the next tab.
    QTest::keyClick(f->currentGrid(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(f->currentTab, 2);
    Click(f->addButton);
    TypeName(f, 1, "乙");
    Click(f->confirmButton);
    // 确 定 on tab 2 writes only 成果分类; tab 1's edit stays unwritten.
    QCOMPARE(data.column("成果分类", "成果分类"), QStringList{"乙"});
    QCOMPARE(data.count("项目分类"), 0);
    // Back on tab 1 by a click on its tab: its edit is still in its grid.
    QTest::mouseClick(f->tableTabs, Qt::LeftButton, {}, f->tableTabs->tabRect(0).center());
    QCOMPARE(f->currentTab, 1);
    QVERIFY(f->grids[1]->isVisible());
    QVERIFY(!f->grids[2]->isVisible());
    // Each tab keeps its own grid, so tab 1 still shows the row typed before the switch.
    QCOMPARE(GridRows(f->grids[1]), (QList<QStringList>{{"编号", "项目分类"}, {"001", "甲"}}));
    QVERIFY(fake.messages.isEmpty());
}

void TestCodeTableWindow::ctrlTabSelectsNextTab_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("to");
    QTest::newRow("1 -> 2") << 1 << int(Qt::ControlModifier) << 2;
    QTest::newRow("4 -> 5") << 4 << int(Qt::ControlModifier) << 5;
    // The switch wraps from the last tab back to the first.
    QTest::newRow("5 -> 1") << 5 << int(Qt::ControlModifier) << 1;
    QTest::newRow("plain Tab") << 2 << int(Qt::NoModifier) << 2;
    // Adding Alt, or leaving out Ctrl, keeps the current tab.
    QTest::newRow("Ctrl+Alt+Tab") << 2 << int(Qt::ControlModifier | Qt::AltModifier) << 2;
}

void TestCodeTableWindow::ctrlTabSelectsNextTab() {
    QFETCH(int, from);
    QFETCH(int, modifiers);
    QFETCH(int, to);
    FakePlatform fake;
    TestDataDir data;
    CodeTableWindow* f = OpenForm(data.ctx(), from);
    f->addButton->setFocus();
    // The key goes to 增 加 rather than the tab bar, so Ctrl+Tab works wherever the focus is in the
    // window.
    QTest::keyClick(f->addButton, Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f->currentTab, to);
    QCOMPARE(f->currentTable, f->tableTabs->tabText(to - 1));
    QVERIFY(f->grids[to]->isVisible());
    // The explanation text is rebuilt with the selected table's name.
    QVERIFY(f->explanationText->toPlainText().contains("要删除某一“" + f->currentTable + "”"));
}

void TestCodeTableWindow::cancelWritesNothing_data() {
    QTest::addColumn<bool>("closeRequest");  // the system's close request instead of 取 消
    QTest::newRow("取 消") << false;
    QTest::newRow("close request") << true;
}

void TestCodeTableWindow::cancelWritesNothing() {
    QFETCH(bool, closeRequest);
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("项目分类", {"甲"});
    CodeTableWindow* f = OpenForm(data.ctx(), 1);
    Click(f->addButton);
    TypeName(f, 2, "乙");
    // Edits are left on two tabs, and both must be dropped.
    f->selectTab(2);
    Click(f->addButton);
    TypeName(f, 1, "丙");
    if (closeRequest)
        QVERIFY(f->close());
    else
        Click(f->cancelButton);
    QVERIFY(!f->isVisible());
    QCOMPARE(f->result(), int(QDialog::Rejected));
    // Closing releases the recordset of every one of the five sources.
    for (int k = 1; k <= 5; ++k) QVERIFY(f->sources[k]->recordset() == nullptr);
    QCOMPARE(data.column("项目分类", "项目分类"), QStringList{"甲"});
    QCOMPARE(data.count("成果分类"), 0);
    QVERIFY(fake.messages.isEmpty());
}

void TestCodeTableWindow::editorKeys_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    // Row 2 started as 乙, so Esc leaves 乙 and every other key commits 戊.
    QTest::addColumn<QString>("cell");  // the text of the edited cell afterwards
    QTest::addColumn<int>("rowAfter");
    QTest::newRow("Esc drops") << 2 << int(Qt::Key_Escape) << "乙" << 2;
    QTest::newRow("Enter writes") << 2 << int(Qt::Key_Return) << "戊" << 2;
    QTest::newRow("keypad Enter writes") << 2 << int(Qt::Key_Enter) << "戊" << 2;
    QTest::newRow("Down writes and moves") << 1 << int(Qt::Key_Down) << "戊" << 2;
    QTest::newRow("Up writes and moves") << 3 << int(Qt::Key_Up) << "戊" << 2;
    // Up on the first data row and Down on the last keep the row where it is.
    QTest::newRow("Up on row 1 stays") << 1 << int(Qt::Key_Up) << "戊" << 1;
    QTest::newRow("Down on the last row stays") << 3 << int(Qt::Key_Down) << "戊" << 3;
}

void TestCodeTableWindow::editorKeys() {
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(QString, cell);
    QFETCH(int, rowAfter);
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("奖励等级", {"甲", "乙", "丙"});
    CodeTableWindow* f = OpenForm(data.ctx(), 3);
    GridControl* g = f->currentGrid();
    ClickCell(f, row, 1);
    QVERIFY(f->editorOpen());
    f->cellEditor->selectAll();
    TypeText(f->cellEditor, "戊");
    QTest::keyClick(f->cellEditor, Qt::Key(key));
    QVERIFY(!f->editorOpen());
    // Neither Esc nor Enter reaches the dialog, so the window stays open.
    QVERIFY(f->isVisible());  // neither Esc nor Enter closes the window
    QCOMPARE(g->TextMatrix(row, 1), cell);
    QCOMPARE(g->Row(), rowAfter);
    QVERIFY(g->hasFocus());
    // Every grid's ScrollBars is 3 again once the editor is closed; editorLaidOverCell shows it at
    // 0 while the editor is open.
    for (int k = 1; k <= 5; ++k) QCOMPARE(f->grids[k]->ScrollBars(), 3);
    // Nothing reaches the table without 确 定.
    QCOMPARE(data.column("奖励等级", "奖励等级"), (QStringList{"甲", "乙", "丙"}));
}

void TestCodeTableWindow::editorLaidOverCell() {
    FakePlatform fake;
    TestDataDir data;
    // Eight names fill 9 grid rows including the header.
    data.addCodes("项目分类", {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛"});  // 9 grid rows
    CodeTableWindow* f = OpenForm(data.ctx(), 1);
    GridControl* g = f->currentGrid();
    const int wide = Vb::RoundHalfEven(g->Width() * 0.865);
    const int narrow = Vb::RoundHalfEven(g->Width() * 0.825);

    // A 编号 cell opens no editor, and the name column narrows to 82.5% of the width to leave room
    // for the scroll bar.
    ClickCell(f, 2, 0);  // a 编号 cell: no editor, but room for the scroll bar
    QVERIFY(!f->editorOpen());
    QCOMPARE(g->ColWidth(1), narrow);
    QVERIFY(!f->deleteButton->isEnabled());

    ClickCell(f, 2, 1);
    QVERIFY(f->editorOpen());
    QVERIFY(f->cellEditor->hasFocus());
    QCOMPARE(f->cellEditor->text(), QStringLiteral("乙"));
    // The editor uses the grid's font family at a size two points smaller.
    QCOMPARE(f->cellEditor->font().pointSizeF(), g->FontSize() - 2);
    QCOMPARE(f->cellEditor->font().family(), g->FontName());
    // The editor is placed by adding the cell's offsets to the grid's position in twips and
    // converting the sum back to pixels.
    QCOMPARE(f->cellEditor->pos(),
             QPoint(Vb::Px(Vb::Twips(g->x()) + g->CellLeft()), Vb::Px(Vb::Twips(g->y()) + g->CellTop())));
    QCOMPARE(f->cellEditor->size(), QSize(Vb::Px(g->CellWidth()), Vb::Px(g->CellHeight())));
    for (int k = 1; k <= 5; ++k) {
        // While the editor is open every grid drops its scroll bars and widens its name column
        // back to 86.5%.
        QCOMPARE(f->grids[k]->ScrollBars(), 0);
        QCOMPARE(f->grids[k]->ColWidth(1), Vb::RoundHalfEven(f->grids[k]->Width() * 0.865));
    }
    QCOMPARE(g->ColWidth(1), wide);
    QVERIFY(f->deleteButton->isEnabled());
    QVERIFY(f->confirmButton->isEnabled());

    f->cellEditor->selectAll();
    TypeText(f->cellEditor, "一二三四五六七八九十壹");  // an 11th character cannot be typed
    QCOMPARE(f->cellEditor->text(), QStringLiteral("一二三四五六七八九十"));

    // A click on another cell commits the text into the cell that was left.
    ClickCell(f, 4, 1);
    QCOMPARE(g->TextMatrix(2, 1), QStringLiteral("一二三四五六七八九十"));
    QCOMPARE(f->cellEditor->text(), QStringLiteral("丁"));
    // Esc on the newly opened editor leaves 丁 as it was.
    QTest::keyClick(f->cellEditor, Qt::Key_Escape);
    QCOMPARE(g->TextMatrix(4, 1), QStringLiteral("丁"));
    QVERIFY(fake.messages.isEmpty());
}

// A grid scrolled to its end loses its scroll bars while a name is edited; once the layout has
// settled the editor covers the very cell it edits.
void TestCodeTableWindow::editorOverScrolledGrid() {
    FakePlatform fake;
    TestDataDir data;
    QStringList names;
    // Forty names give 41 grid rows, so the grid needs scrolling and row 39 lies near its end.
    for (int i = 1; i <= 40; ++i) names << QStringLiteral("名称%1").arg(i);
    data.addCodes("项目分类", names);
    CodeTableWindow* f = OpenForm(data.ctx(), 1);
    GridControl* g = f->currentGrid();
    g->scrollToBottom();
    QCoreApplication::processEvents();
    const int row = 39;
    ClickCell(f, row, 1);
    QVERIFY(f->editorOpen());
    // The scroll bars are removed only after the click is handled, so the check retries until they
    // are gone.
    QTRY_COMPARE(g->ScrollBars(), 0);
    // The extra event rounds let the layout settle before the editor's place is compared.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const QRect cell = g->visualRect(g->model()->index(row - 1, 1));
    const QPoint cellTopLeft = g->viewport()->mapTo(f, cell.topLeft());
    // The edited cell must lie wholly inside the viewport, or the position check would compare
    // against a hidden cell.
    QVERIFY(g->viewport()->rect().contains(cell));
    QCOMPARE(f->cellEditor->pos(), cellTopLeft);
    QCOMPARE(f->cellEditor->height(), cell.height());
    QCOMPARE(f->cellEditor->text(), QStringLiteral("名称39"));
}

void TestCodeTableWindow::keyOnNumberCell_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Typed numbers are read when written: leading zeros drop, text stops the number, blanks
    // inside are skipped, a decimal is kept, and no number at all gives 0.
    QTest::newRow("number") << "7"
                            << "7";
    QTest::newRow("leading zeros") << "0042"
                                   << "42";
    QTest::newRow("not a number") << "abc"
                                  << "0";
    QTest::newRow("number then text") << "12号"
                                      << "12";
    QTest::newRow("blanks inside") << " 4 2"
                                   << "42";
    QTest::newRow("decimal") << "1.5"
                             << "1.5";
    QTest::newRow("empty") << ""
                           << "0";
}

void TestCodeTableWindow::keyOnNumberCell() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("奖励部门", {"甲", "乙"});
    CodeTableWindow* f = OpenForm(data.ctx(), 4);
    GridControl* g = f->currentGrid();
    g->SetRow(2);
    g->SetCol(0);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Q);  // any character key opens the editor on the current cell
    QVERIFY(f->editorOpen());
    QCOMPARE(f->cellEditor->text(), QStringLiteral("2"));  // the key itself is not typed
    f->cellEditor->selectAll();
    f->cellEditor->del();
    TypeText(f->cellEditor, typed);
    QTest::keyClick(f->cellEditor, Qt::Key_Return);
    // The grid keeps the typed text as it was; only the stored value is read as a number.
    QCOMPARE(g->TextMatrix(2, 0), typed);
    Click(f->confirmButton);
    QVERIFY(fake.messages.isEmpty());
    QCOMPARE(data.column("奖励部门", "编号"), (QStringList{"1", stored}));
    QCOMPARE(data.column("奖励部门", "奖励部门"), (QStringList{"甲", "乙"}));
}

void TestCodeTableWindow::namesStoredAsTyped() {
    FakePlatform fake;
    TestDataDir data;
    CodeTableWindow* f = OpenForm(data.ctx(), 2);
    // Leading and trailing blanks are kept and duplicate names are accepted.
    const QStringList names = {" 甲", "乙 ", "乙 ", "  丙  "};  // blanks kept, duplicates allowed
    for (int i = 0; i < names.size(); ++i) {
        Click(f->addButton);
        TypeName(f, i + 1, names[i]);
    }
    Click(f->confirmButton);
    QVERIFY(fake.messages.isEmpty());
    QCOMPARE(data.column("成果分类", "成果分类"), names);
    // The grid numbers 001 to 004 are stored as 1 to 4.
    QCOMPARE(data.column("成果分类", "编号"), (QStringList{"1", "2", "3", "4"}));
}

void TestCodeTableWindow::unreadableDatabase() {
    FakePlatform fake;
    TestDataDir data(false);
    // 4096 bytes of 'x' replace the database file; the inner scope closes the file before the
    // window opens it.
    const QByteArray junk(4096, 'x');
    {
        QFile file(data.dbPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(junk);
    }
    CodeTableWindow* f = OpenForm(data.ctx(), 1);
    // Opening reports one initialisation error, and the window then opens with empty grids.
    QCOMPARE(fake.texts(), QStringList{"系统维护初始化错误！"});
    QCOMPARE(fake.messages[0].title, QStringLiteral("维护"));
    QCOMPARE(fake.messages[0].icon, MsgIcon::Critical);
    // The window stays usable; nothing is written over the file.
    QCOMPARE(GridRows(f->currentGrid()), (QList<QStringList>{{"编号", "项目分类"}}));
    Click(f->addButton);
    TypeName(f, 1, "甲");
    Click(f->confirmButton);
    // 确 定 fails with the update error and keeps the unwritten row in the grid.
    QCOMPARE(fake.texts().last(), kUpdateError);
    QCOMPARE(fake.messages.last().title, QStringLiteral("项目分类维护"));
    QVERIFY(f->confirmButton->isEnabled());
    QCOMPARE(GridRows(f->currentGrid()), (QList<QStringList>{{"编号", "项目分类"}, {"001", "甲"}}));
    QFile file(data.dbPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file still holds exactly the junk bytes, so the failed 确 定 wrote nothing.
    QCOMPARE(file.readAll(), junk);
    Click(f->cancelButton);
    QVERIFY(!f->isVisible());
}

void TestCodeTableWindow::missingTableIsRecreated() {
    FakePlatform fake;
    TestDataDir data;
    data.addCodes("项目分类", {"甲"});
    // Dropping 奖励部门 leaves the other four tables in place.
    QVERIFY(Exec(data.db()->handle(), "DROP TABLE 奖励部门"));
    CodeTableWindow* f = OpenForm(data.ctx(), 4);
    // A missing table is not reported; its tab opens empty while the other tabs still read their
    // rows.
    QVERIFY(fake.messages.isEmpty());
    QCOMPARE(GridRows(f->currentGrid()), (QList<QStringList>{{"编号", "奖励部门"}}));
    QCOMPARE(GridRows(f->grids[1]), (QList<QStringList>{{"编号", "项目分类"}, {"1", "甲"}}));
    Click(f->addButton);
    TypeName(f, 1, "乙");
    Click(f->confirmButton);
    QVERIFY(fake.messages.isEmpty());
    // 确 定 writes into 奖励部门 again, so the table is present once more.
    QCOMPARE(data.column("奖励部门", "奖励部门"), QStringList{"乙"});
}

void TestCodeTableWindow::numberTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");  // NumberText(Val(text))
    // Format000 is the numbering of a new row, from the number text of the row above.
    QTest::addColumn<QString>("next");   // Format000(Val(text) + 1)
    // A header text is not a number and reads as 0, which is why the first added row is 001.
    QTest::newRow("header") << "编号"
                            << "0"
                            << "001";
    QTest::newRow("padded") << "009"
                            << "9"
                            << "010";
    // -3 + 1 = -2, formatted with the sign before three digits.
    QTest::newRow("signed") << "-3"
                            << "-3"
                            << "-002";
    QTest::newRow("exponent") << "1e2"
                              << "100"
                              << "101";
    // The &H prefix is read as hexadecimal: 1F is 31, and the next number is 032.
    QTest::newRow("hex") << "&H1F"
                         << "31"
                         << "032";
    // Numbers past three digits are not cut: 1234 gives 1235.
    QTest::newRow("four digits") << "1234"
                                 << "1234"
                                 << "1235";
    // Full-width digits are not read as a number, so the text reads as 0.
    QTest::newRow("full-width digits") << "１２"
                                       << "0"
                                       << "001";
}

void TestCodeTableWindow::numberTexts() {
    QFETCH(QString, text);
    QFETCH(QString, value);
    QFETCH(QString, next);
    QCOMPARE(Numbers::NumberText(Numbers::Val(text)), value);
    QCOMPARE(Numbers::Format000(Numbers::Val(text) + 1), next);
}

QTEST_MAIN(TestCodeTableWindow)
#include "tst_codetablewindow.moc"
