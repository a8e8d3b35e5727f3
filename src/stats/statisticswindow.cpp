/*
 * Runs a single statistics window. The constructor lays out the condition controls, the table, the
 * chart view and six buttons, and connects every control change to refresh or drawChart; loading_
 * stops changes the code makes itself from triggering either. refresh turns the controls into a
 * Request and checks it, then computes a Table on db_, which is opened on first use and kept
 * afterwards. It stores the Table in table_ and the request that produced it in shown_. fillTable,
 * drawChart, the exports and the preview all render from table_ and shown_ together with the
 * current measure and chart kind.
 */
#include "statisticswindow.h"

#include "gridprint.h"
#include "printout.h"

#include "appcontext.h"
#include "engine.h"
#include "openers.h"
#include "platform.h"
#include "useraction.h"
#include "vb.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>

using Statistics::Item;
using Statistics::Measure;
using Stats::ChartKind;

const QString StatisticsWindow::Caption = QStringLiteral("科研成果信息统计");
QPointer<StatisticsWindow> StatisticsWindow::instance_;

namespace {
// The record grids' colours (&H00BBGGRR): pale yellow cells with green text, pale blue headings
// with red text, silver lines.
constexpr quint32 kCellBack = 0x80000018;
constexpr quint32 kCellFore = 0x00008000;
constexpr quint32 kFixedBack = 0x00FFC0C0;
constexpr quint32 kFixedFore = 0x000000FF;
constexpr quint32 kGridLines = 0x00C0C0C0;

// Shown by handOut and printPreview when the last computation found no records.
const QString NothingToHandOut = QStringLiteral("没有可输出的统计结果！");

// Every position and size in this file is in Vb units and is converted to pixels here.
void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Vb::Px(left), Vb::Px(top), Vb::Px(width), Vb::Px(height));
}

// Labels are right-aligned so their text ends next to the control on their right. The shared
// height of 330 keeps labels, combos and spins on one line.
QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int left, int top, int width) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Place(l, left, top, width, 330);
    return l;
}

QComboBox* AddCombo(QWidget* parent, const QString& name, const QStringList& items, int left, int top,
                    int width) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    c->addItems(items);
    Place(c, left, top, width, 330);
    return c;
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& text, const QString& tip,
                       int left, int top) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    if (!tip.isEmpty()) b->setToolTip(tip);
    Place(b, left, top, 1455, 495);
    return b;
}

// The spins accept only years from 1900 to 2100. The group separator is turned off so a year never
// shows a thousands separator.
QSpinBox* AddYear(QWidget* parent, const QString& name, int left, int top) {
    auto* s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    s->setRange(1900, 2100);
    s->setGroupSeparatorShown(false);
    Place(s, left, top, 1000, 330);
    return s;
}
}  // namespace

// The first call constructs the window and loads it, and loading runs the first computation. Later
// calls return the same window even while it is hidden. QPointer becomes null when the window is
// deleted, so the next call builds a new one.
StatisticsWindow* StatisticsWindow::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new StatisticsWindow(ctx);
        instance_->load();
    }
    return instance_;
}

bool StatisticsWindow::IsLoaded() { return !instance_.isNull(); }

void StatisticsWindow::Unload() {
    // instance_ is cleared before teardown, so IsLoaded already reports false and a call to
    // Instance during unload would build a new window instead of returning this one.
    if (StatisticsWindow* f = instance_) {
        instance_ = nullptr;
        f->unload();
        delete f;
    }
}

