/*
 * Shows the 科研成果 records, or only those matching ModVurn::QueryWhere, in a grid that sorts on each
 * mouse release, and exports the grid in its current order. Instance creates the one window and
 * runs Form_Load, which opens Data1 and fills rowRecords_. Each sort goes through
 * MSFlexGrid1_MouseUp, which lets FollowSort read the pre-sort numbers in column 0 before
 * RenumberRows overwrites them. Command1_Click passes rowRecords_ to the export while it is still
 * valid, so the report can read records straight from the source in grid order. Unload and
 * closeEvent both clear instance_ before Form_Unload, so the window unloads once.
 */
#include "frmsort.h"

#include "datacontrol.h"
#include "listing_common.h"
#include "modvurn.h"
#include "msflexgrid.h"
#include "openers.h"
#include "platform.h"
#include "recordgrid.h"
#include "spreadsheet.h"
#include "vb.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

using Listing::Place;

const QString FrmSort::Caption = QStringLiteral("科研成果信息排序");
const QString FrmSort::UsageText = QStringLiteral(
    "    鼠标点击任意表头名称（即排序的关键字，如成果名称、奖励等级等）的瞬间，表格便立即以升序方式显示，"
    "再次点击此表头名称，则以降序方式显示，如此反复。用鼠标可调整列宽，拉动水平滚动条或垂直滚动条到适当的"
    "位置，可查看整个表的信息。点击“打印”键，将打印最近的排序结果。");
QPointer<FrmSort> FrmSort::instance_;

namespace {
// Group box with the bold 宋体 caption font and the caption colour, shared by 使用说明 and 命 令 区.
QGroupBox* captionFrame(const QString& title, QWidget* parent) {
    auto* f = new QGroupBox(title, parent);
    f->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    QPalette pal = f->palette();
    pal.setColor(QPalette::WindowText, Vb::Color(0x00FF0000));
    f->setPalette(pal);
    return f;
}
}  // namespace

// Form_Load runs only when the window is created; later calls return the open window unchanged,
// with its current sort.
FrmSort* FrmSort::Instance() {
    if (!instance_) {
        instance_ = new FrmSort;
        instance_->Form_Load();
    }
    return instance_;
}

bool FrmSort::IsLoaded() { return !instance_.isNull(); }

void FrmSort::Unload() {
    // instance_ is cleared before Form_Unload so that a closeEvent arriving meanwhile finds
    // instance_ != this and does not unload a second time.
    if (FrmSort* f = instance_) {
        instance_ = nullptr;
        f->Form_Unload();
        delete f;
    }
}

