/*
 * Keeps a single window, made and loaded through Instance and torn down either by Unload or by
 * being closed; both clear instance_ before unload() detaches the grid and closes the data source.
 * load() opens the database and calls requery(), which binds the data control to the record table
 * and lays out the grid. A register-change listener runs requery() again once a database name has
 * been set. A click repaints the row highlight, 打  印 exports the grid with a map from rows to
 * records, 预  览 opens the print preview, and 返  回 closes the window.
 */
#include "summarytablewindow.h"

#include "appcontext.h"
#include "catalog.h"
#include "datacontrol.h"
#include "engine.h"
#include "gridprint.h"
#include "listing_common.h"
#include "gridcontrol.h"
#include "openers.h"
#include "platform.h"
#include "recordgrid.h"
#include "spreadsheet.h"
#include "vb.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <vector>

using Listing::Place;

const QString SummaryTableWindow::Caption = QStringLiteral("科研成果信息显示");
// A QPointer turns null by itself when the window is deleted, so Instance then builds and loads a
// fresh one.
QPointer<SummaryTableWindow> SummaryTableWindow::instance_;

namespace {
// Background colours used by highlightClickedRow: the first repaints rows back to normal, the
// second marks the clicked row.
constexpr quint32 kNormalBack = 0x80000018;
constexpr quint32 kHighlightBack = 0x0080C0FF;
}  // namespace

SummaryTableWindow* SummaryTableWindow::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new SummaryTableWindow(ctx);
        instance_->load();
    }
    return instance_;
}

bool SummaryTableWindow::IsLoaded() { return !instance_.isNull(); }

// instance_ is cleared before unload() and delete, so a closeEvent arriving meanwhile sees
// instance_ != this and neither unloads nor deletes the window a second time.
void SummaryTableWindow::Unload() {
    if (SummaryTableWindow* f = instance_) {
        instance_ = nullptr;
        f->unload();
        delete f;
    }
}

SummaryTableWindow::SummaryTableWindow(AppContext& ctx) : ctx_(ctx) {
    setObjectName(QStringLiteral("FrmTable"));
    setWindowTitle(Caption);
    Listing::SetFixedWindow(this, 12120, 8205);

    gridFrame = new QGroupBox(this);
    gridFrame->setObjectName(QStringLiteral("Frame3"));
    Place(gridFrame, 120, 60, 11880, 7200);

    titleLabel = new QLabel(QStringLiteral("科研成果信息汇总表"), gridFrame);
    titleLabel->setObjectName(QStringLiteral("Label1"));
    titleLabel->setFont(Vb::Font(QStringLiteral("隶书"), 15.75));
    titleLabel->setAlignment(Qt::AlignCenter);
    Vb::SetColors(titleLabel, 0x8000000F, 0x000000FF);
    titleLabel->setAutoFillBackground(false);
    Place(titleLabel, 3000, 150, 5880, 420);

    grid = new GridControl(gridFrame);
    grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    Place(grid, 157, 630, 11565, 6435);
    ApplyRecordGridDesign(grid, RecordGridKind::Table);

    printButton = new QPushButton(QStringLiteral("打  印"), this);
    printButton->setObjectName(QStringLiteral("Command1"));
    printButton->setToolTip(QStringLiteral("将表中全部记录打印输出到Excel中"));
    printButton->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Place(printButton, 3480, 7455, 1455, 495);

    // 预  览: the grid laid out for paper, printed or saved as PDF without an office suite.
    previewButton = new QPushButton(QStringLiteral("预  览"), this);
    previewButton->setObjectName(QStringLiteral("Command3"));
    previewButton->setToolTip(QStringLiteral("在本程序中预览表中全部记录，可打印或输出为PDF文件"));
    previewButton->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Place(previewButton, 5332, 7455, 1455, 495);

    returnButton = new QPushButton(QStringLiteral("返  回"), this);
    returnButton->setObjectName(QStringLiteral("Command2"));
    returnButton->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Place(returnButton, 7185, 7455, 1455, 495);

    source = new DataControl(this);
    source->setObjectName(QStringLiteral("Data1"));
    grid->SetDataSource(source);
    // The name check skips registers changed before the first requery() has given the source a
    // database name.
    ctx_.addRegisterChangedListener(this, [this] {
        if (!source->DatabaseName().isEmpty()) requery();
    });

    connect(grid, &GridControl::Click, this, &SummaryTableWindow::highlightClickedRow);
    connect(printButton, &QPushButton::clicked, this, &SummaryTableWindow::exportToSpreadsheet);
    connect(returnButton, &QPushButton::clicked, this, &SummaryTableWindow::returnToMainWindow);
    connect(previewButton, &QPushButton::clicked, this, &SummaryTableWindow::printPreview);
    GridPrint::AddPreviewAction(this, printButton, [this] { printPreview(); });
}