StatisticsWindow::StatisticsWindow(AppContext& ctx) : ctx_(ctx) {
    setObjectName(QStringLiteral("FrmStats"));
    setWindowTitle(Caption);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // The window has a fixed size and is centred in the primary screen's available area. For
    // example, a 1920-pixel-wide area and a 900-pixel-wide window give x = r.x() + 510.
    setFixedSize(Vb::Px(13500), Vb::Px(8760));
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }

    titleLabel = new QLabel(QStringLiteral("科研成果信息统计"), this);
    titleLabel->setObjectName(QStringLiteral("Label1"));
    titleLabel->setFont(Vb::Font(QStringLiteral("隶书"), 15.75));
    titleLabel->setAlignment(Qt::AlignCenter);
    Vb::SetColors(titleLabel, 0x8000000F, 0x000000FF);
    titleLabel->setAutoFillBackground(false);
    Place(titleLabel, 3810, 90, 5880, 420);

    conditionFrame = new QGroupBox(QStringLiteral("统计条件"), this);
    conditionFrame->setObjectName(QStringLiteral("Frame1"));
    conditionFrame->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Place(conditionFrame, 120, 540, 13260, 1290);
    QWidget* f = conditionFrame;

    QStringList items = Statistics::ItemNames();
    AddLabel(f, QStringLiteral("Label2"), QStringLiteral("统计项目："), 120, 330, 1140);
    firstItemCombo = AddCombo(f, QStringLiteral("Combo1(0)"), items, 1290, 330, 1560);
    AddLabel(f, QStringLiteral("Label3"), QStringLiteral("交叉项目："), 3000, 330, 1140);
    // Index 0 of the crossing combo is （无）. Any index i > 0 stands for Items()[i - 1], and
    // request() relies on this offset.
    secondItemCombo = AddCombo(f, QStringLiteral("Combo1(1)"), QStringList{QStringLiteral("（无）")} + items,
                               4170, 330, 1560);
    AddLabel(f, QStringLiteral("Label4"), QStringLiteral("统计指标："), 5880, 330, 1140);
    QStringList measures;
    // The order here must match measure(): index 0 is Count, 1 is BonusTotal and 2 is
    // BonusAverage.
    for (Measure m : {Measure::Count, Measure::BonusTotal, Measure::BonusAverage})
        measures << Statistics::MeasureName(m);
    measureCombo = AddCombo(f, QStringLiteral("Combo1(2)"), measures, 7050, 330, 1560);
    AddLabel(f, QStringLiteral("Label5"), QStringLiteral("图表类型："), 8760, 330, 1140);
    // The order here must match chartKind() and the item(1) and item(2) switches in updateEnabled.
    chartKindCombo =
        AddCombo(f, QStringLiteral("Combo1(4)"),
                 {Stats::ChartKindName(ChartKind::Bars), Stats::ChartKindName(ChartKind::StackedBars),
                  Stats::ChartKindName(ChartKind::Pie)},
                 9930, 330, 1560);

    yearRangeCheck = new QCheckBox(QStringLiteral("年份范围："), f);
    yearRangeCheck->setObjectName(QStringLiteral("Check1"));
    yearRangeCheck->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Place(yearRangeCheck, 240, 780, 1200, 330);
    // request() reads index 1 as AppraisalYear and any other index as AwardYear.
    yearOfCombo = AddCombo(f, QStringLiteral("Combo1(3)"),
                           {Statistics::ItemName(Item::AwardYear), Statistics::ItemName(Item::AppraisalYear)},
                           1470, 780, 1380);
    fromYearSpin = AddYear(f, QStringLiteral("Spin1(0)"), 2970, 780);
    auto* to = new QLabel(QStringLiteral("至"), f);
    to->setObjectName(QStringLiteral("Label6"));
    to->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    to->setAlignment(Qt::AlignCenter);
    Place(to, 3990, 780, 360, 330);
    toYearSpin = AddYear(f, QStringLiteral("Spin1(1)"), 4380, 780);
    // The default range covers the current year and the four years before it, five years
    // inclusive.
    const int year = platform().Now().date().year();
    fromYearSpin->setValue(year - 4);
    toYearSpin->setValue(year);

    currentQueryCheck = new QCheckBox(QStringLiteral("只统计当前查询的记录"), f);
    currentQueryCheck->setObjectName(QStringLiteral("Check2"));
    currentQueryCheck->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Place(currentQueryCheck, 5880, 780, 3000, 330);

    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("Table1"));
    table->setFont(Vb::Font(QStringLiteral("宋体"), 9.75));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setFont(Vb::Font(QStringLiteral("宋体"), 9.75, true));
    table->verticalHeader()->setDefaultSectionSize(Vb::Px(300));
    {
        const QColor back = Vb::Color(kCellBack), fore = Vb::Color(kCellFore);
        const QColor fixedBack = Vb::Color(kFixedBack), fixedFore = Vb::Color(kFixedFore);
        // %3, the grid-line colour, serves both as the table's line colour and as the header
        // border colour.
        table->setStyleSheet(
            QStringLiteral("QTableWidget { background: %1; color: %2; gridline-color: %3; }"
                           "QHeaderView::section { background: %4; color: %5; border: 1px solid %3;"
                           " padding: 2px; }")
                .arg(back.name(), fore.name(), Vb::Color(kGridLines).name(), fixedBack.name(),
                     fixedFore.name()));
    }
    Place(table, 120, 1920, 5460, 6060);

    chartView = new QChartView(this);
    chartView->setObjectName(QStringLiteral("Chart1"));
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setFrameShape(QFrame::StyledPanel);
    Place(chartView, 5700, 1920, 7680, 6060);

    // Six buttons in a row, centred under the table and the chart.
    constexpr int kButtonStep = 2040, kFirstButton = (13500 - 5 * kButtonStep - 1455) / 2;
    computeButton = AddButton(this, QStringLiteral("Command1"), QStringLiteral("统  计"),
                              QStringLiteral("按所选条件重新统计"), kFirstButton, 8130);
    xlsxButton = AddButton(this, QStringLiteral("Command2"), QStringLiteral("导出表格"),
                           QStringLiteral("将统计表和图表输出到Excel中"), kFirstButton + kButtonStep, 8130);
    pdfButton = AddButton(this, QStringLiteral("Command3"), QStringLiteral("导出PDF"),
                          QStringLiteral("将统计表和图表输出为PDF文件"), kFirstButton + 2 * kButtonStep, 8130);
    pngButton = AddButton(this, QStringLiteral("Command4"), QStringLiteral("保存图片"),
                          QStringLiteral("将图表保存为PNG图片"), kFirstButton + 3 * kButtonStep, 8130);
    previewButton = AddButton(this, QStringLiteral("PreviewButton"), QStringLiteral("预  览"),
                              QStringLiteral("在本程序中预览统计表和图表，可打印或输出为PDF文件（Ctrl+P）"),
                              kFirstButton + 4 * kButtonStep, 8130);
    returnButton = AddButton(this, QStringLiteral("Command5"), QStringLiteral("返  回"), QString(),
                             kFirstButton + 5 * kButtonStep, 8130);

    // Any change of the grouping, the measure, the range or the scope shows new figures at once.
    auto recompute = [this] {
        // This is silenced during load and while updateEnabled resets the chart kind, so those
        // steps do not start extra computations.
        if (!loading_) refresh();
    };
    for (QComboBox* c : {firstItemCombo, secondItemCombo, measureCombo, yearOfCombo})
        connect(c, &QComboBox::currentIndexChanged, this, recompute);
    connect(chartKindCombo, &QComboBox::currentIndexChanged, this, [this] {
        // Changing the chart kind changes only the drawing, not the figures, so the chart is
        // redrawn without computing again.
        if (!loading_) drawChart();
    });
    connect(yearRangeCheck, &QCheckBox::toggled, this, recompute);
    connect(currentQueryCheck, &QCheckBox::toggled, this, recompute);
    // The years take part in the request only while the range is checked, so moving a spin
    // otherwise changes nothing.
    connect(fromYearSpin, &QSpinBox::valueChanged, this, [this, recompute] {
        if (yearRangeCheck->isChecked()) recompute();
    });
    connect(toYearSpin, &QSpinBox::valueChanged, this, [this, recompute] {
        if (yearRangeCheck->isChecked()) recompute();
    });
    connect(computeButton, &QPushButton::clicked, this, [this] { refresh(); });
    connect(xlsxButton, &QPushButton::clicked, this, [this] { exportXlsx(); });
    connect(pdfButton, &QPushButton::clicked, this, [this] { exportPdf(); });
    connect(pngButton, &QPushButton::clicked, this, [this] { exportPng(); });
    connect(previewButton, &QPushButton::clicked, this, &StatisticsWindow::printPreview);
    GridPrint::AddPreviewAction(this, previewButton, [this] { printPreview(); });
    connect(returnButton, &QPushButton::clicked, this, &StatisticsWindow::returnToMain);
}

