#include "codetablewindow.h"

#include "appcontext.h"
#include "catalog.h"
#include "codes_openers.h"
#include "datacontrol.h"
#include "engine.h"
#include "numbers.h"
#include "mainwindow.h"
#include "platform.h"
#include "vb.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTimer>

#include <algorithm>

namespace {
// Colours (&H00BBGGRR).
constexpr quint32 kWindowBack = 0x80000005;  // the system's window background
constexpr quint32 kFormBack = 0x8000000F;    // button face
constexpr quint32 kCellText = 0x00808000;
constexpr quint32 kHeaderBack = 0x00FFC0C0;
constexpr quint32 kHeaderText = 0x000000FF;
constexpr quint32 kSelBack = 0x00C0FFC0;
constexpr quint32 kSelText = 0x00FF0000;
constexpr quint32 kEmptyArea = 0x00FFFFFF;
constexpr quint32 kEditorText = 0x000000FF;

constexpr int kCentre = 3;     // alignment code: centred across, top
constexpr int kMaxTyped = 10;  // characters the editor takes
constexpr int kMaxName = 15;   // longest name 确 定 accepts
constexpr double kNumberColumn = 0.12;
constexpr double kNameColumn = 0.865;
constexpr double kNameColumnScrolled = 0.825;  // leaves room for the vertical scroll bar

// Design geometry in twips: left, top, width, height.
struct Rect {
    int l, t, w, h;
};
constexpr Rect kForm{0, 0, 7800, 5340};
constexpr Rect kTabBar{120, 120, 7560, 390};
constexpr Rect kGrid{240, 600, 4920, 3780};
constexpr Rect kFrame{5340, 540, 2340, 3840};
constexpr Rect kText2{100, 300, 2140, 3440};
constexpr int kButtonTop = 4620, kButtonWidth = 1215, kButtonHeight = 450;

void Place(QWidget* w, const Rect& r) { w->setGeometry(Vb::Px(r.l), Vb::Px(r.t), Vb::Px(r.w), Vb::Px(r.h)); }

// Trims blanks only (not tabs or other white space), as the name checks count them.
QString TrimSpaces(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

int Fraction(const GridControl* g, double f) { return Vb::RoundHalfEven(g->Width() * f); }
}  // namespace

QPointer<CodeTableWindow> CodeTableWindow::instance_;

// Sees every key press of the application before its receiver; passes those of this window on.
class CodeTableWindow::KeyPreview : public QObject {
  public:
    explicit KeyPreview(CodeTableWindow* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* receiver, QEvent* event) override {
        return event->type() == QEvent::KeyPress &&
               form_->previewKey(receiver, static_cast<QKeyEvent*>(event));
    }

