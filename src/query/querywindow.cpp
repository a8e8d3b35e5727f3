#include "querywindow.h"

#include "appcontext.h"
#include "catalog.h"
#include "codelists.h"
#include "conditioneditor.h"
#include "convert.h"
#include "datacontrol.h"
#include "document.h"
#include "gridprint.h"
#include "engine.h"
#include "recordeditor.h"  // PlaceholderPicture, DecodePicture
#include "sortabletablewindow.h"
#include "gridcontrol.h"
#include "openers.h"
#include "platform.h"
#include "recordgrid.h"
#include "recordpanel.h"
#include "spreadsheet.h"
#include "useraction.h"
#include "vb.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QToolButton>

QueryWindow* QueryWindow::instance_ = nullptr;
const QString QueryWindow::Caption = QStringLiteral("科研成果信息查询");

namespace {

constexpr int kWidth = 12600, kHeight = 8460;
const QString kSelect = QStringLiteral("SELECT * FROM 科研成果 WHERE ");

void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Vb::Px(left), Vb::Px(top), Vb::Px(width), Vb::Px(height));
}

}  // namespace

QueryWindow* QueryWindow::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new QueryWindow(ctx);
        instance_->load();
    }
    return instance_;
}

bool QueryWindow::IsLoaded() { return instance_ != nullptr; }

void QueryWindow::Unload() {
    if (!instance_) return;
    QueryWindow* f = instance_;
    instance_ = nullptr;
    delete f;
}

void QueryWindow::Open(AppContext& ctx) {
    QueryWindow* f = Instance(ctx);
    f->show();
    f->raise();
    f->activateWindow();
}