StatisticsWindow::~StatisticsWindow() = default;

// loading_ stays set while the query check is reset and updateEnabled runs, so neither triggers a
// computation. The single refresh at the end then computes the first figures. The query check is
// enabled only while a query clause is in force.
void StatisticsWindow::load() {
    Location::Set(ctx_.appTitle() + QStringLiteral("\\信息统计"));
    loading_ = true;
    const bool hasQuery = !ctx_.queryWhere().trimmed().isEmpty();
    currentQueryCheck->setEnabled(hasQuery);
    currentQueryCheck->setChecked(false);
    updateEnabled();
    loading_ = false;
    refresh();
}

// The check is touched only when the availability of a query has changed. If the query has gone,
// unchecking the box fires toggled with loading_ false, which recomputes the figures over all
// records.
void StatisticsWindow::showEvent(QShowEvent* e) {
    Location::Set(ctx_.appTitle() + QStringLiteral("\\信息统计"));
    // The query in force may have changed while the window was hidden.
    const bool hasQuery = !ctx_.queryWhere().trimmed().isEmpty();
    if (currentQueryCheck->isEnabled() != hasQuery) {
        currentQueryCheck->setEnabled(hasQuery);
        if (!hasQuery) currentQueryCheck->setChecked(false);
    }
    QWidget::showEvent(e);
}