SummaryTableWindow::~SummaryTableWindow() = default;

void SummaryTableWindow::load() {
    Location::Set(ctx_.appTitle() + QStringLiteral("\\信息显示"));
    try {
        ctx_.setDb(Database::OpenDatabase(ctx_.databasePath()));
    } catch (const EngineError&) {
        // Skipped on purpose: the data source below opens the same file and reports the failure.
    }
    requery();
}

void SummaryTableWindow::requery() {
    source->SetDatabaseName(ctx_.databasePath());
    source->SetRecordSource(Catalog::RecordTable);
    // When the source cannot be opened the grid keeps its previous layout.
    if (!Listing::OpenSource(source, this)) return;

    const int n = Listing::RecordCount(source);
    if (n == 0) return;  // headers only: no "序号", no widths
    // The layout numbers column 0 from 1 to n, as the bound rows need.
    RecordGridLayout(grid, n, false);
}

void SummaryTableWindow::highlightClickedRow() {
    GridControl* g = grid;
    const int lastCol = g->Cols() - 1;
    const int firstCol = g->FixedCols();
    clickedRow = g->RowSel();
    // clickedRow is updated even when the click lands on a fixed row, past the last row, or in a
    // grid with no scrollable column; the highlight is then left as it was.
    if (clickedRow < g->FixedRows() || clickedRow >= g->Rows() || lastCol < firstCol) return;
    // 0 (no click yet) or a row beyond a grid that shrank on requery falls back to row 1, so the
    // reset below starts on an existing row.
    if (highlightedRow == 0 || highlightedRow >= g->Rows()) highlightedRow = 1;

    // The old highlight and every row between it and the current row go back to normal.
    const int current = g->Row() >= g->FixedRows() ? g->Row() : clickedRow;
    g->SetRow(current);
    g->SetCol(firstCol);
    g->SetRowSel(highlightedRow);
    g->SetColSel(lastCol);
    g->SetCellBackColor(kNormalBack);

    // The clicked row alone carries the highlight.
    g->SetRow(clickedRow);
    g->SetCol(firstCol);
    g->SetRowSel(clickedRow);
    g->SetColSel(lastCol);
    g->SetCellBackColor(kHighlightBack);
    highlightedRow = clickedRow;
}

void SummaryTableWindow::exportToSpreadsheet() {
    // Row r shows record r - 1, and the window never writes into the bound cells: the report reads
    // the records from the source in batches.
    std::vector<int> rowRecords(size_t(std::max(grid->Rows(), 1)));
    for (size_t r = 0; r < rowRecords.size(); ++r) rowRecords[r] = int(r) - 1;
    ExportGridToSpreadsheet(ctx_, grid, source, this, &rowRecords);
}

void SummaryTableWindow::printPreview() { GridPrint::Preview(ctx_, grid, this); }

void SummaryTableWindow::returnToMainWindow() {
    Location::Set(ctx_.appTitle());
    close();
}

// The grid is detached before the source closes, so it does not keep reading from a closed source.
void SummaryTableWindow::unload() {
    Location::Set(ctx_.appTitle());
    grid->SetDataSource(nullptr);
    source->Close();
}

// Only the live instance unloads itself. It uses deleteLater because it is still inside its own
// event handler. A window already dropped by Unload just accepts the close.
void SummaryTableWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    if (instance_ == this) {
        instance_ = nullptr;
        unload();
        deleteLater();
    }
}
