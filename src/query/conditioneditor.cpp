/*
 * A modal dialog that builds a list of query conditions in a grid and turns them into a WHERE
 * clause. Instance creates one dialog and loads it once; buildControls lays the controls out in
 * twips, and load fills the item list and the grid headings. The add, change and delete handlers
 * copy the strip editors into grid rows 1..conditionCount_. itemChosen switches the value editor
 * between the code list and the free text box. runQuery hands conditions() to WhereClause::Build
 * and stores result_, which Edit returns once exec ends.
 */
#include "conditioneditor.h"

#include "appcontext.h"
#include "catalog.h"
#include "codelists.h"
#include "engine.h"
#include "datedialog.h"
#include "gridcontrol.h"
#include "openers.h"
#include "platform.h"
#include "query_texts.h"
#include "useraction.h"
#include "vb.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

// The one loaded dialog; Unload and the destructor both reset it to null.
ConditionEditor* ConditionEditor::instance_ = nullptr;

const QString ConditionEditor::Caption = QStringLiteral("查询条件设置");
// Grid rows store the full item text, and conditionSelected finds it again by exact,
// case-sensitive match, so an item's text must stay the same between writing a row and reading it
// back.
const QStringList ConditionEditor::OperatorItems = {QStringLiteral("=    等于"), QStringLiteral("<>   不等于"),
                                            QStringLiteral(">    大于"), QStringLiteral(">=   大于等于"),
                                            QStringLiteral("<    小于"), QStringLiteral("<=   小于等于"),
                                            QStringLiteral("Like 包含"), QStringLiteral("Not Like不包含")};
const QStringList ConditionEditor::LogicItems = {QStringLiteral("AND 并且"), QStringLiteral("OR  或者")};
const QString ConditionEditor::HelpText = QStringLiteral(
    "    多项查询前必须先“增加条件”，即在“查询项目”列表中选择要查询的字段，在“条件关系”\n"
    "列表中选择关系符，并选择或输入“查询信息”后，再点击“增加条件”键。“修改条件”时，必须\n"
    "在“查询条件信息表”中选择一行，再在“查询条件编辑区”各下拉列表中选择或输入相应的值后，\n"
    "点击“确认修改”键。“删除条件”时，也必须先选择一行，再点击“删除条件”键。多于一个条件\n"
    "时需选择“逻辑关系”。按需要设置好所有查询条件后，最后点击“查询”键即可进行多项查询。\n");

namespace {

// Window size and the grid's place, in twips.
constexpr int kWidth = 9600, kHeight = 6600;
// Sizes are in twips; Place converts them when the widgets are positioned.
constexpr int kGridLeft = 150, kGridTop = 420, kGridWidth = 9300, kGridHeight = 2500;
constexpr int kStripTop = 3060, kStripHeight = 360;
// Column widths as fractions of the grid's width.
constexpr double kColumnFractions[5] = {0.08, 0.145, 0.25, 0.21, 0.303};

// Zero-pads to two digits: 3 gives "03", 12 gives "12", and 100 stays "100".
QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Vb::Px(left), Vb::Px(top), Vb::Px(width), Vb::Px(height));
}

}  // namespace

// Only the first call creates and loads the dialog; later calls return the same dialog, with its
// conditions, and ignore ctx.
ConditionEditor* ConditionEditor::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new ConditionEditor(ctx);
        instance_->load();
    }
    return instance_;
}

bool ConditionEditor::IsLoaded() { return instance_ != nullptr; }

void ConditionEditor::Unload() {
    delete instance_;
    instance_ = nullptr;
}

// result_ is cleared before exec, so the dialog returns nullopt unless runQuery sets a value
// before exec ends.
std::optional<QString> ConditionEditor::Edit(QWidget* caller) {
    Q_UNUSED(caller);
    result_.reset();
    exec();
    return result_;
}

ConditionEditor::ConditionEditor(AppContext& ctx) : QDialog(nullptr), ctx_(ctx) {
    setObjectName(QStringLiteral("FrmMany"));
    setWindowTitle(Caption);
    // A title bar without buttons: the dialog is left through its own buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    setFixedSize(Vb::Px(kWidth), Vb::Px(kHeight));
    // Centres the dialog in the primary screen's available area. Without a screen, the default
    // position stays.
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    buildControls();
}

ConditionEditor::~ConditionEditor() {
    // Clears the static only when this object is the registered instance.
    if (instance_ == this) instance_ = nullptr;
}