void StatisticsWindow::unload() {
    Location::Set(ctx_.appTitle());
    // Setting an empty chart lets the view release the chart it was showing. Resetting db_ drops
    // this window's share of the database handle.
    chartView->setChart(new QChart);  // the view deletes the chart it showed
    db_.reset();
}

// Only the current instance tears itself down. deleteLater defers the deletion until this event
// handler has returned.
void StatisticsWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    if (instance_ == this) {
        instance_ = nullptr;
        unload();
        deleteLater();
    }
}

void StatisticsWindow::returnToMain() {
    Location::Set(ctx_.appTitle());
    close();
}

// QList::value gives a default Item for an index outside the list, so an empty first combo still
// yields a request. The where clause is taken only when the check is both enabled and checked, so
// a disabled check never carries a query into the request.
Statistics::Request StatisticsWindow::request() const {
    Statistics::Request r;
    const QList<Item>& items = Statistics::Items();
    r.by << items.value(firstItemCombo->currentIndex());
    if (secondItemCombo->currentIndex() > 0) r.by << items.value(secondItemCombo->currentIndex() - 1);
    r.yearOf = yearOfCombo->currentIndex() == 1 ? Item::AppraisalYear : Item::AwardYear;
    if (yearRangeCheck->isChecked()) {
        r.fromYear = fromYearSpin->value();
        r.toYear = toYearSpin->value();
    }
    if (currentQueryCheck->isEnabled() && currentQueryCheck->isChecked()) r.where = ctx_.queryWhere();
    return r;
}

Measure StatisticsWindow::measure() const {
    switch (measureCombo->currentIndex()) {
        case 1:
            return Measure::BonusTotal;
        case 2:
            return Measure::BonusAverage;
        default:
            return Measure::Count;
    }
}

ChartKind StatisticsWindow::chartKind() const {
    switch (chartKindCombo->currentIndex()) {
        case 1:
            return ChartKind::StackedBars;
        case 2:
            return ChartKind::Pie;
        default:
            return ChartKind::Bars;
    }
}