  private:
    CodeTableWindow* form_;
};

CodeTableWindow* CodeTableWindow::Instance(AppContext& ctx) {
    if (!instance_) {
        // The window belongs over the main window (or, without one, over the active window).
        QWidget* owner = MainWindow::IsLoaded() ? static_cast<QWidget*>(MainWindow::Loaded()) : QApplication::activeWindow();
        instance_ = new CodeTableWindow(ctx, owner);
        instance_->load();
    }
    return instance_;
}


bool CodeTableWindow::IsLoaded() { return !instance_.isNull(); }

void CodeTableWindow::Unload() {
    if (instance_) {
        CodeTableWindow* f = instance_;
        instance_ = nullptr;
        delete f;
    }
}

QString CodeTableWindow::TableOfTab(int k) {
    return k >= 1 && k <= TabCount() ? Catalog::Code(Catalog::MenuOrder()[k - 1]).name : QString();
}

QString CodeTableWindow::ToolTipOfTab(int k) {
    if (k < 1 || k > TabCount()) return QString();
    // The figure the tool tip names is the window's own limit on a name, not the column's declared
    // width: 成果分类 names may run to 15 characters (the longest 确 定 accepts), the others to the
    // 10 the editor takes.
    const Catalog::CodeTable t = Catalog::MenuOrder()[k - 1];
    const int limit = t == Catalog::CodeTable::AchievementCategory ? kMaxName : kMaxTyped;
    return Catalog::Code(t).title + QStringLiteral("限于%1个汉字或其它字符。").arg(limit);
}

QString CodeTableWindow::ExplanationFor(const QString& t) {
    return QStringLiteral("    “编号”由系统自动生成；“") + t +
           QStringLiteral("”不能为空，即鼠标点击“增加”键后，再点击增加的单元格（最后一行）") +
           QStringLiteral("进行输入或修改，输入或修改完后回车确认；要删除某一“") + t +
           QStringLiteral("”，鼠标需选择这一“") + t +
           QStringLiteral(
               "”，然后点击“删除”键即可；鼠标点击“取消”键后，将取消所有操作并返回到上级程序；"
               "鼠标点击“确定”键后，将确认所有操作，并更新数据库。");
}

CodeTableWindow::CodeTableWindow(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ctx_(ctx) {
    setObjectName(QStringLiteral("CodeTableWindow"));
    setWindowTitle(QString(40, u' ') + QStringLiteral("编   码   维   护"));
    setModal(true);
    buildControls();
    // The window holds the code tables as they were read; a restore waits until it is closed.
    ctx_.addReplaceGuard(this, [this] {
        return isVisible() ? QStringLiteral("“编码维护”窗口尚未关闭，请先关闭该窗口。") : QString();
    });
}

CodeTableWindow::~CodeTableWindow() {
    closing_ = true;
    if (keyPreview_) qApp->removeEventFilter(keyPreview_);
    if (cellEditor) cellEditor->removeEventFilter(this);
    for (int k = 1; k <= Tabs; ++k) {
        if (grids[k]) disconnect(grids[k], nullptr, this, nullptr);
    }
    if (tableTabs) disconnect(tableTabs, nullptr, this, nullptr);
    closeSources();
    if (instance_ == this) instance_ = nullptr;
}

void CodeTableWindow::buildControls() {
    setFixedSize(Vb::Px(kForm.w), Vb::Px(kForm.h));

    tableTabs = new QTabBar(this);
    tableTabs->setObjectName(QStringLiteral("tbsOptions"));
    tableTabs->setExpanding(false);
    tableTabs->setDrawBase(true);
    // A click on a tab takes the focus, so an open editor commits before the tab changes.
    tableTabs->setFocusPolicy(Qt::StrongFocus);
    for (int k = 1; k <= Tabs; ++k) {
        tableTabs->addTab(Catalog::Code(Catalog::MenuOrder()[k - 1]).title);
        tableTabs->setTabData(k - 1, QStringLiteral("Group%1").arg(k));
    }
    Place(tableTabs, kTabBar);

    for (int k = 1; k <= Tabs; ++k) {
        auto* g = new GridControl(this);
        g->setObjectName(QStringLiteral("MSFlexGrid(%1)").arg(k));
        grids[k] = g;
        Place(g, kGrid);
        setUpGrid(k);

        auto* d = new DataControl(this);
        d->setObjectName(QStringLiteral("DataI(%1)").arg(k));
        sources[k] = d;

        connect(g, &GridControl::Click, this, [this, k] { gridClicked(k); });
        connect(g, &GridControl::KeyPress, this, [this, k](int& key) { gridKeyPressed(k, key); });
        connect(g, &GridControl::GotFocus, this, [this, k] { gridFocused(k); });
        connect(g, &GridControl::LeaveCell, this, [this, k] { gridLeftCell(k); });
        g->setVisible(k == 1);
    }

    cellEditor = new QLineEdit(this);
    cellEditor->setObjectName(QStringLiteral("Text1"));
    cellEditor->setFrame(false);
    cellEditor->setAlignment(Qt::AlignCenter);
    cellEditor->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Vb::SetColors(cellEditor, kSelBack, kEditorText);
    cellEditor->hide();
    cellEditor->installEventFilter(this);
    // Whatever is removed from a long name cannot be typed back beyond the typing limit.
    connect(cellEditor, &QLineEdit::textEdited, this,
            [this](const QString& text) { cellEditor->setMaxLength(std::max<int>(kMaxTyped, text.size())); });

    explanationFrame = new QGroupBox(QStringLiteral("说明"), this);
    explanationFrame->setObjectName(QStringLiteral("Frame1"));
    Place(explanationFrame, kFrame);
    explanationText = new QPlainTextEdit(explanationFrame);
    explanationText->setObjectName(QStringLiteral("Text2"));
    explanationText->setReadOnly(true);
    explanationText->setFrameShape(QFrame::NoFrame);
    explanationText->setFocusPolicy(Qt::NoFocus);
    explanationText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Vb::SetColors(explanationText, kFormBack, 0x80000008);
    Place(explanationText, kText2);

    auto makeButton = [this](const char* name, const QString& caption, const QString& tip, int left) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        b->setDefault(false);
        Place(b, {left, kButtonTop, kButtonWidth, kButtonHeight});
        return b;
    };
    addButton = makeButton("Command1", QStringLiteral("增 加"), QStringLiteral("增加编码"), 480);
    deleteButton = makeButton("Command2", QStringLiteral("删 除"), QStringLiteral("删除编码"), 2280);
    confirmButton = makeButton("Command4", QStringLiteral("确 定"), QStringLiteral("确认编码"), 4080);
    cancelButton = makeButton("Command3", QStringLiteral("取 消"), QString(), 5880);
    connect(addButton, &QPushButton::clicked, this, [this] { addRow(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteSelectedRow(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
    connect(confirmButton, &QPushButton::clicked, this, [this] { saveTable(); });

    connect(tableTabs, &QTabBar::currentChanged, this, [this](int) { showSelectedTab(); });
    // The window sees key presses before its controls (Ctrl+Tab changes the table).
    keyPreview_ = new KeyPreview(this);
    qApp->installEventFilter(keyPreview_);
}

// Design settings of a code table grid.
void CodeTableWindow::setUpGrid(int k) {
    GridControl* g = grids[k];
    g->setFont(Vb::Font(QStringLiteral("宋体"), 12));
    g->SetFixedRows(1);
    g->SetFixedCols(0);
    g->SetSelectionMode(GridControl::SelFree);
    g->SetFillStyle(GridControl::FillSingle);
    g->SetScrollBars(GridControl::ScrollBoth);
    g->SetForeColor(kCellText);
    g->SetBackColor(kWindowBack);
    g->SetBackColorFixed(kHeaderBack);
    g->SetForeColorFixed(kHeaderText);
    g->SetBackColorSel(kSelBack);
    g->SetForeColorSel(kSelText);
    g->SetBackColorBkg(kEmptyArea);
    showHeaderOnly(k);
}

// A grid without a table shows the header row only, so its tab stays usable.
void CodeTableWindow::showHeaderOnly(int k) {
    GridControl* g = grids[k];
    g->SetCols(2);
    g->SetRows(1);
    g->SetTextMatrix(0, 0, Catalog::CodeNumberColumn);
    g->SetTextMatrix(0, 1, TableOfTab(k));
}

void CodeTableWindow::load() {
    bool failed = false;
    try {
        // A locked file fails the loading at once, before five sources wait on it one after another.
        if (const auto error = ctx_.checkDatabase(); AppContext::isLockedError(error)) throw *error;
        currentTab = 1;
        for (int k = 2; k <= Tabs; ++k) grids[k]->setGeometry(grids[1]->geometry());
        for (int k = 1; k <= Tabs; ++k) {
            GridControl* g = grids[k];
            g->setToolTip(ToolTipOfTab(k));
            g->SetColWidth(0, Fraction(g, kNumberColumn));
            g->SetColWidth(1, Fraction(g, kNameColumn));
        }
        for (int k = 1; k <= Tabs; ++k) {
            sources[k]->SetDatabaseName(ctx_.databasePath());
            sources[k]->SetRecordSource(TableOfTab(k));
        }
        cellEditor->setMaxLength(kMaxTyped);
        deleteButton->setEnabled(false);
        confirmButton->setEnabled(false);
    } catch (const std::exception&) {
        failed = true;
    }
    // The sources open at the end of loading and fill their grids. A table that cannot be opened
    // leaves its grid with the header row only.
    if (!failed) {
        for (int k = 1; k <= Tabs; ++k) {
            grids[k]->SetDataSource(sources[k]);
            try {
                sources[k]->Refresh();
            } catch (const std::exception&) {
                failed = true;
                showHeaderOnly(k);
            }
        }
    }
    if (failed)
        MsgBox(QStringLiteral("系统维护初始化错误！"), MsgIcon::Critical,
               currentTable + QStringLiteral("维护"), this);
}

void CodeTableWindow::showEvent(QShowEvent* event) {
    if (!parentWidget()) {
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void CodeTableWindow::selectTab(int k) {
    if (k < 1 || k > Tabs) k = 1;
    if (tableTabs->currentIndex() == k - 1)
        showSelectedTab();
    else
        tableTabs->setCurrentIndex(k - 1);  // runs the tab change
}

bool CodeTableWindow::editorOpen() const { return cellEditor && cellEditor->isVisible(); }

void CodeTableWindow::showError(const QString& text) {
    MsgBox(text, MsgIcon::Critical, currentTable + QStringLiteral("维护"), this);
}

void CodeTableWindow::showSelectedTab() {
    if (closing_) return;
    const int idx = tableTabs->currentIndex();
    if (idx < 0) return;
    currentTab = idx + 1;
    currentTable = TableOfTab(currentTab);
    for (int k = 1; k <= Tabs; ++k) grids[k]->setVisible(k == currentTab);
    cellEditor->hide();
    cellEditor->setMaxLength(kMaxTyped);
    explanationText->setPlainText(ExplanationFor(currentTable));
    for (int k = 1; k <= Tabs; ++k) {
        grids[k]->SetColAlignment(0, kCentre);
        grids[k]->SetColAlignment(1, kCentre);
    }
}

// 增 加: appends a numbered row with an empty name, unless some name is still blank.
void CodeTableWindow::addRow() {
    GridControl* g = currentGrid();
    if (g->Rows() >= 2) {
        for (int r = 0; r < g->Rows(); ++r) {
            if (TrimSpaces(g->TextMatrix(r, 1)).isEmpty()) {
                showError(QStringLiteral("已有空单元格！请用鼠标双击空的单元格进行输入或修改！"));
                return;
            }
        }
    }
    g->SetRows(g->Rows() + 1);
    const int r = g->Rows() - 1;
    g->SetTextMatrix(r, 0, Numbers::Format000(r));
    g->SetTextMatrix(r, 1, QString());
    g->SetCellAlignment(kCentre);
    g->SetCellBackColor(kWindowBack);
    cellEditor->hide();
    confirmButton->setEnabled(true);
}

// 删 除: the selected row's name goes, the names below move up one row and the rows from there on
// are numbered on from the row above.
void CodeTableWindow::deleteSelectedRow() {
    GridControl* g = currentGrid();
    if (g->Rows() <= 1) return;
    const int last = g->Rows() - 1;
    const int s = g->RowSel();
    if (s < 1 || s > last) return;  // only a record row can be deleted
    for (int i = s; i < last; ++i) {
        g->SetTextMatrix(i, 0, Numbers::Format000(Numbers::Val(g->TextMatrix(i - 1, 0)) + 1));
        g->SetTextMatrix(i, 1, g->TextMatrix(i + 1, 1));
        g->SetCellAlignment(kCentre);
        g->SetCellBackColor(kSelBack);
        cellEditor->hide();
    }
    g->SetRows(last);
    cellEditor->hide();
    confirmButton->setEnabled(true);
    deleteButton->setEnabled(false);
}

void CodeTableWindow::closeSources() {
    for (int k = 1; k <= Tabs; ++k) {
        if (!sources[k]) continue;
        try {
            if (Recordset* rs = sources[k]->recordset()) rs->Close();
            sources[k]->Close();
        } catch (const std::exception&) {
            // Skipped on purpose: the other sources still close, and a source that fails to close
            // holds nothing the window needs any more.
        }
    }
}

// 取 消: nothing is written; the window closes and is re-created at the next opening.
void CodeTableWindow::cancel() {
    closing_ = true;
    cellEditor->hide();
    closeSources();
    done(QDialog::Rejected);
}

void CodeTableWindow::reject() {}  // Esc does not close the window

void CodeTableWindow::closeEvent(QCloseEvent* event) {
    // The window has no close box; a close request from the system counts as 取 消.
    if (!closing_) {
        closing_ = true;
        cellEditor->hide();
        closeSources();
        done(QDialog::Rejected);
    }
    event->accept();
}

// Rewrites the selected tab's table with the given rows (number text, name) as one transaction:
// either every row is stored or the table keeps what it held.
bool CodeTableWindow::rewriteTable(const QList<QStringList>& rows) {
    DataControl* src = sources[currentTab];
    std::shared_ptr<Database> db;
    bool began = false;
    try {
        if (Recordset* bound = src->recordset()) db = bound->database();
        if (!db) db = Database::OpenDatabase(src->DatabaseName());
        db->BeginTrans();
        began = true;
        {
            std::unique_ptr<Recordset> rs = db->OpenRecordset(src->RecordSource());
            if (rs->RecordCount() > 0) {
                rs->MoveFirst();
                while (!rs->Eof()) {
                    rs->Delete();
                    rs->MoveNext();
                }
            }
            for (const QStringList& row : rows) {
                rs->AddNew();
                rs->Fields(0).SetValue(Numbers::NumberText(Numbers::Val(row[0])));
                rs->Fields(1).SetValue(row[1]);
                rs->Update();
            }
            rs->Close();
        }
        db->CommitTrans();
        return true;
    } catch (const std::exception&) {
        if (began && db) {
            try {
                if (db->InTransaction()) db->Rollback();
            } catch (const std::exception&) {
                // Skipped on purpose: the rewrite has already failed and is reported as such; a
                // transaction left open is dropped with the connection.
            }
        }
        return false;
    }
}

// 确 定: checks every name, then rewrites the selected tab's table from its grid.
void CodeTableWindow::saveTable() {
    GridControl* g = currentGrid();
    const int last = g->Rows() - 1;
    QList<QStringList> rows;
    for (int i = 1; i <= last; ++i) {
        const QString name = g->TextMatrix(i, 1);
        if (name.size() > kMaxName) {
            showError(QStringLiteral("第 %1 行名称太长，请更改！").arg(i));
            return;
        }
        if (TrimSpaces(name).isEmpty()) {
            cellEditor->hide();
            showError(QStringLiteral("第 %1 行名称为空或没有回车确认！").arg(i));
            return;
        }
        rows.append({g->TextMatrix(i, 0), name});
    }
    // The grid keeps showing exactly these texts whatever happens to the rows it was filled from.
    for (int r = 0; r <= last; ++r)
        for (int c = 0; c < g->Cols(); ++c) g->SetTextMatrix(r, c, g->TextMatrix(r, c));
    if (!rewriteTable(rows)) {
        showError(QStringLiteral("数据库更新错误！请检查输入的数据是否符合要求！"));
        return;
    }
    g->Refresh();
    confirmButton->setEnabled(false);
}

void CodeTableWindow::gridClicked(int index) {
    if (closing_) return;
    GridControl* g = grids[index];
    if (g->Rows() <= 1) return;
    if (g->Rows() >= 9) g->SetColWidth(1, Fraction(g, kNameColumnScrolled));
    if (g->ColSel() == 0) return;
    openCellEditor();
}

void CodeTableWindow::gridKeyPressed(int, int& keyAscii) {
    if (closing_) return;
    keyAscii = 0;  // the key only opens the editor; it is not typed anywhere
    openCellEditor();
}

void CodeTableWindow::gridFocused(int) {
    if (closing_) return;
    if (editorOpen()) commitEditor();
}

void CodeTableWindow::gridLeftCell(int index) {
    if (closing_) return;
    grids[index]->SetCellBackColor(kWindowBack);
    if (editorOpen()) commitEditor();
}

// Writes the editor's text into the cell it covers and closes it.
void CodeTableWindow::commitEditor() {
    GridControl* g = currentGrid();
    if (editRow_ >= 0 && editRow_ < g->Rows() && editCol_ >= 0 && editCol_ < g->Cols())
        g->SetTextMatrix(editRow_, editCol_, cellEditor->text());
    cellEditor->hide();
}

void CodeTableWindow::openCellEditor() {
    if (closing_) return;
    GridControl* g = currentGrid();
    // Only record rows are edited; the header row of an empty table is not a cell to type in.
    if (g->Row() < 1 || g->Row() >= g->Rows()) return;
    cellEditor->setFont(Vb::Font(g->FontName(), g->FontSize() - 2));
    // The limit holds for typing only: a longer name read from the table opens whole, and typing
    // cannot make it longer than it is.
    const QString text = g->Text();
    cellEditor->setMaxLength(std::max<int>(kMaxTyped, text.size()));
    cellEditor->setText(text);
    editRow_ = g->Row();
    editCol_ = g->Col();
    placeEditor();
    cellEditor->show();
    cellEditor->raise();
    cellEditor->setFocus(Qt::OtherFocusReason);
    // A window that is not active gets no focus events; the editor still behaves as focused.
    if (!isActiveWindow() && !editorHasFocus_) editorFocused();
    deleteButton->setEnabled(true);
    confirmButton->setEnabled(true);
}

void CodeTableWindow::editorFocused() {
    if (closing_) return;
    editorHasFocus_ = true;
    for (int k = 1; k <= Tabs; ++k) {
        grids[k]->SetScrollBars(GridControl::ScrollNone);
        grids[k]->SetColWidth(1, Fraction(grids[k], kNameColumn));
    }
    // Without scroll bars the rows of a scrolled grid move: the editor follows its cell now and
    // once more when the grid's layout has settled.
    placeEditor();
    QTimer::singleShot(0, this, [this] { placeEditor(); });
}

void CodeTableWindow::placeEditor() {
    GridControl* g = currentGrid();
    if (closing_ || g->Row() != editRow_ || g->Col() != editCol_) return;
    const double left = Vb::Twips(g->x()) + g->CellLeft();
    const double top = Vb::Twips(g->y()) + g->CellTop();
    cellEditor->setGeometry(Vb::Px(left), Vb::Px(top), Vb::Px(g->CellWidth()), Vb::Px(g->CellHeight()));
}

void CodeTableWindow::editorLostFocus() {
    if (closing_) return;
    editorHasFocus_ = false;
    for (int k = 1; k <= Tabs; ++k) {
        grids[k]->SetScrollBars(GridControl::ScrollBoth);
        grids[k]->SetColWidth(1, Fraction(grids[k], kNameColumn));
    }
    currentGrid()->setFocus(Qt::OtherFocusReason);
}

// Gives the focus to the selected tab's grid; that commits an open editor.
void CodeTableWindow::focusGrid() {
    currentGrid()->setFocus(Qt::OtherFocusReason);
    // Without an active window Qt delivers no focus events: run the steps they would have run.
    if (!isActiveWindow() && editorHasFocus_) {
        editorLostFocus();
        gridFocused(currentTab);
    }
}

void CodeTableWindow::editorKeyDown(int keyCode) {
    if (closing_) return;
    GridControl* g = currentGrid();
    switch (keyCode) {
        case 27:  // Esc: the typing is dropped
            cellEditor->hide();
            focusGrid();
            break;
        case 13:
            focusGrid();
            break;
        case 40:
            focusGrid();
            if (g->Row() < g->Rows() - 1) g->SetRow(g->Row() + 1);
            break;
        case 38:
            focusGrid();
            if (g->Row() > 1) g->SetRow(g->Row() - 1);
            break;
        default:
            break;
    }
}

void CodeTableWindow::editorKeyPress(int& keyAscii) {
    if (keyAscii == 13) keyAscii = 0;  // no character and no beep
}

bool CodeTableWindow::eventFilter(QObject* watched, QEvent* event) {
    if (closing_) return false;
    if (watched == cellEditor) {
        switch (event->type()) {
            case QEvent::FocusIn: {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) editorFocused();
                break;
            }
            case QEvent::FocusOut: {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                    editorHasFocus_)
                    editorLostFocus();
                break;
            }
            case QEvent::KeyPress: {
                auto* ke = static_cast<QKeyEvent*>(event);
                if (ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) break;
                int code = 0;
                switch (ke->key()) {
                    case Qt::Key_Escape:
                        code = 27;
                        break;
                    case Qt::Key_Return:
                    case Qt::Key_Enter:
                        code = 13;
                        break;
                    case Qt::Key_Down:
                        code = 40;
                        break;
                    case Qt::Key_Up:
                        code = 38;
                        break;
                    default:
                        break;
                }
                if (code == 0) break;
                editorKeyDown(code);
                if (code == 13) {
                    int ascii = 13;
                    editorKeyPress(ascii);
                }
                return true;  // handled here; Esc and Enter must not reach the dialog
            }
            default:
                break;
        }
    }
    return false;
}

bool CodeTableWindow::previewKey(QObject* receiver, QKeyEvent* ke) {
    if (closing_ || !receiver->isWidgetType() || static_cast<QWidget*>(receiver)->window() != this)
        return false;
    const auto mods = ke->modifiers() & ~Qt::KeypadModifier;
    if (ke->key() == Qt::Key_Tab && mods == Qt::ControlModifier) {
        selectTab(currentTab % Tabs + 1);
        return true;
    }
    return false;
}
