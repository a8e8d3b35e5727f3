#include "frmcode.h"

#include "numbers.h"
#include "datacontrol.h"
#include "frmvurn.h"
#include "modvurn.h"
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
constexpr Rect kTabs{120, 120, 7560, 390};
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

int Fraction(const FlexGrid* g, double f) { return Vb::RoundHalfEven(g->Width() * f); }
}  // namespace

QPointer<frmCode> frmCode::instance_;

// Sees every key press of the application before its receiver; passes those of this window on.
class frmCode::KeyPreview : public QObject {
  public:
    explicit KeyPreview(frmCode* form) : QObject(form), form_(form) {}
    bool eventFilter(QObject* receiver, QEvent* event) override {
        return event->type() == QEvent::KeyPress &&
               form_->PreviewKey(receiver, static_cast<QKeyEvent*>(event));
    }

  private:
    frmCode* form_;
};

frmCode* frmCode::Instance() {
    if (!instance_) {
        // The window belongs over the main window (or, without one, over the active window).
        QWidget* owner =
            Frmvurn::IsLoaded() ? static_cast<QWidget*>(Frmvurn::Instance()) : QApplication::activeWindow();
        instance_ = new frmCode(owner);
        instance_->Form_Load();
    }
    return instance_;
}

bool frmCode::IsLoaded() { return !instance_.isNull(); }

void frmCode::Unload() {
    if (instance_) {
        frmCode* f = instance_;
        instance_ = nullptr;
        delete f;
    }
}

QString frmCode::TableOfTab(int k) {
    static const QStringList names = {QStringLiteral("项目分类"), QStringLiteral("成果分类"),
                                      QStringLiteral("奖励等级"), QStringLiteral("奖励部门"),
                                      QStringLiteral("鉴定单位")};
    return k >= 1 && k <= 5 ? names[k - 1] : QString();
}

QString frmCode::ToolTipOfTab(int k) {
    const int limit = k == 2 ? 15 : 10;
    return TableOfTab(k) + QStringLiteral("限于%1个汉字或其它字符。").arg(limit);
}

QString frmCode::ExplanationFor(const QString& t) {
    return QStringLiteral("    “编号”由系统自动生成；“") + t +
           QStringLiteral("”不能为空，即鼠标点击“增加”键后，再点击增加的单元格（最后一行）") +
           QStringLiteral("进行输入或修改，输入或修改完后回车确认；要删除某一“") + t +
           QStringLiteral("”，鼠标需选择这一“") + t +
           QStringLiteral(
               "”，然后点击“删除”键即可；鼠标点击“取消”键后，将取消所有操作并返回到上级程序；"
               "鼠标点击“确定”键后，将确认所有操作，并更新数据库。");
}

frmCode::frmCode(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("frmCode"));
    setWindowTitle(QString(40, u' ') + QStringLiteral("编   码   维   护"));
    setModal(true);
    BuildControls();
}

frmCode::~frmCode() {
    closing_ = true;
    if (keyPreview_) qApp->removeEventFilter(keyPreview_);
    if (Text1) Text1->removeEventFilter(this);
    for (int k = 1; k <= 5; ++k) {
        if (MSFlexGrid[k]) disconnect(MSFlexGrid[k], nullptr, this, nullptr);
    }
    if (tbsOptions) disconnect(tbsOptions, nullptr, this, nullptr);
    CloseSources();
    if (instance_ == this) instance_ = nullptr;
}