QueryWindow::QueryWindow(AppContext& ctx) : QWidget(nullptr), ctx_(ctx) {
    setObjectName(QStringLiteral("FrmQuery"));
    setWindowTitle(Caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(Vb::Px(kWidth), Vb::Px(kHeight));
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    buildControls();
    ctx_.addRegisterChangedListener(this, [this] {
        if (!data_->DatabaseName().isEmpty()) requery();
    });
}

QueryWindow::~QueryWindow() {
    if (instance_ == this) instance_ = nullptr;
}

void QueryWindow::buildControls() {
    const QFont font = Vb::Font(QStringLiteral("宋体"), 10.5);

    recordFrame_ = new QGroupBox(QStringLiteral("成果信息"), this);
    recordFrame_->setObjectName(QStringLiteral("Frame1"));
    recordFrame_->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    recordFrame_->setStyleSheet(QStringLiteral("QGroupBox { color: #FF0000; }"));
    Place(recordFrame_, 120, 60, 12360, 3300);

    // The record's controls: a read-only panel in the query layout; columns added to the catalog
    // after the design get rows between the record frame and the grid, which move down for them.
    const int addedTop = Vb::Px(3480);
    panel_ = new RecordPanel({recordFrame_, nullptr, nullptr, this, addedTop, RecordPanel::Layout::Query}, true,
                             this);
    for (int i = 0; i < 7; ++i) textBoxes_[i] = panel_->textBox(i);
    peopleBox_ = panel_->peopleBox();
    for (int i = 0; i < 5; ++i) codeLists_[i] = panel_->codeList(i);
    summaryBox_ = panel_->summaryEdit();
    photo_ = panel_->photoFrame();
    const int addedHeight = panel_->addedHeight();
    if (addedHeight > 0) setFixedSize(width(), height() + addedHeight);

    placeholder_ = new QLabel(recordFrame_);
    placeholder_->setObjectName(QStringLiteral("Image2"));
    placeholder_->setToolTip(QStringLiteral("科研成果照片，图像大小不限，建议图像像素95×110。"));
    placeholder_->setPixmap(Photo::PlaceholderPicture());
    placeholder_->setVisible(false);
    Place(placeholder_, 150, 330, 1425, 1650);

    counter_ = new QLineEdit(QStringLiteral("0 / 0"), recordFrame_);
    counter_->setObjectName(QStringLiteral("Text2"));
    counter_->setReadOnly(true);
    counter_->setAlignment(Qt::AlignCenter);
    counter_->setToolTip(QStringLiteral("当前记录号/总记录数"));
    counter_->setFont(font);
    Vb::SetColors(counter_, 0x00FFFFC0, 0x000000FF);
    Place(counter_, 150, 2100, 1425, 330);

    gridFrame_ = new QGroupBox(this);
    gridFrame_->setObjectName(QStringLiteral("Frame2"));
    Place(gridFrame_, 120, 3480, 12360, 4200);
    gridFrame_->move(gridFrame_->x(), gridFrame_->y() + addedHeight);
    grid_ = new GridControl(gridFrame_);
    grid_->setObjectName(QStringLiteral("MSFlexGrid1"));
    Place(grid_, 90, 330, 12180, 3780);
    ApplyRecordGridDesign(grid_, RecordGridKind::Query);
    connect(grid_, &GridControl::Click, this, &QueryWindow::gridClicked);

    statusLabel_ = new QLabel(gridFrame_);
    statusLabel_->setObjectName(QStringLiteral("Label1"));
    statusLabel_->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    Vb::SetColors(statusLabel_, 0x8000000F, 0x00FF0000);
    statusLabel_->setToolTip(QStringLiteral("当前记录号/总记录数或满足条件的记录数"));
    statusLabel_->move(Vb::Px(300), Vb::Px(20));

    data_ = new DataControl(this);
    data_->setObjectName(QStringLiteral("Data1"));
    grid_->SetDataSource(data_);

    struct Button {
        QPushButton** member;
        QString name;
        const char* caption;
        const char* tip;
    };
    const Button buttons[10] = {
        {&navigationButtons_[0], QStringLiteral("Command(0)"), "首记录", "定位到首条记录"},
        {&navigationButtons_[1], QStringLiteral("Command(1)"), "尾记录", "定位到尾部记录"},
        {&navigationButtons_[2], QStringLiteral("Command(2)"), "前一条", "记录指针前移一条记录"},
        {&navigationButtons_[3], QStringLiteral("Command(3)"), "后一条", "记录指针后移一条记录"},
        {&queryButton_, QStringLiteral("Command1"), "综合查询", "设置组合查询条件，并显示符合条件的信息"},
        {&clearButton_, QStringLiteral("Command2"), "清除条件", "清除组合查询条件，显示所有记录"},
        {&documentButton_, QStringLiteral("Command3"), "单项输出", "将选定的一条记录打印输出到Word"},
        {&spreadsheetButton_, QStringLiteral("Command4"), "多项输出",
         "将全部记录或符合条件的记录打印输出到Excel"},
        {&sortedButton_, QStringLiteral("Command5"), "排序输出",
         "将全部记录或符合条件的记录有序打印输出到Excel"},
        {&backButton_, QStringLiteral("Command6"), "返  回", nullptr},
    };
    for (int i = 0; i < 10; ++i) {
        QPushButton* b = new QPushButton(QString::fromUtf8(buttons[i].caption), this);
        b->setObjectName(buttons[i].name);
        if (buttons[i].tip) b->setToolTip(QString::fromUtf8(buttons[i].tip));
        b->setFont(font);
        Vb::SetColors(b, 0x00C0C0FF, 0x00000000);
        Place(b, 150 + i * 1230, 7830, 1130, 450);
        b->move(b->x(), b->y() + addedHeight);
        *buttons[i].member = b;
    }
    for (int i = 0; i < 4; ++i)
        connect(navigationButtons_[i], &QPushButton::clicked, this, [this, i] { navigate(i); });
    connect(queryButton_, &QPushButton::clicked, this, &QueryWindow::editConditions);
    connect(clearButton_, &QPushButton::clicked, this, &QueryWindow::clearConditions);
    connect(documentButton_, &QPushButton::clicked, this, &QueryWindow::writeAwardSheet);
    connect(spreadsheetButton_, &QPushButton::clicked, this, &QueryWindow::exportSpreadsheet);
    connect(sortedButton_, &QPushButton::clicked, this, &QueryWindow::openSortedTable);
    connect(backButton_, &QPushButton::clicked, this, &QueryWindow::goBack);
    // The previews: the award sheet of the current record (Ctrl+P, and the context menu of 单项输出)
    // and the table of the records shown (the context menu of 多项输出).
    GridPrint::AddPreviewAction(this, documentButton_, [this] { PreviewRecordDocument(this); });
    auto* tablePreview = new QAction(QStringLiteral("打印预览(&V)…"), this);
    tablePreview->setObjectName(QStringLiteral("tablePreviewAction"));
    connect(tablePreview, &QAction::triggered, this, [this] { GridPrint::Preview(ctx_, grid_, this); });
    spreadsheetButton_->setContextMenuPolicy(Qt::ActionsContextMenu);
    spreadsheetButton_->addAction(tablePreview);

    // The row of buttons is full, so both previews are also on a button of the record frame, under
    // the record number: a click previews the current record's award sheet, its arrow offers both.
    auto* menu = new QMenu(this);
    // The shortcut is the window's (see above); the item only names it.
    QAction* sheetItem = menu->addAction(QStringLiteral("单项预览（获奖情况表）(&D)…\tCtrl+P"));
    connect(sheetItem, &QAction::triggered, this, [this] { PreviewRecordDocument(this); });
    QAction* tableItem = menu->addAction(QStringLiteral("多项预览（信息表）(&M)…"));
    connect(tableItem, &QAction::triggered, tablePreview, &QAction::trigger);
    previewButton_ = new QToolButton(recordFrame_);
    previewButton_->setObjectName(QStringLiteral("PreviewButton"));
    previewButton_->setText(QStringLiteral("预  览"));
    previewButton_->setToolTip(QStringLiteral(
        "在本程序中预览当前记录的获奖情况表（Ctrl+P），可打印或输出为PDF文件；按箭头还可预览表中全部记录"));
    previewButton_->setFont(font);
    previewButton_->setPopupMode(QToolButton::MenuButtonPopup);
    previewButton_->setMenu(menu);
    Vb::SetColors(previewButton_, 0x00C0C0FF, 0x00000000);
    Place(previewButton_, 150, 2580, 1425, 450);
    connect(previewButton_, &QToolButton::clicked, this, [this] { PreviewRecordDocument(this); });
}

void QueryWindow::showError(const QString& text) { MsgBox(text, MsgIcon::Critical, Caption, this); }

void QueryWindow::showFieldError(const EngineError& e) {
    // A stored date the engine cannot convert: tell the user the format dates must have.
    if (e.number() == EngineErr::TypeConversion)
        showError(QStringLiteral(
            "请注意“获奖时间、项目起始时间、项目终止时间、鉴定时间”的日期格式为： YYYY-MM-DD"));
    else
        showError(e.description());
}

Recordset* QueryWindow::records() const { return data_ ? data_->recordset() : nullptr; }

bool QueryWindow::openSource(const QString& source, bool report) {
    data_->SetRecordSource(source);
    try {
        data_->Refresh();
    } catch (const EngineError& e) {
        // Clearing the conditions refills without a word: the grid then stays as it was.
        if (report) ShowEngineError(e, Caption, this);
        return false;
    }
    afterRefill();
    return true;
}

// The grid refilled itself from the new result set: lay it out again. The refill dropped every
// cell colour, so no row is highlighted until the next navigation or grid click.
void QueryWindow::afterRefill() {
    highlightedRow_ = 0;
    numberedRows_ = -1;
    Recordset* rs = records();
    const int n = rs ? rs->RecordCount() : 0;
    RecordGridLayout(grid_, n, true);
    numberedRows_ = n;
}

void QueryWindow::load() {
    // A file locked by another program is reported once, at once: every further open would only
    // wait out the busy timeout again. The window then opens empty.
    const auto checkError = ctx_.checkDatabase();
    const bool locked = AppContext::isLockedError(checkError);
    if (locked) {
        ctx_.closeDb();
        showError(checkError->description());
    } else {
        db_ = checkError ? nullptr : ctx_.db();
        // A file the start-up check could not read is opened once more, so that the user reads why.
        if (!db_) RunAction(Caption, this, [&] { db_ = Database::OpenDatabase(ctx_.databasePath()); });
    }

    data_->SetDatabaseName(ctx_.databasePath());
    // A clause left by an earlier visit applies again: the status label and the sortable table
    // already follow it. Should it fail, the whole table shows and the clause is dropped.
    bool opened = false;
    if (!locked && !ctx_.queryWhere().isEmpty()) {
        opened = openSource(kSelect + ctx_.queryWhere(), true);
        if (!opened) ctx_.setQueryWhere(QString());
    }
    if (!locked && !opened) opened = openSource(Catalog::RecordTable, true);

    Recordset* rs = records();
    const bool empty = !rs || (rs->Bof() && rs->Eof());
    if (empty) queryButton_->setEnabled(false);
    if (rs) {
        RunAction(Caption, this, [&] {
            if (!rs->Eof()) rs->MoveLast();
            if (!rs->Bof()) rs->MoveFirst();
        });
    }
    if (!rs || rs->Bof()) {
        navigationButtons_[First]->setEnabled(false);
        navigationButtons_[Previous]->setEnabled(false);
    }
    if (!rs || rs->Eof()) {
        navigationButtons_[Last]->setEnabled(false);
        navigationButtons_[Next]->setEnabled(false);
    }
    // Without a database (its failure was shown above) there are no code lists to read.
    if (!locked && db_) fillCodeLists();
    if (!opened) RecordGridLayout(grid_, 0, true);
    showCurrentRecord();
}

void QueryWindow::requery() {
    db_ = ctx_.db();
    if (!db_) RunAction(Caption, this, [&] { db_ = Database::OpenDatabase(ctx_.databasePath()); });
    const QString source = data_->RecordSource();
    bool opened = !source.isEmpty() && openSource(source, true);
    if (!opened && source != Catalog::RecordTable) {
        ctx_.setQueryWhere(QString());
        opened = openSource(Catalog::RecordTable, true);
    }
    if (!opened) RecordGridLayout(grid_, 0, true);
    if (Recordset* rs = records(); opened && rs)
        RunAction(Caption, this, [&] {
            if (!rs->Eof()) rs->MoveFirst();
        });
    for (QComboBox* list : codeLists_)
        if (list) list->clear();
    if (db_) fillCodeLists();
    showCurrentRecord();
    updateNavigationButtons();
}

// Every list takes the names of its code table, then the blank that stands for none. A table that
// cannot be read is reported and its list stays empty; the other lists are still filled.
void QueryWindow::fillCodeLists() {
    for (int i = 0; i < 5; ++i) {
        const Catalog::ColumnDef* column = Catalog::CodeListColumn(i);
        if (!column || !column->codeList) continue;
        RunAction(Caption, this, [&] {
            QStringList names = CodeLists::Load(*db_, *column->codeList);
            names.removeAll(QString());  // a code without a name is not offered
            panel_->setCodeList(*column->codeList, names);
        });
    }
}

void QueryWindow::showPlaceholder() {
    panel_->showPlaceholder();
    photoBytes_.clear();
}

bool QueryWindow::showsPlaceholder() const { return panel_->showsPlaceholder(); }

QByteArray QueryWindow::shownPictureBytes() const {
    if (!showsPlaceholder()) return photoBytes_;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    placeholder_->pixmap().save(&buffer, "PNG");
    return png;
}

void QueryWindow::showCurrentRecord() {
    panel_->clear();

    Recordset* rs = records();
    if (!rs || rs->Bof() || rs->Eof()) {
        showPlaceholder();
        // A query that finds nothing says so instead of keeping the last record's numbers.
        if (rs && !ctx_.queryWhere().isEmpty() && rs->RecordCount() == 0) {
            counter_->setText(QStringLiteral("0 / 0"));
            statusLabel_->setText(QStringLiteral("【当前记录号∶0】★【 满足条件的记录数∶0】"));
            statusLabel_->adjustSize();
        }
        return;
    }

    try {
        Field photo = rs->Fields(Catalog::PhotoColumn);
        if (photo.FieldSize() <= 12) {
            showPlaceholder();
        } else {
            const QByteArray bytes = photo.Value().toByteArray();
            const QImage image = Photo::DecodePicture(bytes);
            if (image.isNull()) {
                showPlaceholder();
            } else {
                panel_->showPicture(image);
                photoBytes_ = bytes;
            }
        }
    } catch (const EngineError& e) {
        showPlaceholder();
        showFieldError(e);
    }

    // Every control shows its catalog column; the first value that cannot be read is reported,
    // then each coded value missing from its list.
    std::optional<EngineError> firstError;
    const QStringList notices =
        panel_->show([&](const QString& name) { return rs->Fields(name).Value(); }, firstError);
    if (firstError) showFieldError(*firstError);
    for (const QString& notice : notices) showError(notice);

    const int position = rs->AbsolutePosition() + 1, count = rs->RecordCount();
    counter_->setText(QStringLiteral("%1 / %2").arg(position).arg(count));
    statusLabel_->setText(QStringLiteral("【当前记录号∶%1】★【 %2∶%3】")
                              .arg(position)
                              .arg(ctx_.queryWhere().isEmpty() ? QStringLiteral("总记录数")
                                                               : QStringLiteral("满足条件的记录数"))
                              .arg(count));
    statusLabel_->adjustSize();
    // Column 0 runs 1..n; it only needs writing again after the grid was refilled.
    if (numberedRows_ != count) {
        NumberRecordRows(grid_, count);
        grid_->SetColAlignment(0, 3);
        numberedRows_ = count;
    }
}

void QueryWindow::updateNavigationButtons() {
    Recordset* rs = records();
    const bool bof = !rs || rs->Bof(), eof = !rs || rs->Eof();
    navigationButtons_[0]->setEnabled(!bof);
    navigationButtons_[2]->setEnabled(!bof);
    navigationButtons_[1]->setEnabled(!eof);
    navigationButtons_[3]->setEnabled(!eof);
    queryButton_->setEnabled(rs && rs->RecordCount() > 0);
}

// Gives the normal background back to the rows from `from` to `to` and to the row highlighted
// before, then the highlight to row `to` alone, which also becomes the current and selected row.
void QueryWindow::moveHighlight(int from, int to) {
    GridControl* g = grid_;
    const int last = g->Rows() - 1;
    if (to < 1 || to > last) return;
    const int lastCol = g->Cols() - 1;
    auto paint = [&](int r1, int r2, quint32 color) {
        r1 = std::clamp(r1, 1, last);
        r2 = std::clamp(r2, 1, last);
        g->SetRow(std::min(r1, r2));
        g->SetCol(1);
        g->SetRowSel(std::max(r1, r2));
        g->SetColSel(lastCol);
        g->SetCellBackColor(color);
    };
    if (from >= 1) paint(from, to, NormalColor);
    if (highlightedRow_ >= 1 && highlightedRow_ <= last) paint(highlightedRow_, highlightedRow_, NormalColor);
    paint(to, to, HighlightColor);
    g->SetRow(to);
    g->SetRowSel(to);
    highlightedRow_ = to;
}

void QueryWindow::navigate(int move) {
    Recordset* rs = records();
    if (!rs) return;
    try {
        const int n = rs->RecordCount();
        const int before = rs->AbsolutePosition() + 1;
        switch (move) {
            case First:
                if (rs->Bof()) return;
                rs->MoveFirst();
                break;
            case Last:
                if (rs->Eof()) return;
                rs->MoveLast();
                break;
            case Previous:
                if (rs->Bof() || rs->AbsolutePosition() == 0) return;
                rs->MovePrevious();
                break;
            case Next:
                if (rs->Eof() || rs->AbsolutePosition() + 1 == n) return;
                rs->MoveNext();
                break;
            default:
                return;
        }
        moveHighlight(before, rs->AbsolutePosition() + 1);
    } catch (const EngineError& e) {
        ShowEngineError(e, Caption, this);
        return;
    }
    updateNavigationButtons();
    showCurrentRecord();
}

void QueryWindow::gridClicked() {
    Recordset* rs = records();
    if (!rs) return;
    const int n = rs->RecordCount();
    const int a = rs->AbsolutePosition() + 1;
    const int b = grid_->RowSel();
    if (b < 1 || b > n) return;
    moveHighlight(a, b);
    try {
        // Row r shows the r-th record, so the clicked row's record becomes current.
        if (a != b) rs->SetAbsolutePosition(b - 1);
    } catch (const EngineError&) {
        // Skipped on purpose: a row the result set cannot reach leaves the record shown as it was.
        return;
    }
    showCurrentRecord();
}

void QueryWindow::editConditions() {
    // What 查  询 hands back is the query in force from now on. 取消返回, and a 查  询 that built
    // no clause, change nothing: the query in force stays with the rows it found, so the counts
    // and the sortable table keep agreeing with what the window shows.
    AppContext& ctx = ctx_;  // the window may go away while the editor is open; the context stays
    const std::optional<QString> clause = ConditionEditor::Instance(ctx)->Edit(this);
    if (!clause || clause->isEmpty()) return;
    ctx.setQueryWhere(*clause);
    if (!instance_) return;  // the window went away while the editor was open
    if (!openSource(kSelect + ctx_.queryWhere(), true)) return;
    showCurrentRecord();
}

void QueryWindow::clearConditions() {
    ctx_.setQueryWhere(QString());
    openSource(QStringLiteral("SELECT * FROM 科研成果 WHERE True "), false);
    showCurrentRecord();
}

void QueryWindow::writeAwardSheet() { WriteRecordDocument(this); }

void QueryWindow::exportSpreadsheet() {
    ExportGridToSpreadsheet(ctx_, grid_, data_, this);
    // The report leaves the grid's current cell on its last row: put the selection and the
    // highlight back on the current record's row.
    Recordset* rs = records();
    if (rs && !rs->Bof() && !rs->Eof()) moveHighlight(rs->AbsolutePosition() + 1, rs->AbsolutePosition() + 1);
}

void QueryWindow::openSortedTable() {
    SortableTableWindow* f = SortableTableWindow::Instance(ctx_);
    f->show();
    f->raise();
    f->activateWindow();
}

void QueryWindow::goBack() {
    data_->Close();
    close();
}

void QueryWindow::closeEvent(QCloseEvent* e) {
    Location::Set(ctx_.appTitle());
    QWidget::closeEvent(e);
    if (e->isAccepted() && instance_ == this) instance_ = nullptr;
}

void QueryWindow::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Location::Set(ctx_.appTitle() + QStringLiteral("\\信息查询"));
    QWidget::changeEvent(e);
}

void QueryWindow::showEvent(QShowEvent* e) {
    Location::Set(ctx_.appTitle() + QStringLiteral("\\信息查询"));
    QWidget::showEvent(e);
}