void ConditionEditor::buildControls() {
    const QFont font = Vb::Font(QStringLiteral("宋体"), 10.5);

    tableCaption_ = new QLabel(QStringLiteral("查询条件信息表"), this);
    tableCaption_->setObjectName(QStringLiteral("tableCaption_"));
    tableCaption_->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    Vb::SetColors(tableCaption_, 0x8000000F, 0x000080FF);
    tableCaption_->setAlignment(Qt::AlignCenter);
    Place(tableCaption_, kGridLeft, 90, kGridWidth, 300);

    conditionGrid_ = new ::GridControl(this);
    conditionGrid_->setObjectName(QStringLiteral("MSFlexGrid"));
    Place(conditionGrid_, kGridLeft, kGridTop, kGridWidth, kGridHeight);
    // A header row plus one empty design row, which addCondition reuses for the first condition.
    conditionGrid_->SetCols(5);
    conditionGrid_->SetRows(2);
    conditionGrid_->SetFixedRows(1);
    conditionGrid_->SetFixedCols(0);
    conditionGrid_->SetSelectionMode(::GridControl::SelByRow);
    conditionGrid_->SetBackColor(0x80000018);
    conditionGrid_->SetForeColor(0x00808000);
    conditionGrid_->SetBackColorFixed(0x00FFC0C0);
    conditionGrid_->SetForeColorFixed(0x000000FF);
    conditionGrid_->SetBackColorSel(0x00C0FFC0);
    conditionGrid_->SetForeColorSel(0x00FF0000);
    conditionGrid_->SetBackColorBkg(0x00FFFFFF);
    conditionGrid_->SetGridColor(0x00C0C0C0);
    conditionGrid_->verticalHeader()->setMinimumSectionSize(Vb::Px(320));
    conditionGrid_->verticalHeader()->setDefaultSectionSize(Vb::Px(320));
    connect(conditionGrid_, &::GridControl::Click, this, &ConditionEditor::conditionSelected);

    // Column captions of the edit strip, one over each editor.
    stripCaptions_ = new QWidget(this);
    stripCaptions_->setObjectName(QStringLiteral("Picture2(0)"));
    stripCaptions_->setToolTip(QStringLiteral("查询条件编辑区"));
    Place(stripCaptions_, kGridLeft, kStripTop, kGridWidth, 300);
    editStrip_ = new QWidget(this);
    editStrip_->setObjectName(QStringLiteral("Picture2(2)"));
    editStrip_->setToolTip(QStringLiteral("用户信息编辑区"));
    editStrip_->setAutoFillBackground(true);
    Vb::SetColors(editStrip_, 0x00C0FFC0, 0x00000000);
    Place(editStrip_, kGridLeft, kStripTop + 330, kGridWidth, kStripHeight + 60);

    // Each caption's index is its slot in stripLabels_, so 序号 lands in slot 7, and slots 0, 5 and
    // 6 stay null.
    const struct {
        int index;
        const char* text;
    } captions[5] = {{7, "序号"}, {1, "逻辑关系"}, {2, "查询项目"}, {3, "条件关系"}, {4, "查询信息"}};
    int left = 0;
    int lefts[5], widths[5];
    for (int c = 0; c < 5; ++c) {
        // Column widths come from the fractions of the grid width; for example, 0.08 * 9300 = 744
        // twips for 序号. lefts[] accumulates these widths, and the editors below reuse lefts[] to
        // sit under their captions.
        widths[c] = Vb::RoundHalfEven(kColumnFractions[c] * kGridWidth);
        lefts[c] = left;
        QLabel* l = new QLabel(QString::fromUtf8(captions[c].text), stripCaptions_);
        l->setObjectName(QStringLiteral("Label1(%1)").arg(captions[c].index));
        l->setFont(Vb::Font(QStringLiteral("仿宋_GB2312"), 12));
        Vb::SetColors(l, 0x8000000F, 0x000000FF);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameStyle(c > 0 ? QFrame::NoFrame : QFrame::NoFrame);
        Place(l, left, 0, widths[c], 300);
        stripLabels_[captions[c].index] = l;
        if (c > 0) {  // a thin separator before every caption but the first
            QFrame* line = new QFrame(stripCaptions_);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            // The separator is 30 twips wide, centred on the boundary between two columns.
            Place(line, left - 15, 0, 30, 300);
        }
        left += widths[c];
    }

    // Generic over QLineEdit and QComboBox. It insets the widget 15 twips on each side of column c
    // and returns it with its own type, so callers can go on configuring it.
    auto editor = [&](auto* w, const char* name, int c, quint32 fore) {
        w->setObjectName(QString::fromLatin1(name));
        w->setFont(font);
        Vb::SetColors(w, 0x00C0FFC0, fore);
        Place(w, lefts[c] + 15, 30, widths[c] - 30, kStripHeight);
        return w;
    };
    rowNumberBox_ = editor(new QLineEdit(editStrip_), "rowNumberBox_", 0, 0x00FF00FF);
    rowNumberBox_->setReadOnly(true);
    rowNumberBox_->setMaxLength(8);
    rowNumberBox_->setAlignment(Qt::AlignCenter);
    logicList_ = editor(new QComboBox(editStrip_), "logicList_", 1, 0x00FF00FF);
    logicList_->addItems(LogicItems);
    itemList_ = editor(new QComboBox(editStrip_), "itemList_", 2, 0x00FF00FF);
    operatorList_ = editor(new QComboBox(editStrip_), "operatorList_", 3, 0x00FF00FF);
    operatorList_->addItems(OperatorItems);
    // codeValueList_ and valueBox_ share column 4; itemChosen and conditionSelected keep exactly
    // one of them visible.
    codeValueList_ = editor(new QComboBox(editStrip_), "codeValueList_", 4, 0x000000FF);
    codeValueList_->setVisible(false);
    valueBox_ = editor(new QLineEdit(editStrip_), "valueBox_", 4, 0x000000FF);
    valueBox_->setAlignment(Qt::AlignCenter);
    // A mouse release on the value box reaches eventFilter, which opens the date dialog for date
    // items.
    valueBox_->installEventFilter(this);
    // activated fires only on a user choice, not on setCurrentIndex, so load and conditionSelected
    // call itemChosen themselves after selecting an item.
    connect(itemList_, &QComboBox::activated, this, [this](int) { itemChosen(); });

    helpFrame_ = new QGroupBox(QStringLiteral("说明"), this);
    helpFrame_->setObjectName(QStringLiteral("helpFrame_"));
    helpFrame_->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    helpFrame_->setStyleSheet(QStringLiteral("QGroupBox { color: #0000FF; }"));
    Place(helpFrame_, kGridLeft, 3900, kGridWidth, 1900);
    helpText_ = new QPlainTextEdit(helpFrame_);
    helpText_->setObjectName(QStringLiteral("helpText_"));
    helpText_->setReadOnly(true);
    helpText_->setFrameStyle(QFrame::NoFrame);
    helpText_->setFont(Vb::Font(QStringLiteral("宋体"), 9));
    helpText_->setPlainText(HelpText);
    helpText_->viewport()->setAutoFillBackground(false);
    helpText_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    Place(helpText_, 120, 300, kGridWidth - 240, 1500);

    struct Button {
        QPushButton** member;
        const char* name;
        const char* caption;
        const char* tip;
    };
    const Button buttons[5] = {
        {&changeButton_, "Command1", "确认修改",
         "在“查询条件信息表”选择一条件后，再在“查询条件编辑区”修改，并点击此键确认。同时更新“查询条件信息表”"
         "。"},
        {&addButton_, "Command2", "增加条件",
         "在“查询条件编辑区”输入区某一条件并点击此键确认。同时“查询条件信息表”将显示新增加的条件。"},
        {&deleteButton_, "Command3", "删除条件",
         "在“查询条件信息表”选择一条件，并点击此键确认。要删除的条件将在“查询条件信息表”中消失。"},
        {&cancelButton_, "Command4", "取消返回", "点击“取消返回”键后，此前的操作全部无效。"},
        {&queryButton_, "Command5", "查  询", "点击此键后开始查询。"},
    };
    // The buttons sit 1800 twips apart: their left edges are 600, 2400, 4200, 6000 and 7800.
    for (int i = 0; i < 5; ++i) {
        QPushButton* b = new QPushButton(QString::fromUtf8(buttons[i].caption), this);
        b->setObjectName(QString::fromLatin1(buttons[i].name));
        b->setToolTip(QString::fromUtf8(buttons[i].tip));
        b->setFont(font);
        // Without autoDefault, Enter in an editor does not click whichever button last had focus.
        b->setAutoDefault(false);
        Vb::SetColors(b, 0x00C0E0FF, 0x00000000);
        Place(b, 600 + i * 1800, 5940, 1400, 420);
        *buttons[i].member = b;
    }
    connect(changeButton_, &QPushButton::clicked, this, &ConditionEditor::changeCondition);
    connect(addButton_, &QPushButton::clicked, this, &ConditionEditor::addCondition);
    connect(deleteButton_, &QPushButton::clicked, this, &ConditionEditor::deleteCondition);
    connect(cancelButton_, &QPushButton::clicked, this, &ConditionEditor::cancel);
    connect(queryButton_, &QPushButton::clicked, this, &ConditionEditor::runQuery);
}

