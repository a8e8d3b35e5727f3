/*
 * Lists every 科研成果 record in a bound grid, highlights the clicked row, and exports the grid to a
 * spreadsheet. Instance creates the single window and runs Form_Load, which also opens the shared
 * database into ModVurn::SharedDb before binding Data1. MSFlexGrid1_Click keeps HighlightedRow so
 * that each click can restore the previous highlight before it colours the new row. Unload and
 * closeEvent clear instance_ before Form_Unload, so the window unloads once.
 */
#include "frmtable.h"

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
#include <QPushButton>

using Listing::Place;

const QString FrmTable::Caption = QStringLiteral("科研成果信息显示");
QPointer<FrmTable> FrmTable::instance_;

namespace {
// Cell back colours for normal rows and for the one highlighted row; MSFlexGrid1_Click writes the
// first and then the second.
constexpr quint32 kNormalBack = 0x80000018;
constexpr quint32 kHighlightBack = 0x0080C0FF;
}  // namespace

FrmTable* FrmTable::Instance() {
    if (!instance_) {
        instance_ = new FrmTable;
        instance_->Form_Load();
    }
    return instance_;
}

bool FrmTable::IsLoaded() { return !instance_.isNull(); }

void FrmTable::Unload() {
    // Cleared first, as in closeEvent, so a close reached during unloading finds instance_ changed
    // and does nothing.
    if (FrmTable* f = instance_) {
        instance_ = nullptr;
        f->Form_Unload();
        delete f;
    }
}

FrmTable::FrmTable() {
    setObjectName(QStringLiteral("FrmTable"));
    setWindowTitle(Caption);
    Listing::SetFixedWindow(this, 12120, 8205);

    Frame3 = new QGroupBox(this);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Place(Frame3, 120, 60, 11880, 7200);

    Label1 = new QLabel(QStringLiteral("科研成果信息汇总表"), Frame3);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Vb::Font(QStringLiteral("隶书"), 15.75));
    Label1->setAlignment(Qt::AlignCenter);
    Vb::SetColors(Label1, 0x8000000F, 0x000000FF);
    Label1->setAutoFillBackground(false);
    Place(Label1, 3000, 150, 5880, 420);

    MSFlexGrid1 = new MSFlexGrid(Frame3);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    Place(MSFlexGrid1, 157, 630, 11565, 6435);
    ApplyRecordGridDesign(MSFlexGrid1, RecordGridKind::Table);

    Command1 = new QPushButton(QStringLiteral("打  印"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setToolTip(QStringLiteral("将表中全部记录打印输出到Excel中"));
    Command1->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Place(Command1, 3480, 7455, 1455, 495);

    Command2 = new QPushButton(QStringLiteral("返  回"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Place(Command2, 7185, 7455, 1455, 495);

    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    MSFlexGrid1->SetDataSource(Data1);

    connect(MSFlexGrid1, &MSFlexGrid::Click, this, &FrmTable::MSFlexGrid1_Click);
    connect(Command1, &QPushButton::clicked, this, &FrmTable::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmTable::Command2_Click);
}

FrmTable::~FrmTable() = default;

void FrmTable::Form_Load() {
    Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息显示"));
    try {
        // A failure here is swallowed: SharedDb keeps its previous value, and the error reaches
        // the user once, through OpenSource below.
        ModVurn::SharedDb = Database::OpenDatabase(ModVurn::DatabasePath());
    } catch (const EngineError&) {
        // The data source below reports the same failure.
    }
    Data1->SetDatabaseName(ModVurn::DatabasePath());
    Data1->SetRecordSource(QStringLiteral("科研成果"));
    // On failure OpenSource has already shown the error and closed Data1, so the grid stays empty
    // and gets no layout.
    if (!Listing::OpenSource(Data1, this)) return;

    const int n = Listing::RecordCount(Data1);
    if (n == 0) return;  // headers only: no "序号", no widths
    // The layout numbers column 0 from 1 to n, as the bound rows need.
    RecordGridLayout(MSFlexGrid1, n, false);
}

void FrmTable::MSFlexGrid1_Click() {
    MSFlexGrid* g = MSFlexGrid1;
    const int lastCol = g->Cols() - 1;
    const int firstCol = g->FixedCols();
    // RowSel is taken as the clicked row. A click on a fixed row or past the last row, or a grid
    // with no non-fixed columns, changes nothing.
    ClickedRow = g->RowSel();
    if (ClickedRow < g->FixedRows() || ClickedRow >= g->Rows() || lastCol < firstCol) return;
    // A value of 0 before the first click, or a row beyond the grid after the rows changed, falls
    // back to row 1 so that the reset range starts inside the grid.
    if (HighlightedRow == 0 || HighlightedRow >= g->Rows()) HighlightedRow = 1;

    // The old highlight and every row between it and the current row go back to normal.
    const int current = g->Row() >= g->FixedRows() ? g->Row() : ClickedRow;
    g->SetRow(current);
    g->SetCol(firstCol);
    g->SetRowSel(HighlightedRow);
    g->SetColSel(lastCol);
    g->SetCellBackColor(kNormalBack);

    // The clicked row alone carries the highlight.
    g->SetRow(ClickedRow);
    g->SetCol(firstCol);
    g->SetRowSel(ClickedRow);
    g->SetColSel(lastCol);
    g->SetCellBackColor(kHighlightBack);
    // Remembered so that the next click can clear it.
    HighlightedRow = ClickedRow;
}

// No row map is passed here, unlike FrmSort, so the export reads the grid as it is bound.
void FrmTable::Command1_Click() { ExportGridToSpreadsheet(MSFlexGrid1, Data1, this); }

void FrmTable::Command2_Click() {
    Location::Set(ModVurn::AppTitle);
    close();
}

void FrmTable::Form_Unload() {
    Location::Set(ModVurn::AppTitle);
    MSFlexGrid1->SetDataSource(nullptr);
    Data1->Close();
}

void FrmTable::closeEvent(QCloseEvent* e) {
    e->accept();
    // Same once-only unload as in Unload; deleteLater lets the close event finish before the
    // window is deleted.
    if (instance_ == this) {
        instance_ = nullptr;
        Form_Unload();
        deleteLater();
    }
}
