/*
 * Runs the import window. A single instance shows the chosen file, a grid of header-to-field
 * choices, the preview table and the result text. Choosing a file, a sheet, a column or the code
 * option reruns Preview, which opens the source again and does a dry Run whose rows fill the
 * preview model. ImportRows repeats the run with writing on and with the per-row duplicate choices
 * the model holds. state_ (NoFile, Previewed, Running, Done) decides which controls are enabled,
 * and filling_ silences combo signals while the code itself changes them. Because a run processes
 * events, closing or unloading during it only cancels the run and puts off the window's end.
 */
#include "importwindow.h"

#include "appcontext.h"
#include "catalog.h"
#include "engine.h"
#include "mappingmemory.h"
#include "openers.h"
#include "platform.h"
#include "previewmodel.h"
#include "vb.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace Import;

const QString ImportWindow::Caption = QStringLiteral("数据导入");
// Null when no window exists; QPointer also becomes null if the window is deleted, which IsLoaded
// relies on.
QPointer<ImportWindow> ImportWindow::instance_;

// Assignable so the save dialog can be replaced; SaveSummary treats an empty result as cancelled.
std::function<QString(QWidget*, const QString&, const QString&)> ImportWindow::SaveFileDialog =
    [](QWidget* parent, const QString& title, const QString& suggested) {
        return QFileDialog::getSaveFileName(parent, title, suggested, QStringLiteral("CSV 文件 (*.csv)"));
    };

namespace {
// First item of every mapping combo, so a combo index is the record column index plus one, and
// index 0 stands for -1.
const QString NotImported = QStringLiteral("（不导入）");

QPushButton* button(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    return b;
}
}  // namespace

// Creates the window on first use; later calls return the same window until it is closed or
// unloaded.
ImportWindow* ImportWindow::Instance(AppContext& ctx) {
    if (!instance_) instance_ = new ImportWindow(ctx);
    return instance_;
}

bool ImportWindow::IsLoaded() { return !instance_.isNull(); }

void ImportWindow::Unload() {
    if (ImportWindow* w = instance_) {
        // instance_ is cleared first, so Instance makes a new window even while the old one waits
        // for its run to end.
        instance_ = nullptr;
        if (w->state_ == State::Running) {
            // A run is under way further down the stack: it is cancelled (and rolled back), and the
            // window goes once it has ended.
            w->cancel_ = true;
            w->unloadWhenDone_ = true;
            w->hide();
            return;
        }
        delete w;
    }
}

ImportWindow::ImportWindow(AppContext& ctx) : ctx_(ctx) {
    setObjectName(QStringLiteral("FrmImport"));
    setWindowTitle(Caption);
    // Qt does not delete the window on close; closeEvent schedules deletion itself, and only for
    // the window that is still the instance.
    setAttribute(Qt::WA_DeleteOnClose, false);
    build();
    updateButtons();
}

ImportWindow::~ImportWindow() = default;