// This runs at the start of both refresh and drawChart, so the state of each control always
// follows the latest selections.
void StatisticsWindow::updateEnabled() {
    const bool range = yearRangeCheck->isChecked();
    yearOfCombo->setEnabled(range);
    fromYearSpin->setEnabled(range);
    toYearSpin->setEnabled(range);
    // Stacked bars need a cross table, and a pie of averages shares nothing.
    auto* model = qobject_cast<QStandardItemModel*>(chartKindCombo->model());
    const bool cross = secondItemCombo->currentIndex() > 0;
    // Stacked bars need two items, and neither stacked bars nor a pie is offered for averages.
    if (model) {
        model->item(1)->setEnabled(cross && measure() != Measure::BonusAverage);
        model->item(2)->setEnabled(measure() != Measure::BonusAverage);
    }
    // When the selected chart kind has just been disabled, or the model is not a
    // QStandardItemModel, the selection falls back to bars. loading_ is saved and restored rather
    // than cleared, because load calls this while it is already set.
    if (!model || !model->item(chartKindCombo->currentIndex())->isEnabled()) {
        const bool was = loading_;
        loading_ = true;
        chartKindCombo->setCurrentIndex(0);
        loading_ = was;
    }
}

// When Check refuses the request, its message is shown and the previous figures stay on screen.
// When RunAction reports a failure, table_ and shown_ also keep their old values.
bool StatisticsWindow::refresh() {
    updateEnabled();
    const Statistics::Request r = request();
    const QString refused = Statistics::Check(r);
    if (!refused.isEmpty()) {
        MsgBox(refused, MsgIcon::Exclamation, Caption, this);
        return false;
    }
    Statistics::Table t;
    const bool ok = RunAction(Caption, this, [&] {
        // This uses the context's open database if there is one, and otherwise opens the file at
        // databasePath. The handle is reused until unload.
        if (!db_) db_ = ctx_.db() ? ctx_.db() : Database::OpenDatabase(ctx_.databasePath());
        t = Statistics::Compute(*db_, r);
    });
    if (!ok) return false;
    // table_ and shown_ are replaced together, so the info line always describes the request that
    // produced the figures on screen.
    table_ = std::move(t);
    shown_ = r;
    fillTable();
    drawChart();
    return true;
}

// The info line comes from shown_ rather than the current controls, but the measure is read live,
// so switching the measure relabels the figures immediately.
Stats::Sheet StatisticsWindow::sheet() const {
    Stats::Sheet s =
        table_.isCross() ? Stats::CrossSheet(table_, measure()) : Stats::FlatSheet(table_, measure());
    s.infoLine = Stats::InfoLine(shown_, !shown_.where.trimmed().isEmpty(), platform().Now().date());
    return s;
}

// The sheet's last row is the 合计 row. Its first keyCols columns hold group names, which are
// centred; the columns after them are numbers, which are right-aligned.
void StatisticsWindow::fillTable() {
    const Stats::Sheet s = sheet();
    table->clear();
    table->setColumnCount(int(s.header.size()));
    table->setRowCount(int(s.rows.size()));
    table->setHorizontalHeaderLabels(s.header);
    QFont bold = table->font();
    bold.setBold(true);
    for (int r = 0; r < s.rows.size(); ++r) {
        const bool total = r == s.rows.size() - 1;
        for (int c = 0; c < s.header.size(); ++c) {
            const QVariant v = s.rows[r].value(c);
            auto* item = new QTableWidgetItem(Stats::CellText(v));
            const bool number = c >= s.keyCols;
            item->setTextAlignment(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignHCenter));
            if (total) {
                item->setFont(bold);
                item->setBackground(Vb::Color(kFixedBack));
                item->setForeground(Vb::Color(kFixedFore));
            }
            table->setItem(r, c, item);
        }
    }
    // The 合计 column of a cross table stands out like the 合计 row.
    if (s.layout == Stats::Sheet::Cross)
        for (int r = 0; r < s.rows.size(); ++r)
            if (QTableWidgetItem* item = table->item(r, int(s.header.size()) - 1)) {
                item->setFont(bold);
                item->setBackground(Vb::Color(kFixedBack));
                item->setForeground(Vb::Color(kFixedFore));
            }
    // Columns as wide as their texts; a table narrower than its box is spread over the box.
    QHeaderView* h = table->horizontalHeader();
    // Columns are first sized to their contents. If, for example, three 80-pixel columns fit in a
    // 400-pixel viewport, they are stretched to fill it; a wider table keeps its widths and
    // scrolls.
    h->setSectionResizeMode(QHeaderView::Interactive);
    table->resizeColumnsToContents();
    int wide = 0;
    for (int c = 0; c < table->columnCount(); ++c) wide += table->columnWidth(c);
    if (table->columnCount() > 0 && wide < table->viewport()->width())
        h->setSectionResizeMode(QHeaderView::Stretch);
}