FrmSort::FrmSort() {
    setObjectName(QStringLiteral("FrmSort"));
    setWindowTitle(Caption);
    // All sizes and positions in this constructor are twips, converted to pixels by Listing::Place
    // and SetFixedWindow.
    Listing::SetFixedWindow(this, 12120, 8700);
    const QFont plainFont = Vb::Font(QStringLiteral("宋体"), 10.5);

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Place(Frame3, 120, 60, 11880, 6360);

    Label1 = new QLabel(QStringLiteral("科研成果信息排序表"), Frame3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Vb::Font(QStringLiteral("隶书"), 15.75));
    Label1->setAlignment(Qt::AlignCenter);
    QPalette lp = Label1->palette();
    lp.setColor(QPalette::WindowText, Vb::Color(0x000000FF));
    Label1->setPalette(lp);
    Place(Label1, 3000, 150, 5880, 420);

    MSFlexGrid1 = new MSFlexGrid(Frame3);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    Place(MSFlexGrid1, 157, 630, 11565, 5595);
    ApplyRecordGridDesign(MSFlexGrid1, RecordGridKind::Sort);

    Frame2 = captionFrame(QStringLiteral("使用说明"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Place(Frame2, 120, 6510, 8880, 2070);

    Text2 = new QPlainTextEdit(Frame2);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setFrameShape(QFrame::NoFrame);
    Text2->setFont(plainFont);
    Text2->setPalette(QPalette());
    Vb::SetColors(Text2, 0x8000000F, 0x80000012);
    Place(Text2, 120, 330, 8640, 1620);

    Frame1 = captionFrame(QStringLiteral("命 令 区"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Place(Frame1, 9120, 6510, 2880, 2070);

    Command1 = new QPushButton(QStringLiteral("打  印"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("将表中全部记录按序打印输出到Excel中"));
    Command1->setFont(plainFont);
    Command1->setPalette(QPalette());
    Place(Command1, 720, 420, 1455, 495);

    Command2 = new QPushButton(QStringLiteral("返  回"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setFont(plainFont);
    Command2->setPalette(QPalette());
    Place(Command2, 720, 1200, 1455, 495);

    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    MSFlexGrid1->SetDataSource(Data1);

    // MouseUp rather than Click drives sorting, so any button release over the grid toggles the
    // direction.
    connect(MSFlexGrid1, &MSFlexGrid::MouseUp, this, &FrmSort::MSFlexGrid1_MouseUp);
    connect(Command1, &QPushButton::clicked, this, &FrmSort::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmSort::Command2_Click);
}

FrmSort::~FrmSort() = default;

void FrmSort::Form_Load() {
    Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息排序"));
    Data1->SetDatabaseName(ModVurn::DatabasePath());
    Data1->SetRecordSource(QStringLiteral("科研成果"));
    Listing::OpenSource(Data1, this);
    // The layout uses the whole table's count; when a condition follows, RenumberRows on
    // activation resizes the grid to the filtered count.
    RecordGridLayout(MSFlexGrid1, Listing::RecordCount(Data1), true);

    // Without a condition SortOrder stays 0; either way the first mouse release sets it to 1,
    // ascending.
    if (ModVurn::QueryWhere.isEmpty()) {
        ResetRowRecords();
        return;
    }
    // Only the records that match the query window's condition. A condition the engine rejects
    // shows its error and leaves an empty table rather than all records under a false title.
    Data1->SetRecordSource(QStringLiteral("SELECT * FROM 科研成果 WHERE ") + ModVurn::QueryWhere);
    Listing::OpenSource(Data1, this);
    SortOrder = 2;
    ResetRowRecords();
}

// Element 0 is -1 for the header row, and row r maps to record r - 1: for 3 records the vector is
// {-1, 0, 1, 2}.
void FrmSort::ResetRowRecords() {
    const int n = Listing::RecordCount(Data1);
    rowRecords_.resize(size_t(n) + 1);
    for (int r = 0; r <= n; ++r) rowRecords_[size_t(r)] = r - 1;
}

void FrmSort::FollowSort() {
    // Column 0 still holds the numbers the rows had before the sort: row r came from row old.
    const int n = int(rowRecords_.size()) - 1;
    // An already empty map (n = -1) stays empty, and a grid whose row count no longer matches the
    // map cannot be followed.
    if (n < 0 || MSFlexGrid1->Rows() != n + 1) {
        rowRecords_.clear();
        return;
    }
    // Built apart so that each lookup reads the map as it was before this sort; element 0 keeps
    // -1. Example: map {-1, 0, 1, 2} with column 0 reading 3, 1, 2 after the sort gives {-1, 2, 0,
    // 1}.
    std::vector<int> next(rowRecords_.size(), -1);
    for (int r = 1; r <= n; ++r) {
        bool ok = false;
        const int old = MSFlexGrid1->TextMatrix(r, 0).toInt(&ok);
        if (!ok || old < 1 || old > n) {
            rowRecords_.clear();  // the report falls back to reading the grid
            return;
        }
        next[size_t(r)] = rowRecords_[size_t(old)];
    }
    rowRecords_.swap(next);
}

void FrmSort::Form_Activate() {
    Text2->setPlainText(UsageText);
    RenumberRows();
}

void FrmSort::RenumberRows() {
    const int n = Listing::RecordCount(Data1);
    MSFlexGrid1->SetRows(n + 1);
    NumberRecordRows(MSFlexGrid1, n);
}

void FrmSort::MSFlexGrid1_MouseUp(int, int, int, int) {
    // 0 or 2 becomes 1 and 1 becomes 2, so releases alternate ascending and descending.
    SortOrder = SortOrder == 1 ? 2 : 1;
    MSFlexGrid1->SetSort(SortOrder);
    // FollowSort must run before RenumberRows, because renumbering replaces column 0's pre-sort
    // numbers with 1..n and would leave nothing to follow.
    FollowSort();
    RenumberRows();
}

void FrmSort::Command1_Click() {
    // An empty map means the order could not be followed; nullptr then makes the export read the
    // grid's text.
    ExportGridToSpreadsheet(MSFlexGrid1, Data1, this, rowRecords_.empty() ? nullptr : &rowRecords_);
}

void FrmSort::Command2_Click() {
    Location::Set(ModVurn::AppTitle);
    close();
}

void FrmSort::Form_Unload() {
    Location::Set(ModVurn::AppTitle);
    MSFlexGrid1->SetDataSource(nullptr);
    Data1->Close();
}

void FrmSort::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // This runs on every activation, not only the first, so the usage text and the numbering are
    // restored whenever the window comes to the front.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) Form_Activate();
}

void FrmSort::closeEvent(QCloseEvent* e) {
    e->accept();
    // Only the registered window unloads; after Unload or an earlier close, instance_ no longer
    // points here and the event only accepts. deleteLater waits until this event has returned
    // before deleting.
    if (instance_ == this) {
        instance_ = nullptr;
        Form_Unload();
        deleteLater();
    }
}
