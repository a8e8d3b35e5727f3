#include "sortabletablewindow.h"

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
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>

using Listing::Place;

const QString SortableTableWindow::Caption = QStringLiteral("科研成果信息排序");
const QString SortableTableWindow::UsageText = QStringLiteral(
    "    鼠标点击任意表头名称（即排序的关键字，如成果名称、奖励等级等）的瞬间，表格便立即以升序方式显示，"
    "再次点击此表头名称，则以降序方式显示，如此反复。用鼠标可调整列宽，拉动水平滚动条或垂直滚动条到适当的"
    "位置，可查看整个表的信息。点击“打印”键，将打印最近的排序结果。");
QPointer<SortableTableWindow> SortableTableWindow::instance_;

namespace {
QGroupBox* captionFrame(const QString& title, QWidget* parent) {
    auto* f = new QGroupBox(title, parent);
    f->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    QPalette pal = f->palette();
    pal.setColor(QPalette::WindowText, Vb::Color(0x00FF0000));
    f->setPalette(pal);
    return f;
}
}  // namespace

SortableTableWindow* SortableTableWindow::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new SortableTableWindow(ctx);
        instance_->load();
    }
    return instance_;
}


bool SortableTableWindow::IsLoaded() { return !instance_.isNull(); }

void SortableTableWindow::Unload() {
    if (SortableTableWindow* f = instance_) {
        instance_ = nullptr;
        f->unload();
        delete f;
    }
}

SortableTableWindow::SortableTableWindow(AppContext& ctx) : ctx_(ctx) {
    setObjectName(QStringLiteral("FrmSort"));
    setWindowTitle(Caption);
    Listing::SetFixedWindow(this, 12120, 8700);
    const QFont plainFont = Vb::Font(QStringLiteral("宋体"), 10.5);

    gridFrame = new QGroupBox(this);
    gridFrame->setObjectName(QStringLiteral("Frame3"));
    Place(gridFrame, 120, 60, 11880, 6360);

    titleLabel = new QLabel(QStringLiteral("科研成果信息排序表"), gridFrame);
    titleLabel->setObjectName(QStringLiteral("Label1"));
    titleLabel->setFont(Vb::Font(QStringLiteral("隶书"), 15.75));
    titleLabel->setAlignment(Qt::AlignCenter);
    QPalette lp = titleLabel->palette();
    lp.setColor(QPalette::WindowText, Vb::Color(0x000000FF));
    titleLabel->setPalette(lp);
    Place(titleLabel, 3000, 150, 5880, 420);

    grid = new GridControl(gridFrame);
    grid->setObjectName(QStringLiteral("MSFlexGrid1"));
    Place(grid, 157, 630, 11565, 5595);
    ApplyRecordGridDesign(grid, RecordGridKind::Sort);

    // 预  览: the table in its current order laid out for paper, printed or saved as PDF without an
    // office suite. The command frame has no room for a third button: it stands at the right of the
    // title, over the table it previews.
    previewButton = new QPushButton(QStringLiteral("预  览"), gridFrame);
    previewButton->setObjectName(QStringLiteral("Command3"));
    previewButton->setToolTip(
        QStringLiteral("在本程序中按当前顺序预览表中全部记录，可打印或输出为PDF文件（Ctrl+P）"));
    previewButton->setFont(plainFont);
    Place(previewButton, 10267, 105, 1455, 495);

    usageFrame = captionFrame(QStringLiteral("使用说明"), this);
    usageFrame->setObjectName(QStringLiteral("Frame2"));
    Place(usageFrame, 120, 6510, 8880, 2070);

    usageBox = new QPlainTextEdit(usageFrame);
    usageBox->setObjectName(QStringLiteral("Text2"));
    usageBox->setReadOnly(true);
    usageBox->setFrameShape(QFrame::NoFrame);
    usageBox->setFont(plainFont);
    usageBox->setPalette(QPalette());
    Vb::SetColors(usageBox, 0x8000000F, 0x80000012);
    Place(usageBox, 120, 330, 8640, 1620);

    commandFrame = captionFrame(QStringLiteral("命 令 区"), this);
    commandFrame->setObjectName(QStringLiteral("Frame1"));
    Place(commandFrame, 9120, 6510, 2880, 2070);

    printButton = new QPushButton(QStringLiteral("打  印"), commandFrame);
    printButton->setObjectName(QStringLiteral("Command1"));
    printButton->setToolTip(QStringLiteral("将表中全部记录按序打印输出到Excel中"));
    printButton->setFont(plainFont);
    printButton->setPalette(QPalette());
    Place(printButton, 720, 420, 1455, 495);

    returnButton = new QPushButton(QStringLiteral("返  回"), commandFrame);
    returnButton->setObjectName(QStringLiteral("Command2"));
    returnButton->setFont(plainFont);
    returnButton->setPalette(QPalette());
    Place(returnButton, 720, 1200, 1455, 495);

    source = new DataControl(this);
    source->setObjectName(QStringLiteral("Data1"));
    grid->SetDataSource(source);
    ctx_.addRegisterChangedListener(this, [this] {
        if (!source->DatabaseName().isEmpty()) requery();
    });

    connect(grid, &GridControl::MouseUp, this, &SortableTableWindow::sortBySelectedColumn);
    connect(printButton, &QPushButton::clicked, this, &SortableTableWindow::exportToSpreadsheet);
    connect(returnButton, &QPushButton::clicked, this, &SortableTableWindow::returnToMainWindow);
    connect(previewButton, &QPushButton::clicked, this, &SortableTableWindow::printPreview);
    // The preview is also Ctrl+P and the 打印 button's context menu.
    GridPrint::AddPreviewAction(this, printButton, [this] { printPreview(); });
}