void ConditionEditor::load() {
    // The query items: the catalog's, in its order, then 成果简介.
    for (const Catalog::ColumnDef* column : Catalog::QueryItems()) itemList_->addItem(column->name);
    // The memo column is appended after the catalog's query items.
    itemList_->addItem(Catalog::MemoColumn);
    // Preselects the name column and sets up its value editor by hand, because a programmatic
    // selection does not emit activated.
    if (selectText(itemList_, Catalog::NameColumn)) itemChosen();

    conditionCount_ = 0;

    // Column widths use the grid's actual width, not the design constant, so the columns fill the
    // grid as it is shown.
    const int w = conditionGrid_->Width();
    for (int c = 0; c < 5; ++c) {
        conditionGrid_->SetFixedAlignment(c, 3);
        conditionGrid_->SetColWidth(c, Vb::RoundHalfEven(kColumnFractions[c] * w));
    }
    const QStringList headings = {QStringLiteral("序号"), QStringLiteral("逻辑关系"),
                                  QStringLiteral("查询项目"), QStringLiteral("条件关系"),
                                  QStringLiteral("查询信息")};
    for (int c = 0; c < 5; ++c) conditionGrid_->SetTextMatrix(0, c, headings[c]);

    // These controls stay disabled until a condition exists. The logic list stays off because the
    // first condition takes no logic word.
    logicList_->setEnabled(false);
    changeButton_->setEnabled(false);
    deleteButton_->setEnabled(false);
    queryButton_->setEnabled(false);

    selectText(logicList_, LogicItems[0]);
    selectText(operatorList_, OperatorItems[0]);
    valueBox_->move(valueBox_->x(), codeValueList_->y());
    // The number of the condition the next add will create.
    rowNumberBox_->setText(QStringLiteral("01"));
}