void frmCode::BuildControls() {
    setFixedSize(Vb::Px(kForm.w), Vb::Px(kForm.h));

    tbsOptions = new QTabBar(this);
    tbsOptions->setObjectName(QStringLiteral("tbsOptions"));
    tbsOptions->setExpanding(false);
    tbsOptions->setDrawBase(true);
    // A click on a tab takes the focus, so an open editor commits before the tab changes.
    tbsOptions->setFocusPolicy(Qt::StrongFocus);
    for (int k = 1; k <= 5; ++k) {
        tbsOptions->addTab(TableOfTab(k));
        tbsOptions->setTabData(k - 1, QStringLiteral("Group%1").arg(k));
    }
    Place(tbsOptions, kTabs);

    for (int k = 1; k <= 5; ++k) {
        auto* g = new FlexGrid(this);
        g->setObjectName(QStringLiteral("MSFlexGrid(%1)").arg(k));
        MSFlexGrid[k] = g;
        Place(g, kGrid);
        SetupGrid(k);

        auto* d = new DataControl(this);
        d->setObjectName(QStringLiteral("DataI(%1)").arg(k));
        DataI[k] = d;

        connect(g, &FlexGrid::Click, this, [this, k] { MSFlexGrid_Click(k); });
        connect(g, &FlexGrid::KeyPress, this, [this, k](int& key) { MSFlexGrid_KeyPress(k, key); });
        connect(g, &FlexGrid::GotFocus, this, [this, k] { MSFlexGrid_GotFocus(k); });
        connect(g, &FlexGrid::LeaveCell, this, [this, k] { MSFlexGrid_LeaveCell(k); });
        g->setVisible(k == 1);
    }

    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setFrame(false);
    Text1->setAlignment(Qt::AlignCenter);
    Text1->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Vb::SetColors(Text1, kSelBack, kEditorText);
    Text1->hide();
    Text1->installEventFilter(this);

    Frame1 = new QGroupBox(QStringLiteral("说明"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Place(Frame1, kFrame);
    Text2 = new QPlainTextEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setFrameShape(QFrame::NoFrame);
    Text2->setFocusPolicy(Qt::NoFocus);
    Text2->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Vb::SetColors(Text2, kFormBack, 0x80000008);
    Place(Text2, kText2);

    auto makeButton = [this](const char* name, const QString& caption, const QString& tip, int left) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(tip);
        b->setAutoDefault(false);
        b->setDefault(false);
        Place(b, {left, kButtonTop, kButtonWidth, kButtonHeight});
        return b;
    };
    Command1 = makeButton("Command1", QStringLiteral("增 加"), QStringLiteral("增加编码"), 480);
    Command2 = makeButton("Command2", QStringLiteral("删 除"), QStringLiteral("删除编码"), 2280);
    Command4 = makeButton("Command4", QStringLiteral("确 定"), QStringLiteral("确认编码"), 4080);
    Command3 = makeButton("Command3", QStringLiteral("取 消"), QString(), 5880);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command4, &QPushButton::clicked, this, [this] { Command4_Click(); });

    connect(tbsOptions, &QTabBar::currentChanged, this, [this](int) { tbsOptions_Click(); });
    // The window sees key presses before its controls (Ctrl+Tab changes the table).
    keyPreview_ = new KeyPreview(this);
    qApp->installEventFilter(keyPreview_);
}

// Design settings of a code table grid.
void frmCode::SetupGrid(int k) {
    FlexGrid* g = MSFlexGrid[k];
    g->setFont(Vb::Font(QStringLiteral("宋体"), 12));
    g->SetFixedRows(1);
    g->SetFixedCols(0);
    g->SetSelectionMode(FlexGrid::SelFree);
    g->SetFillStyle(FlexGrid::FillSingle);
    g->SetScrollBars(FlexGrid::ScrollBoth);
    g->SetForeColor(kCellText);
    g->SetBackColor(kWindowBack);
    g->SetBackColorFixed(kHeaderBack);
    g->SetForeColorFixed(kHeaderText);
    g->SetBackColorSel(kSelBack);
    g->SetForeColorSel(kSelText);
    g->SetBackColorBkg(kEmptyArea);
    ShowHeaderOnly(k);
}

// A grid without a table shows the header row only, so its tab stays usable.
void frmCode::ShowHeaderOnly(int k) {
    FlexGrid* g = MSFlexGrid[k];
    g->SetCols(2);
    g->SetRows(1);
    g->SetTextMatrix(0, 0, QStringLiteral("编号"));
    g->SetTextMatrix(0, 1, TableOfTab(k));
}