SortableTableWindow::~SortableTableWindow() = default;

void SortableTableWindow::load() {
    Location::Set(ctx_.appTitle() + QStringLiteral("\\信息排序"));
    requery();
}

void SortableTableWindow::requery() {
    source->SetDatabaseName(ctx_.databasePath());
    const QString where = ctx_.queryWhere();
    if (where.isEmpty()) {
        source->SetRecordSource(Catalog::RecordTable);
        Listing::OpenSource(source, this);
        RecordGridLayout(grid, Listing::RecordCount(source), true);
        resetRowRecords();
        return;
    }
    // Only the records that match the query window's condition, read straight away: the work
    // follows the matches, not the table. The column widths still follow the whole table (they are
    // set when it has any record). A condition the engine rejects shows its error and leaves an
    // empty table rather than all records under a false title.
    const QString query = QStringLiteral("SELECT * FROM ") + Catalog::RecordTable + QStringLiteral(" WHERE ") + where;
    source->SetRecordSource(query);
    if (Listing::OpenSource(source, this)) {
        RecordGridLayout(grid, tableRecordCount(), false);
    } else {
        // The table's columns, laid out (widths only when it has records), with no record under them.
        source->SetRecordSource(Catalog::RecordTable);
        if (Listing::OpenSource(source, this))
            RecordGridLayout(grid, std::min(1, Listing::RecordCount(source)), false);
        source->Close();
        source->SetRecordSource(query);
    }
    sortOrder = 2;
    resetRowRecords();
}

// The records of the whole table, counted without reading them (0 when the source is closed).
int SortableTableWindow::tableRecordCount() const {
    Recordset* rs = source->recordset();
    if (!rs) return 0;
    try {
        return int(rs->database()->RecordPosition(Catalog::RecordTable, std::numeric_limits<qint64>::max()));
    } catch (const EngineError&) {
        return 0;
    }
}

void SortableTableWindow::resetRowRecords() {
    const int n = Listing::RecordCount(source);
    rowRecords_.resize(size_t(n) + 1);
    for (int r = 0; r <= n; ++r) rowRecords_[size_t(r)] = r - 1;
}

void SortableTableWindow::followSort() {
    // Column 0 still holds the numbers the rows had before the sort: row r came from row old.
    const int n = int(rowRecords_.size()) - 1;
    if (n < 0 || grid->Rows() != n + 1) {
        rowRecords_.clear();
        return;
    }
    std::vector<int> next(rowRecords_.size(), -1);
    for (int r = 1; r <= n; ++r) {
        bool ok = false;
        const int old = grid->TextMatrix(r, 0).toInt(&ok);
        if (!ok || old < 1 || old > n) {
            rowRecords_.clear();  // the report falls back to reading the grid
            return;
        }
        next[size_t(r)] = rowRecords_[size_t(old)];
    }
    rowRecords_.swap(next);
}

void SortableTableWindow::activated() {
    usageBox->setPlainText(UsageText);
    renumberRows();
}

void SortableTableWindow::renumberRows() {
    const int n = Listing::RecordCount(source);
    grid->SetRows(n + 1);
    NumberRecordRows(grid, n);
}

void SortableTableWindow::sortBySelectedColumn(int, int, int, int) {
    sortOrder = sortOrder == 1 ? 2 : 1;
    grid->SetSort(sortOrder);
    followSort();
    renumberRows();
}

void SortableTableWindow::exportToSpreadsheet() {
    ExportGridToSpreadsheet(ctx_, grid, source, this, rowRecords_.empty() ? nullptr : &rowRecords_);
}

void SortableTableWindow::printPreview() { GridPrint::Preview(ctx_, grid, this); }

void SortableTableWindow::returnToMainWindow() {
    Location::Set(ctx_.appTitle());
    close();
}

void SortableTableWindow::unload() {
    Location::Set(ctx_.appTitle());
    grid->SetDataSource(nullptr);
    source->Close();
}

void SortableTableWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) activated();
}

void SortableTableWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    if (instance_ == this) {
        instance_ = nullptr;
        unload();
        deleteLater();
    }
}