bool ConditionEditor::selectText(QComboBox* box, const QString& text) {
    const int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) return false;
    box->setCurrentIndex(i);
    return true;
}

void ConditionEditor::showMessage(const QString& text) { MsgBox(text, MsgIcon::Critical, Caption, this); }

const Catalog::ColumnDef* ConditionEditor::chosenColumn() const {
    return Catalog::Column(itemList_->currentText());
}

// The code names of the column's list, read from the store, and the blank that stands for none.
void ConditionEditor::fillCodeValues(const Catalog::ColumnDef& column) {
    // Uses the context's open database when there is one; otherwise the database file is opened
    // for this read. The trailing blank item gives the user a way to choose no value.
    RunAction(Caption, this, [&] {
        // The database the start-up check keeps open; without one, the file is opened for this read.
        std::shared_ptr<Database> db = ctx_.db();
        if (!db) db = Database::OpenDatabase(ctx_.databasePath());
        codeValueList_->addItems(CodeLists::Load(*db, *column.codeList));
        codeValueList_->addItem(QStringLiteral(" "));
    });
}

// valueFromCodeList_ is reset first, so it is true only for a column with a code list. That list
// is cleared and refilled on every change, then left with no selection, so addCondition makes the
// user choose a value.
void ConditionEditor::itemChosen() {
    valueFromCodeList_ = false;
    const Catalog::ColumnDef* column = chosenColumn();
    if (column && column->codeList) {
        codeValueList_->setVisible(true);
        valueBox_->setVisible(false);
        codeValueList_->clear();
        fillCodeValues(*column);
        codeValueList_->setCurrentIndex(-1);
        valueFromCodeList_ = true;
    } else {
        codeValueList_->setVisible(false);
        valueBox_->setVisible(true);
    }
}