void ImportWindow::build() {
    setFont(Vb::Font(QStringLiteral("宋体"), 9));
    resize(900, 640);
    auto* top = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("文件："), this);
    Label1->setObjectName(QStringLiteral("Label1(0)"));
    Text1 = new QLineEdit(this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setReadOnly(true);
    Command1 = button(this, "Command1", "浏  览");
    Command1->setToolTip(QStringLiteral("选择电子表格（.xlsx）、CSV 文件或另一个部门的数据库（VURN.MDB）"));
    SheetLabel = new QLabel(QStringLiteral("工作表："), this);
    SheetLabel->setObjectName(QStringLiteral("Label1(1)"));
    SheetCombo = new QComboBox(this);
    SheetCombo->setObjectName(QStringLiteral("Combo1(0)"));
    SheetCombo->setMinimumWidth(120);
    fileRow->addWidget(Label1);
    fileRow->addWidget(Text1, 1);
    fileRow->addWidget(Command1);
    fileRow->addSpacing(12);
    fileRow->addWidget(SheetLabel);
    fileRow->addWidget(SheetCombo);
    top->addLayout(fileRow);

    Frame1 = new QGroupBox(QStringLiteral("列的对应（文件中的列 → 字段）"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto* frameLayout = new QVBoxLayout(Frame1);
    auto* scroll = new QScrollArea(Frame1);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    mappingLayout_ = new QGridLayout(inner);
    mappingLayout_->setContentsMargins(2, 2, 2, 2);
    mappingLayout_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(inner);
    frameLayout->addWidget(scroll);
    Frame1->setFixedHeight(130);
    top->addWidget(Frame1);

    auto* optionRow = new QHBoxLayout;
    Check1 = new QCheckBox(QStringLiteral("把代码表中没有的值添加到代码表"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    DuplicateLabel = new QLabel(QStringLiteral("成果名称已存在的记录："), this);
    DuplicateLabel->setObjectName(QStringLiteral("Label1(2)"));
    DuplicateCombo = new QComboBox(this);
    DuplicateCombo->setObjectName(QStringLiteral("Combo1(1)"));
    optionRow->addWidget(Check1);
    optionRow->addStretch(1);
    optionRow->addWidget(DuplicateLabel);
    optionRow->addWidget(DuplicateCombo);
    top->addLayout(optionRow);

    model_ = new PreviewModel(this);
    MSFlexGrid1 = new QTableView(this);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    MSFlexGrid1->setModel(model_);
    MSFlexGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFlexGrid1->verticalHeader()->setVisible(false);
    MSFlexGrid1->verticalHeader()->setDefaultSectionSize(22);
    MSFlexGrid1->horizontalHeader()->setDefaultSectionSize(90);
    MSFlexGrid1->setToolTip(QString());
    top->addWidget(MSFlexGrid1, 1);

    Label3 = new QLabel(QStringLiteral("请选择要导入的文件。"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    top->addWidget(Label3);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 1000);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    top->addWidget(ProgressBar1);

    Text2 = new QPlainTextEdit(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setFixedHeight(90);
    top->addWidget(Text2);

    auto* buttons = new QHBoxLayout;
    Command2 = button(this, "Command2", "预  览");
    Command3 = button(this, "Command3", "取  消");
    Command4 = button(this, "Command4", "导  入");
    Command5 = button(this, "Command5", "保存结果");
    Command6 = button(this, "Command6", "返  回");
    Command4->setToolTip(QStringLiteral("把预览中可以导入的记录写入数据库（全部写入或全部不写入）"));
    Command5->setToolTip(QStringLiteral("把导入结果保存为 CSV 文件"));
    buttons->addStretch(1);
    for (QPushButton* b : {Command2, Command3, Command4, Command5, Command6}) {
        b->setMinimumSize(97, 33);
        buttons->addWidget(b);
        buttons->addSpacing(8);
    }
    buttons->addStretch(1);
    top->addLayout(buttons);

    connect(Command1, &QPushButton::clicked, this, &ImportWindow::chooseFile);
    connect(Command2, &QPushButton::clicked, this, [this] { Preview(); });
    connect(Command3, &QPushButton::clicked, this, &ImportWindow::cancelRun);
    connect(Command4, &QPushButton::clicked, this, [this] { ImportRows(); });
    connect(Command5, &QPushButton::clicked, this, [this] { SaveSummary(); });
    connect(Command6, &QPushButton::clicked, this, &QWidget::close);
    connect(SheetCombo, &QComboBox::currentIndexChanged, this, &ImportWindow::SheetChanged);
    connect(DuplicateCombo, &QComboBox::currentIndexChanged, this, &ImportWindow::DuplicatesChanged);
    // The code option changes which rows are refused, so the preview runs again once a file is
    // loaded and no run is going.
    connect(Check1, &QCheckBox::toggled, this, [this] {
        if (state_ != State::NoFile && state_ != State::Running) Preview();
    });
    connect(MSFlexGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& ix) { PreviewRow_DoubleClick(ix.row()); });
    // Changes in the model, such as a row's duplicate choice being cycled, refresh the counts line
    // and the buttons.
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { showFindings(); });

    // filling_ keeps the first added item from reaching DuplicatesChanged. Items follow the order
    // of Duplicates (Skip, ImportAnyway, then Replace for registers), because DuplicatesChanged
    // casts the index to the enum.
    filling_ = true;
    DuplicateCombo->addItems(
        {PreviewModel::ChoiceText(Duplicates::Skip), PreviewModel::ChoiceText(Duplicates::ImportAnyway)});
    filling_ = false;
}

void ImportWindow::showEvent(QShowEvent* e) {
    // Showing the window sets the location path; closeEvent sets it back to the bare title.
    Location::Set(ctx_.appTitle() + QStringLiteral("\\系统维护\\数据导入"));
    QWidget::showEvent(e);
}

void ImportWindow::closeEvent(QCloseEvent* e) {
    if (state_ == State::Running) {
        // The run in progress is cancelled first (and rolled back); the window closes when it ends.
        cancel_ = true;
        closeWhenDone_ = true;
        e->ignore();
        return;
    }
    e->accept();
    Location::Set(ctx_.appTitle());
    // A window that Unload detached is deleted by run() instead, so only the current instance
    // schedules its own deletion here.
    if (instance_ == this) {
        instance_ = nullptr;
        deleteLater();
    }
}

// Every control except 取消 is off while a run goes. 导入 needs a preview with at least one importable
// row, and 保存结果 needs a finished import. The sheet choice is offered only for workbooks with more
// than one sheet. The column grid is disabled for registers, whose columns map by name.
void ImportWindow::updateButtons() {
    const bool running = state_ == State::Running;
    const bool loaded = state_ != State::NoFile;
    Command1->setEnabled(!running);
    SheetCombo->setEnabled(!running && kind_ == SourceKind::Workbook && SheetCombo->count() > 1);
    Check1->setEnabled(!running);
    DuplicateCombo->setEnabled(!running && loaded);
    Frame1->setEnabled(!running && kind_ != SourceKind::Register);
    Command2->setEnabled(!running && loaded);
    Command3->setEnabled(running);
    Command4->setEnabled(!running && state_ == State::Previewed && model_->willImport() > 0);
    Command5->setEnabled(!running && state_ == State::Done);
    Command6->setEnabled(!running);
}

void ImportWindow::chooseFile() {
    const QString path = platform().OpenFileDialog(
        QStringLiteral("选择要导入的文件"),
        QStringLiteral("可以导入的文件 (*.xlsx;*.csv;*.mdb)|*.xlsx;*.csv;*.mdb;*.MDB|电子表格 "
                       "(*.xlsx)|*.xlsx|CSV 文件 (*.csv)|*.csv|"
                       "本系统的数据库 (*.mdb)|*.mdb;*.MDB|所有文件 (*.*)|*.*"),
        1, this);
    if (!path.isEmpty()) OpenFile(path);
}

std::unique_ptr<Source> ImportWindow::openSource(QString* error) {
    // Opens the current file and sheet from the start; each preview and import reads through a new
    // source.
    return OpenSource(path_, sheet_, ctx_.databasePath(), error);
}

bool ImportWindow::OpenFile(const QString& path) {
    QString error;
    // The file is opened once up front to check it and read its headers. On failure an error box
    // is shown, and the file and state already loaded stay as they were.
    auto source = OpenSource(path, QString(), ctx_.databasePath(), &error);
    if (!source) {
        MsgBox(error, MsgIcon::Critical, Caption, this);
        return false;
    }
    path_ = path;
    // A new file starts with no sheet chosen. The combos are refilled with filling_ set, so their
    // first items do not trigger SheetChanged or DuplicatesChanged.
    sheet_.clear();
    kind_ = source->kind();
    Text1->setText(QDir::toNativeSeparators(path));
    filling_ = true;
    SheetCombo->clear();
    if (kind_ == SourceKind::Workbook) SheetCombo->addItems(WorkbookSheets(path, &error));
    DuplicateCombo->clear();
    DuplicateCombo->addItems(
        {PreviewModel::ChoiceText(Duplicates::Skip), PreviewModel::ChoiceText(Duplicates::ImportAnyway)});
    // Replace is offered only for another register; refilling the combo drops it again when the
    // next file is not a register.
    if (kind_ == SourceKind::Register) DuplicateCombo->addItem(PreviewModel::ChoiceText(Duplicates::Replace));
    filling_ = false;
    buildMapping(source->headers());
    summary_ = Summary();
    Text2->clear();
    // Set before Preview so the window counts as loaded even if the preview fails. The source is
    // released because Preview opens its own.
    state_ = State::Previewed;
    source.reset();
    return Preview();
}

void ImportWindow::SheetChanged(int index) {
    // Ignored while the combo is being filled or a run is going; otherwise the chosen sheet's
    // headers rebuild the mapping before the preview.
    if (filling_ || index < 0 || state_ == State::Running) return;
    sheet_ = SheetCombo->itemText(index);
    QString error;
    auto source = openSource(&error);
    if (!source) {
        MsgBox(error, MsgIcon::Critical, Caption, this);
        return;
    }
    buildMapping(source->headers());
    source.reset();
    Preview();
}

void ImportWindow::DuplicatesChanged(int index) {
    // Only the model's default choice changes. The dry run does not use it, so no new preview is
    // needed.
    if (filling_ || index < 0) return;
    model_->setDefaultChoice(Duplicates(index));
    showFindings();
}

void ImportWindow::buildMapping(const QStringList& headers) {
    headers_ = headers;
    mapping_ = Mapping::ByName(headers);
    // Headers the program does not know take the column the user chose for them last time.
    if (kind_ != SourceKind::Register) {
        for (int i = 0; i < headers.size(); ++i) {
            if (mapping_.columnOf[i] >= 0 || headers[i].trimmed().isEmpty()) continue;
            const QString remembered = RememberedColumn(headers[i]);
            if (remembered.isEmpty()) continue;
            const int c = int(Catalog::RecordColumnNames().indexOf(remembered));
            if (c >= 0 && mapping_.sourceOf(c) < 0) mapping_.columnOf[i] = c;
        }
    }
    // The old header labels and combos are deleted before new ones are made, one pair per header.
    for (QLabel* l : HeaderLabels) delete l;
    for (QComboBox* c : ColumnCombos) delete c;
    HeaderLabels.clear();
    ColumnCombos.clear();
    filling_ = true;
    const QStringList names = Catalog::RecordColumnNames();
    constexpr int PerRow = 4;
    for (int i = 0; i < headers.size(); ++i) {
        auto* label =
            new QLabel(headers[i].isEmpty() ? QStringLiteral("（第 %1 列）").arg(i + 1) : headers[i],
                       mappingLayout_->parentWidget());
        label->setObjectName(QStringLiteral("Label2(%1)").arg(i));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* combo = new QComboBox(mappingLayout_->parentWidget());
        combo->setObjectName(QStringLiteral("Combo2(%1)").arg(i));
        combo->setMinimumWidth(110);
        combo->addItem(NotImported);
        combo->addItems(names);
        // A columnOf of -1 selects index 0, （不导入）.
        combo->setCurrentIndex(mapping_.columnOf[i] + 1);
        // Four header/combo pairs per grid row: header 5 goes to grid row 1, columns 2 and 3.
        mappingLayout_->addWidget(label, i / PerRow, (i % PerRow) * 2);
        mappingLayout_->addWidget(combo, i / PerRow, (i % PerRow) * 2 + 1);
        // Captures the file column; the combo index minus one is the record column, -1 for （不导入）.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, i](int ix) {
            if (!filling_) SetColumn(i, ix - 1);
        });
        HeaderLabels << label;
        ColumnCombos << combo;
    }
    filling_ = false;
}

void ImportWindow::SetColumn(int fileColumn, int recordColumn) {
    if (fileColumn < 0 || fileColumn >= mapping_.columnOf.size()) return;
    filling_ = true;
    // A field is filled from one column only: the column that had it gives it up.
    if (recordColumn >= 0) {
        // Example: file column 0 fills record column 3, and the user picks 3 for file column 2.
        // Column 0 drops to -1 and its combo shows （不导入）.
        for (int i = 0; i < mapping_.columnOf.size(); ++i) {
            if (i != fileColumn && mapping_.columnOf[i] == recordColumn) {
                mapping_.columnOf[i] = -1;
                ColumnCombos[i]->setCurrentIndex(0);
            }
        }
    }
    mapping_.columnOf[fileColumn] = recordColumn;
    ColumnCombos[fileColumn]->setCurrentIndex(recordColumn + 1);
    filling_ = false;
    // The choice is remembered under the header text, with an empty field name when the column is
    // no longer imported; then the preview runs again with the new mapping.
    RememberColumn(headers_[fileColumn],
                   recordColumn >= 0 ? Catalog::RecordColumns()[recordColumn].name : QStringLiteral(""));
    Preview();
}

// Leaves state_ at Running; each caller sets it again after the call.
Summary ImportWindow::run(Source& source, const Options& given) {
    Options o = given;
    cancel_ = false;
    state_ = State::Running;
    updateButtons();
    ProgressBar1->setValue(0);
    // processEvents lets 取消 and closing reach the window during the run; the callback returns
    // false once cancel_ is set, and Run sees that at its next progress step.
    o.progress = [this](int permille, int) {
        ProgressBar1->setValue(permille);
        QApplication::processEvents();
        return !cancel_;
    };
    Summary s;
    try {
        // A connection of its own: while the run lets events through (progress, cancel), a write
        // from another window cannot fall into this run's transaction and be rolled back with it.
        auto db = Database::OpenDatabase(ctx_.databasePath());
        s = Run(*db, source, mapping_, o);
    } catch (const EngineError& e) {
        s.error = QStringLiteral("无法打开数据库：%1").arg(e.description());
    }
    ProgressBar1->setValue(s.ok ? 1000 : 0);
    // A window unloaded during the run is deleted only once control is back in the event loop. A
    // pending close is posted, so closeEvent runs after the caller has left Running.
    if (unloadWhenDone_)
        deleteLater();
    else if (closeWhenDone_)
        QTimer::singleShot(0, this, &QWidget::close);
    return s;
}

bool ImportWindow::Preview() {
    if (path_.isEmpty() || state_ == State::Running) return false;
    QString error;
    auto source = openSource(&error);
    if (!source) {
        MsgBox(error, MsgIcon::Critical, Caption, this);
        return false;
    }
    // Pictures are read in the preview too: one that cannot be kept refuses its row there already.
    QList<int> shownColumns;
    // Only mapped fields become preview columns.
    for (int c = 0; c < Catalog::RecordColumns().size(); ++c)
        if (mapping_.sourceOf(c) >= 0) shownColumns << c;
    const int duplicateIndex = DuplicateCombo->currentIndex();
    model_->reset(shownColumns, kind_ == SourceKind::Register);
    // An index of -1 from an empty combo is treated as Skip.
    model_->setDefaultChoice(Duplicates(std::max(0, duplicateIndex)));
    Label3->setText(QStringLiteral("正在读取文件……"));
    Options o;
    o.write = false;
    o.addMissingCodes = Check1->isChecked();
    // The window's duplicate choices are held by the model, not passed to the dry run, so it
    // always uses Skip.
    o.duplicates = Duplicates::Skip;
    int sinceShown = 0;
    // Each row goes to the model as soon as it is checked; finish() is called after every 2000
    // rows and once more after the run.
    o.onRow = [&](const RowResult& r) {
        model_->append(r);
        if (++sinceShown >= 2000) {
            model_->finish();
            sinceShown = 0;
        }
    };
    const Summary s = run(*source, o);
    model_->finish();
    summary_ = Summary();
    state_ = State::Previewed;
    // A failed or cancelled preview empties the table. No error box is shown when the window is
    // about to close or be unloaded.
    if (!s.ok) {
        model_->reset(shownColumns, kind_ == SourceKind::Register);
        state_ = State::Previewed;
        showFindings();
        updateButtons();
        if (s.cancelled) {
            Label3->setText(QStringLiteral("预览已取消。"));
        } else if (!unloadWhenDone_ && !closeWhenDone_) {
            Label3->setText(s.error);
            MsgBox(s.error, MsgIcon::Critical, Caption, this);
        }
        return false;
    }
    QStringList added;
    // Values the import would add are listed as "table：value" and joined with commas.
    for (const auto& a : s.addedCodes) added << QStringLiteral("%1：%2").arg(a.first, a.second);
    Text2->setPlainText(added.isEmpty() ? QString()
                                        : QStringLiteral("导入时将添加到代码表的值：") +
                                              added.join(QStringLiteral("，")));
    MSFlexGrid1->resizeColumnToContents(1);
    showFindings();
    updateButtons();
    return true;
}

void ImportWindow::showFindings() {
    // Counts come from the model, so they reflect per-row choices; nothing is shown while running,
    // before a file is loaded or after an import.
    if (state_ == State::Running || state_ == State::NoFile || state_ == State::Done) return;
    QString text = QStringLiteral("共 %1 行：将导入 %2 条，跳过 %3 条，拒绝 %4 条。")
                       .arg(model_->rows())
                       .arg(model_->willImport())
                       .arg(model_->willSkip())
                       .arg(model_->willRefuse());
    const int nameCol = int(Catalog::RecordColumnNames().indexOf(Catalog::NameColumn));
    // A missing name column is reported first, because without it every row is refused for an
    // empty 成果名称.
    if (mapping_.sourceOf(nameCol) < 0)
        text += QStringLiteral("请为“成果名称”选择文件中的一列。");
    else if (model_->willRefuse() > 0)
        text += QStringLiteral("有问题的单元格以红色标出，指向它可看到原因。");
    Label3->setText(text);
    updateButtons();
}

void ImportWindow::PreviewRow_DoubleClick(int row) {
    // Only a preview's rows can change their duplicate choice; cycling stays in the model until
    // ImportRows reads choicesByLine.
    if (state_ != State::Previewed) return;
    model_->cycleChoice(row);
    showFindings();
}

// Only raises the flag; the run stops at its next progress call, up to 200 rows later.
void ImportWindow::cancelRun() { cancel_ = true; }

bool ImportWindow::ImportRows() {
    if (state_ != State::Previewed || path_.isEmpty()) return false;
    const int n = model_->willImport();
    if (n == 0) {
        MsgBox(QStringLiteral("没有可以导入的记录。"), MsgIcon::Exclamation, Caption, this);
        return false;
    }
    const QString question = QStringLiteral("将导入 %1 条记录（跳过 %2 条，拒绝 %3 条）。确定导入吗？")
                                 .arg(n)
                                 .arg(model_->willSkip())
                                 .arg(model_->willRefuse());
    // Nothing is written unless the user answers Yes.
    if (platform().MsgBox(question, MsgButtons::YesNo, MsgIcon::Question, Caption, this) != MsgAnswer::Yes)
        return false;
    QString error;
    // The source is read again from its first row. Because the model's choices are keyed by line
    // number, they match the rows only if the file has not changed since the preview.
    auto source = openSource(&error);
    if (!source) {
        MsgBox(error, MsgIcon::Critical, Caption, this);
        return false;
    }
    Options o;
    o.write = true;
    o.addMissingCodes = Check1->isChecked();
    o.duplicates = Duplicates::Skip;
    o.duplicateChoice = model_->choicesByLine();
    Label3->setText(QStringLiteral("正在导入……"));
    summary_ = run(*source, o);
    // After a failure or cancel nothing was written, and the window goes back to Previewed so the
    // user can try again.
    if (!summary_.ok) {
        state_ = State::Previewed;
        updateButtons();
        const QString text =
            summary_.cancelled ? QStringLiteral("导入已取消，没有写入任何记录。") : summary_.error;
        Label3->setText(text);
        Text2->setPlainText(text);
        if (!unloadWhenDone_ && !closeWhenDone_)
            MsgBox(text, summary_.cancelled ? MsgIcon::Information : MsgIcon::Critical, Caption, this);
        return false;
    }
    state_ = State::Done;
    updateButtons();
    // The other open windows read the register again and show the records just written.
    ctx_.notifyRegisterChanged();
    // Text() without wouldBe uses the 已添加 wording, because the values were committed.
    Text2->setPlainText(summary_.Text());
    const QString done = QStringLiteral("导入完成：导入 %1 条，替换 %2 条，跳过 %3 条，拒绝 %4 条。")
                             .arg(summary_.imported)
                             .arg(summary_.replaced)
                             .arg(summary_.skipped)
                             .arg(summary_.refused);
    Label3->setText(done);
    MsgBox(done, MsgIcon::Information, Caption, this);
    return true;
}

bool ImportWindow::SaveSummary() {
    if (state_ != State::Done) return false;
    // Suggests a name in the source file's folder: 成果.xlsx gives 成果_导入结果.csv.
    const QString suggested =
        QDir(QFileInfo(path_).absolutePath())
            .filePath(QFileInfo(path_).completeBaseName() + QStringLiteral("_导入结果.csv"));
    const QString target = SaveFileDialog(this, QStringLiteral("保存导入结果"), suggested);
    if (target.isEmpty()) return false;
    QString error;
    // SaveCsv fills error on failure, and that text is shown as it is.
    if (!summary_.SaveCsv(target, &error)) {
        MsgBox(error, MsgIcon::Critical, Caption, this);
        return false;
    }
    MsgBox(QStringLiteral("导入结果已保存到“%1”。").arg(QDir::toNativeSeparators(target)),
           MsgIcon::Information, Caption, this);
    return true;
}