void frmCode::Form_Load() {
    bool failed = false;
    try {
        // A locked file fails the loading at once, before five sources wait on it one after another.
        if (const auto error = ModVurn::CheckDatabase(); ModVurn::IsLockedError(error)) throw *error;
        TableIndex = 1;
        for (int k = 2; k <= 5; ++k) MSFlexGrid[k]->setGeometry(MSFlexGrid[1]->geometry());
        for (int k = 1; k <= 5; ++k) {
            FlexGrid* g = MSFlexGrid[k];
            g->setToolTip(ToolTipOfTab(k));
            g->SetColWidth(0, Fraction(g, kNumberColumn));
            g->SetColWidth(1, Fraction(g, kNameColumn));
        }
        for (int k = 1; k <= 5; ++k) {
            DataI[k]->SetDatabaseName(ModVurn::DatabasePath());
            DataI[k]->SetRecordSource(TableOfTab(k));
        }
        Text1->setMaxLength(kMaxTyped);
        Command2->setEnabled(false);
        Command4->setEnabled(false);
    } catch (const std::exception&) {
        failed = true;
    }
    // The sources open at the end of loading and fill their grids. A table that cannot be opened
    // leaves its grid with the header row only.
    if (!failed) {
        for (int k = 1; k <= 5; ++k) {
            MSFlexGrid[k]->SetDataSource(DataI[k]);
            try {
                DataI[k]->Refresh();
            } catch (const std::exception&) {
                failed = true;
                ShowHeaderOnly(k);
            }
        }
    }
    if (failed)
        MsgBox(QStringLiteral("系统维护初始化错误！"), MsgIcon::Critical, TableName + QStringLiteral("维护"),
               this);
}