void ConditionEditor::pickDate() {
    const QString item = itemList_->currentText();
    if (!WhereClause::IsDateItem(item)) return;
    // The position passed to the date dialog depends on the screen: a 1024-wide screen places it
    // lower.
    const int top = platform().ScreenWidth() == 1024 ? 3000 : 2000;
    // The editor may be closed while the date dialog is open: the box is kept by a guarded pointer.
    const QPointer<QLineEdit> box = valueBox_;
    const auto date = DateDialog::Pick(QStringLiteral("输入“") + item + QStringLiteral("”"), 5800, top, this);
    if (date && box) box->setText(date->toString(QStringLiteral("yyyy-MM-dd")));
}

QString ConditionEditor::chosenValue() const {
    // Reads whichever value editor the current item uses.
    return valueFromCodeList_ ? codeValueList_->currentText() : valueBox_->text();
}

// Column 0 is always renumbered from r. The logic cell is written only when withLogic is set and
// otherwise keeps its old text.
void ConditionEditor::writeRow(int r, bool withLogic) {
    conditionGrid_->SetTextMatrix(r, 0, TwoDigits(r));
    if (withLogic) conditionGrid_->SetTextMatrix(r, 1, logicList_->currentText());
    conditionGrid_->SetTextMatrix(r, 2, itemList_->currentText());
    conditionGrid_->SetTextMatrix(r, 3, operatorList_->currentText());
    conditionGrid_->SetTextMatrix(r, 4, chosenValue());
}

void ConditionEditor::addCondition() {
    if (itemList_->currentIndex() < 0) return showMessage(QStringLiteral("请选择查询项目！"));
    if (operatorList_->currentIndex() < 0) return showMessage(QStringLiteral("请选择条件关系！"));
    if (valueFromCodeList_) {
        if (codeValueList_->currentIndex() < 0) return showMessage(QStringLiteral("请选择查询信息！"));
    } else if (valueBox_->text().trimmed().isEmpty()) {
        return showMessage(QStringLiteral("请输入查询信息！"));
    }

    // Computed before the increment: the logic list turns on once a first condition exists, ready
    // for the second one.
    logicList_->setEnabled(conditionCount_ != 0);
    // The new condition's row index equals the new count, so the conditions always occupy rows
    // 1..count.
    const int n = ++conditionCount_;
    // The grid's empty design row serves the first condition.
    if (n > 1) conditionGrid_->SetRows(conditionGrid_->Rows() + 1);
    // Restores a condition row after the grid has shrunk to the header. With one condition in two
    // rows, a delete leaves one row and a count of 0; the next add has n = 1, skips the growth
    // above, and this line brings the grid back to two rows.
    if (conditionGrid_->Rows() <= 1) conditionGrid_->SetRows(conditionGrid_->Rows() + 1);
    rowNumberBox_->setText(TwoDigits(n));
    writeRow(n, true);
    // Row 1 is the first condition and never carries a logic word, whatever the list shows.
    conditionGrid_->SetTextMatrix(1, 1, QString());
    changeButton_->setEnabled(true);
    deleteButton_->setEnabled(true);
    queryButton_->setEnabled(true);
}

void ConditionEditor::changeCondition() {
    if (valueFromCodeList_ && codeValueList_->currentIndex() < 0)
        return showMessage(QStringLiteral("请选择查询信息！"));
    if (!valueFromCodeList_ && valueBox_->text().trimmed().isEmpty())
        return showMessage(QStringLiteral("请输入查询信息！"));
    const int r = conditionGrid_->RowSel();
    // Only a condition row can be changed; the header row stays as it is.
    if (r < 1 || r > conditionCount_) return;
    // The logic word is written only when other conditions exist; row 1 is blanked again below in
    // case it was the row changed.
    writeRow(r, conditionCount_ > 1);
    conditionGrid_->SetTextMatrix(1, 1, QString());
}

void ConditionEditor::deleteCondition() {
    // Shifts every row below the selection up by one and renumbers it, then drops the last row.
    // For example, with 4 rows (3 conditions) and row 2 selected, row 3 moves to row 2 as "02",
    // the grid becomes 3 rows, and the count becomes 2.
    const int rows = conditionGrid_->Rows();
    if (rows <= 1) return;
    const int sel = conditionGrid_->RowSel();
    if (sel < 1 || sel > conditionCount_) return;
    for (int i = sel + 1; i < rows; ++i) {
        for (int c = 0; c < 5; ++c) conditionGrid_->SetTextMatrix(i - 1, c, conditionGrid_->TextMatrix(i, c));
        conditionGrid_->SetTextMatrix(i - 1, 0, TwoDigits(i - 1));
    }
    // The row that moves into first place may carry a logic word, which the first condition must
    // not have.
    conditionGrid_->SetTextMatrix(1, 1, QString());
    conditionGrid_->SetRows(rows - 1);
    --conditionCount_;
    // With only the header left, there is nothing to change, delete or query.
    if (conditionGrid_->Rows() <= 1) {
        changeButton_->setEnabled(false);
        deleteButton_->setEnabled(false);
        queryButton_->setEnabled(false);
    }
}