void StatisticsWindow::drawChart() {
    // updateEnabled may switch the chart kind back to bars before the chart is made.
    updateEnabled();
    QChart* chart = Stats::MakeChart(table_, measure(), chartKind());
    QChart* old = chartView->chart();
    // The old chart is deleted only after the view has switched to the new one, so the view never
    // shows a deleted chart.
    chartView->setChart(chart);
    delete old;
}

QString StatisticsWindow::handOut(const QString& ext,
                                  const std::function<QString(const QString& path)>& write) {
    // Each export runs through this method. An empty result stops it with a message, and so does a
    // temporary folder that is missing or not a folder; the file is then written, and opened with
    // the desktop application.
    if (table_.isEmpty()) {
        MsgBox(NothingToHandOut, MsgIcon::Exclamation, Caption, this);
        return QString();
    }
    // The temporary folder: Qt gives "" when TMPDIR names a folder that does not exist, which would
    // otherwise put the file in whatever the current folder is.
    const QString folder = QDir::tempPath();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        const QString named = folder.isEmpty() ? qEnvironmentVariable("TMPDIR") : folder;
        MsgBox(QStringLiteral("无法在临时文件夹“%1”中写入文件，请检查该文件夹是否存在、可写且有足够的空间。")
                   .arg(QDir::toNativeSeparators(named)),
               MsgIcon::Critical, Caption, this);
        return QString();
    }
    // The file name is built from the folder, a fixed base name, the current time and the
    // extension.
    const QString path = Stats::NewFilePath(folder, QStringLiteral("信息统计"), platform().Now(), ext);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // A non-empty string from the writer means the file could not be written; the writer's message
    // is shown and no path is returned.
    const QString error = write(path);
    QGuiApplication::restoreOverrideCursor();
    if (!error.isEmpty()) {
        MsgBox(error, MsgIcon::Critical, Caption, this);
        return QString();
    }
    // If no application opens the file, the file still exists, so its path is shown and returned.
    if (!platform().OpenDocument(path))
        MsgBox(QStringLiteral("没有找到打开该文件的程序。\n文件已保存为：%1")
                   .arg(QDir::toNativeSeparators(path)),
               MsgIcon::Critical, Caption, this);
    return path;
}

QString StatisticsWindow::exportXlsx() {
    return handOut(QStringLiteral("xlsx"), [this](const QString& path) {
        return Stats::WriteXlsx(sheet(), table_, measure(), chartKind(), path);
    });
}

QString StatisticsWindow::exportPdf() {
    return handOut(QStringLiteral("pdf"), [this](const QString& path) {
        return Stats::WritePdf(sheet(), table_, measure(), chartKind(), path);
    });
}

// The sheet, the figures, the measure and the chart kind are copied into the paint callback. The
// preview therefore paints the same report even if the window computes again while it is open.
void StatisticsWindow::printPreview() {
    if (table_.isEmpty()) {
        MsgBox(NothingToHandOut, MsgIcon::Exclamation, Caption, this);
        return;
    }
    const Stats::Sheet shown = sheet();
    const Statistics::Table figures = table_;
    const Statistics::Measure m = measure();
    const Stats::ChartKind kind = chartKind();
    PrintOut::Preview(shown.title, [=](QPagedPaintDevice* device) {
        return Stats::PaintReport(device, shown, figures, m, kind);
    }, this);
}

QString StatisticsWindow::exportPng() {
    return handOut(QStringLiteral("png"), [this](const QString& path) {
        // Only the chart goes into the PNG, at a fixed 1200 × 800 pixels.
        return Stats::WritePng(table_, measure(), chartKind(), QSize(1200, 800), path);
    });
}