void frmCode::showEvent(QShowEvent* event) {
    if (!parentWidget()) {
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void frmCode::SelectTab(int k) {
    if (k < 1 || k > 5) k = 1;
    if (tbsOptions->currentIndex() == k - 1)
        tbsOptions_Click();
    else
        tbsOptions->setCurrentIndex(k - 1);  // runs the tab change
}

bool frmCode::EditorOpen() const { return Text1 && Text1->isVisible(); }

void frmCode::ShowMessage(const QString& text) {
    MsgBox(text, MsgIcon::Critical, TableName + QStringLiteral("维护"), this);
}

void frmCode::tbsOptions_Click() {
    if (closing_) return;
    const int idx = tbsOptions->currentIndex();
    if (idx < 0) return;
    TableIndex = idx + 1;
    TableName = TableOfTab(TableIndex);
    for (int k = 1; k <= 5; ++k) MSFlexGrid[k]->setVisible(k == TableIndex);
    Text1->hide();
    Text1->setMaxLength(kMaxTyped);
    Text2->setPlainText(ExplanationFor(TableName));
    for (int k = 1; k <= 5; ++k) {
        MSFlexGrid[k]->SetColAlignment(0, kCentre);
        MSFlexGrid[k]->SetColAlignment(1, kCentre);
    }
}

// 增 加: appends a numbered row with an empty name, unless some name is still blank.
void frmCode::Command1_Click() {
    FlexGrid* g = CurrentGrid();
    if (g->Rows() >= 2) {
        for (int r = 0; r < g->Rows(); ++r) {
            if (TrimSpaces(g->TextMatrix(r, 1)).isEmpty()) {
                ShowMessage(QStringLiteral("已有空单元格！请用鼠标双击空的单元格进行输入或修改！"));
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
    Text1->hide();
    Command4->setEnabled(true);
}

// 删 除: the selected row's name goes, the names below move up one row and the rows from there on
// are numbered on from the row above.
void frmCode::Command2_Click() {
    FlexGrid* g = CurrentGrid();
    if (g->Rows() <= 1) return;
    const int last = g->Rows() - 1;
    const int s = g->RowSel();
    if (s < 1 || s > last) return;  // only a record row can be deleted
    for (int i = s; i < last; ++i) {
        g->SetTextMatrix(i, 0, Numbers::Format000(Numbers::Val(g->TextMatrix(i - 1, 0)) + 1));
        g->SetTextMatrix(i, 1, g->TextMatrix(i + 1, 1));
        g->SetCellAlignment(kCentre);
        g->SetCellBackColor(kSelBack);
        Text1->hide();
    }
    g->SetRows(last);
    Text1->hide();
    Command4->setEnabled(true);
    Command2->setEnabled(false);
}

void frmCode::CloseSources() {
    for (int k = 1; k <= 5; ++k) {
        if (!DataI[k]) continue;
        try {
            if (Recordset* rs = DataI[k]->recordset()) rs->Close();
            DataI[k]->Close();
        } catch (const std::exception&) {
        }
    }
}

// 取 消: nothing is written; the window closes and is re-created at the next opening.
void frmCode::Command3_Click() {
    closing_ = true;
    Text1->hide();
    CloseSources();
    done(QDialog::Rejected);
}

void frmCode::reject() {}  // Esc does not close the window

void frmCode::closeEvent(QCloseEvent* event) {
    // The window has no close box; a close request from the system counts as 取 消.
    if (!closing_) {
        closing_ = true;
        Text1->hide();
        CloseSources();
        done(QDialog::Rejected);
    }
    event->accept();
}

// Rewrites the selected tab's table with the given rows (number text, name) as one transaction:
// either every row is stored or the table keeps what it held.
bool frmCode::RewriteTable(const QList<QStringList>& rows) {
    DataControl* src = DataI[TableIndex];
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
            }
        }
        return false;
    }
}

// 确 定: checks every name, then rewrites the selected tab's table from its grid.
void frmCode::Command4_Click() {
    FlexGrid* g = CurrentGrid();
    const int last = g->Rows() - 1;
    QList<QStringList> rows;
    for (int i = 1; i <= last; ++i) {
        const QString name = g->TextMatrix(i, 1);
        if (name.size() > kMaxName) {
            ShowMessage(QStringLiteral("第 %1 行名称太长，请更改！").arg(i));
            return;
        }
        if (TrimSpaces(name).isEmpty()) {
            Text1->hide();
            ShowMessage(QStringLiteral("第 %1 行名称为空或没有回车确认！").arg(i));
            return;
        }
        rows.append({g->TextMatrix(i, 0), name});
    }
    // The grid keeps showing exactly these texts whatever happens to the rows it was filled from.
    for (int r = 0; r <= last; ++r)
        for (int c = 0; c < g->Cols(); ++c) g->SetTextMatrix(r, c, g->TextMatrix(r, c));
    if (!RewriteTable(rows)) {
        ShowMessage(QStringLiteral("数据库更新错误！请检查输入的数据是否符合要求！"));
        return;
    }
    g->Refresh();
    Command4->setEnabled(false);
}

void frmCode::MSFlexGrid_Click(int index) {
    if (closing_) return;
    FlexGrid* g = MSFlexGrid[index];
    if (g->Rows() <= 1) return;
    if (g->Rows() >= 9) g->SetColWidth(1, Fraction(g, kNameColumnScrolled));
    if (g->ColSel() == 0) return;
    OpenCellEditor();
}

void frmCode::MSFlexGrid_KeyPress(int, int& keyAscii) {
    if (closing_) return;
    keyAscii = 0;  // the key only opens the editor; it is not typed anywhere
    OpenCellEditor();
}

void frmCode::MSFlexGrid_GotFocus(int) {
    if (closing_) return;
    if (EditorOpen()) CommitEditor();
}

void frmCode::MSFlexGrid_LeaveCell(int index) {
    if (closing_) return;
    MSFlexGrid[index]->SetCellBackColor(kWindowBack);
    if (EditorOpen()) CommitEditor();
}

// Writes the editor's text into the cell it covers and closes it.
void frmCode::CommitEditor() {
    FlexGrid* g = CurrentGrid();
    if (editRow_ >= 0 && editRow_ < g->Rows() && editCol_ >= 0 && editCol_ < g->Cols())
        g->SetTextMatrix(editRow_, editCol_, Text1->text());
    Text1->hide();
}

void frmCode::OpenCellEditor() {
    if (closing_) return;
    FlexGrid* g = CurrentGrid();
    // Only record rows are edited; the header row of an empty table is not a cell to type in.
    if (g->Row() < 1 || g->Row() >= g->Rows()) return;
    Text1->setFont(Vb::Font(g->FontName(), g->FontSize() - 2));
    Text1->setText(g->Text());
    const double left = Vb::Twips(g->x()) + g->CellLeft();
    const double top = Vb::Twips(g->y()) + g->CellTop();
    Text1->setGeometry(Vb::Px(left), Vb::Px(top), Vb::Px(g->CellWidth()), Vb::Px(g->CellHeight()));
    editRow_ = g->Row();
    editCol_ = g->Col();
    Text1->show();
    Text1->raise();
    Text1->setFocus(Qt::OtherFocusReason);
    // A window that is not active gets no focus events; the editor still behaves as focused.
    if (!isActiveWindow() && !editorHasFocus_) Text1_GotFocus();
    Command2->setEnabled(true);
    Command4->setEnabled(true);
}

void frmCode::Text1_GotFocus() {
    if (closing_) return;
    editorHasFocus_ = true;
    for (int k = 1; k <= 5; ++k) {
        MSFlexGrid[k]->SetScrollBars(FlexGrid::ScrollNone);
        MSFlexGrid[k]->SetColWidth(1, Fraction(MSFlexGrid[k], kNameColumn));
    }
    Text1->resize(Vb::Px(CurrentGrid()->CellWidth()), Text1->height());
}

void frmCode::Text1_LostFocus() {
    if (closing_) return;
    editorHasFocus_ = false;
    for (int k = 1; k <= 5; ++k) {
        MSFlexGrid[k]->SetScrollBars(FlexGrid::ScrollBoth);
        MSFlexGrid[k]->SetColWidth(1, Fraction(MSFlexGrid[k], kNameColumn));
    }
    CurrentGrid()->setFocus(Qt::OtherFocusReason);
}

// Gives the focus to the selected tab's grid; that commits an open editor.
void frmCode::FocusGrid() {
    CurrentGrid()->setFocus(Qt::OtherFocusReason);
    // Without an active window Qt delivers no focus events: run the steps they would have run.
    if (!isActiveWindow() && editorHasFocus_) {
        Text1_LostFocus();
        MSFlexGrid_GotFocus(TableIndex);
    }
}

void frmCode::Text1_KeyDown(int keyCode) {
    if (closing_) return;
    FlexGrid* g = CurrentGrid();
    switch (keyCode) {
        case 27:  // Esc: the typing is dropped
            Text1->hide();
            FocusGrid();
            break;
        case 13:
            FocusGrid();
            break;
        case 40:
            FocusGrid();
            if (g->Row() < g->Rows() - 1) g->SetRow(g->Row() + 1);
            break;
        case 38:
            FocusGrid();
            if (g->Row() > 1) g->SetRow(g->Row() - 1);
            break;
        default:
            break;
    }
}

void frmCode::Text1_KeyPress(int& keyAscii) {
    if (keyAscii == 13) keyAscii = 0;  // no character and no beep
}

bool frmCode::eventFilter(QObject* watched, QEvent* event) {
    if (closing_) return false;
    if (watched == Text1) {
        switch (event->type()) {
            case QEvent::FocusIn: {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) Text1_GotFocus();
                break;
            }
            case QEvent::FocusOut: {
                const auto reason = static_cast<QFocusEvent*>(event)->reason();
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
                    editorHasFocus_)
                    Text1_LostFocus();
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
                Text1_KeyDown(code);
                if (code == 13) {
                    int ascii = 13;
                    Text1_KeyPress(ascii);
                }
                return true;  // handled here; Esc and Enter must not reach the dialog
            }
            default:
                break;
        }
    }
    return false;
}

bool frmCode::PreviewKey(QObject* receiver, QKeyEvent* ke) {
    if (closing_ || !receiver->isWidgetType() || static_cast<QWidget*>(receiver)->window() != this)
        return false;
    const auto mods = ke->modifiers() & ~Qt::KeypadModifier;
    if (ke->key() == Qt::Key_Tab && mods == Qt::ControlModifier) {
        SelectTab(TableIndex % 5 + 1);
        return true;
    }
    return false;
}