void ConditionEditor::conditionSelected() {
    // Ignores clicks while the table has no condition: the design row's number cell is still
    // empty.
    if (conditionGrid_->Rows() <= 1 || conditionGrid_->TextMatrix(1, 0).isEmpty()) return;
    const int r = conditionGrid_->Row();
    if (r < 1) return;
    rowNumberBox_->setText(conditionGrid_->TextMatrix(r, 0));
    // Row 1 has no logic word, so the logic list stays disabled while it is edited.
    if (r < 2) {
        logicList_->setEnabled(false);
    } else {
        logicList_->setEnabled(true);
        // A text the list lacks shows the message and stops loading the rest of the row.
        if (!selectText(logicList_, conditionGrid_->TextMatrix(r, 1))) return showMessage(Texts::ListValueMissing);
    }
    if (!selectText(itemList_, conditionGrid_->TextMatrix(r, 2))) return showMessage(Texts::ListValueMissing);
    // Refills the code list for the row's item before its value is selected from that list.
    itemChosen();
    if (!selectText(operatorList_, conditionGrid_->TextMatrix(r, 3))) return showMessage(Texts::ListValueMissing);
    if (valueFromCodeList_) {
        valueBox_->setVisible(false);
        codeValueList_->setVisible(true);
        if (!selectText(codeValueList_, conditionGrid_->TextMatrix(r, 4)))
            return showMessage(Texts::ListValueMissing);
    } else {
        codeValueList_->setVisible(false);
        valueBox_->setVisible(true);
        valueBox_->setText(conditionGrid_->TextMatrix(r, 4));
    }
}

void ConditionEditor::cancel() {
    // Leaves result_ as nullopt; hiding the dialog ends exec in Edit.
    result_.reset();
    hide();
}

// 查  询: the clause of the condition table. On success (and when there is no condition, or a row
// cannot be read) the editor hides; a value that is not a number or a date shows its message and
// the editor stays open with an empty result.
void ConditionEditor::runQuery() {
    // An empty string rather than nullopt, so any non-Ok status that still hides makes Edit return
    // an empty clause.
    result_ = QString();
    const WhereClauseResult r = WhereClause::Build(conditions());
    if (r.status == WhereClauseResult::Ok) {
        result_ = r.clause;
    } else {
        showMessage(r.message);
        // A value that is not a number or a date is the user's to correct: the editor stays open.
        if (r.status == WhereClauseResult::BadValue) return;
    }
    hide();
}

// Esc and the close route go through cancel, so the dialog only hides, keeps its conditions, and
// returns nullopt.
void ConditionEditor::reject() { cancel(); }

QList<ConditionRow> ConditionEditor::conditions() const {
    QList<ConditionRow> rows;
    // Bounded by both the count and the grid's row count, so a grid with fewer rows than the count
    // is never read past its end.
    for (int r = 1; r <= conditionCount_ && r < conditionGrid_->Rows(); ++r)
        rows.append({conditionGrid_->TextMatrix(r, 1), conditionGrid_->TextMatrix(r, 2),
                     conditionGrid_->TextMatrix(r, 3), conditionGrid_->TextMatrix(r, 4)});
    return rows;
}

void ConditionEditor::changeEvent(QEvent* e) {
    // Updates the location text each time the dialog becomes the active window, not only when it
    // is first shown.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Location::Set(ctx_.appTitle() + QStringLiteral("\\信息查询"));
    QDialog::changeEvent(e);
}

void ConditionEditor::showEvent(QShowEvent* e) {
    Location::Set(ctx_.appTitle() + QStringLiteral("\\信息查询"));
    QDialog::showEvent(e);
}

bool ConditionEditor::eventFilter(QObject* o, QEvent* e) {
    // The event is passed on unchanged, so the box still gets its normal mouse handling after the
    // date dialog.
    if (o == valueBox_ && e->type() == QEvent::MouseButtonRelease) pickDate();
    return QDialog::eventFilter(o, e);
}
