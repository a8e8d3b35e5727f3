/*
 * Runs a modal dialog in which the user builds a list of query conditions and turns it into a
 * where clause. The strip's editors pick a logic word, a query item, an operator and a value,
 * which is typed into Text1 or, for items with a code table, chosen from Combo3. Command2 appends
 * these as a grid row, Command1 rewrites the selected row, Command3 deletes it, and a grid click
 * loads a row back into the editors. Grid rows 1 to ModVurn::ConditionCount hold the conditions,
 * and ModVurn::CodedItemChosen says which value editor applies. Command5 calls BuildWhereClause,
 * which stores the clause in ModVurn::QueryWhere; cancelling clears it. Instance creates the one
 * dialog and runs Load after the constructor has built the controls.
 */
#include "frmmany.h"

#include "datacontrol.h"
#include "frmcalendar.h"
#include "frmmanage.h"
#include "frmquery.h"
#include "modvurn.h"
#include "msflexgrid.h"
#include "openers.h"
#include "platform.h"
#include "query_texts.h"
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

// The one dialog; Instance creates it, and both Unload and the destructor reset this pointer.
FrmMany* FrmMany::instance_ = nullptr;

const QString FrmMany::Caption = QStringLiteral("查询条件设置");
// The grid stores these texts whole, Chinese words included, and MSFlexGrid_Click finds them again
// by exact text, so changing one stops rows written with the old text from loading back.
const QStringList FrmMany::OperatorItems = {QStringLiteral("=    等于"), QStringLiteral("<>   不等于"),
                                            QStringLiteral(">    大于"), QStringLiteral(">=   大于等于"),
                                            QStringLiteral("<    小于"), QStringLiteral("<=   小于等于"),
                                            QStringLiteral("Like 包含"), QStringLiteral("Not Like不包含")};
const QStringList FrmMany::LogicItems = {QStringLiteral("AND 并且"), QStringLiteral("OR  或者")};
// The line breaks are part of the text, so the help wraps exactly where these lines end.
const QString FrmMany::HelpText = QStringLiteral(
    "    多项查询前必须先“增加条件”，即在“查询项目”列表中选择要查询的字段，在“条件关系”\n"
    "列表中选择关系符，并选择或输入“查询信息”后，再点击“增加条件”键。“修改条件”时，必须\n"
    "在“查询条件信息表”中选择一行，再在“查询条件编辑区”各下拉列表中选择或输入相应的值后，\n"
    "点击“确认修改”键。“删除条件”时，也必须先选择一行，再点击“删除条件”键。多于一个条件\n"
    "时需选择“逻辑关系”。按需要设置好所有查询条件后，最后点击“查询”键即可进行多项查询。\n");

namespace {

// Window size and the grid's place, in twips.
constexpr int kWidth = 9600, kHeight = 6600;
// kStripTop is the caption strip's top; the editors' strip sits 330 twips below it.
constexpr int kGridLeft = 150, kGridTop = 420, kGridWidth = 9300, kGridHeight = 2500;
constexpr int kStripTop = 3060, kStripHeight = 360;
// Column widths as fractions of the grid's width.
constexpr double kColumnFractions[5] = {0.08, 0.145, 0.25, 0.21, 0.303};

// Zero-padded to two digits: 3 gives "03", 12 gives "12".
QString TwoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Converts a rectangle in twips to pixels through Vb::Px before placing the widget.
void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Vb::Px(left), Vb::Px(top), Vb::Px(width), Vb::Px(height));
}

}  // namespace

// Later calls return the same dialog, still holding its conditions.
FrmMany* FrmMany::Instance() {
    if (!instance_) {
        instance_ = new FrmMany();
        instance_->Load();
    }
    return instance_;
}

bool FrmMany::IsLoaded() { return instance_ != nullptr; }

void FrmMany::Unload() {
    delete instance_;
    instance_ = nullptr;
}

// exec blocks until the dialog is hidden by Command4_Click, reject or BuildWhereClause.
void FrmMany::ShowModal(QWidget* caller) {
    FrmMany* f = Instance();
    Q_UNUSED(caller);
    f->exec();
}

FrmMany::FrmMany() : QDialog(nullptr) {
    setObjectName(QStringLiteral("FrmMany"));
    setWindowTitle(Caption);
    // A title bar without buttons: the dialog is left through its own buttons only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);
    // Fixed size, centred on the primary screen's available area when there is a primary screen.
    setFixedSize(Vb::Px(kWidth), Vb::Px(kHeight));
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    BuildControls();
}

// Keeps instance_ from pointing at a deleted dialog when the dialog is destroyed other than
// through Unload.
FrmMany::~FrmMany() {
    if (instance_ == this) instance_ = nullptr;
}

void FrmMany::BuildControls() {
    const QFont font = Vb::Font(QStringLiteral("宋体"), 10.5);

    Label2 = new QLabel(QStringLiteral("查询条件信息表"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    Vb::SetColors(Label2, 0x8000000F, 0x000080FF);
    Label2->setAlignment(Qt::AlignCenter);
    Place(Label2, kGridLeft, 90, kGridWidth, 300);

    MSFlexGrid = new ::MSFlexGrid(this);
    MSFlexGrid->setObjectName(QStringLiteral("MSFlexGrid"));
    Place(MSFlexGrid, kGridLeft, kGridTop, kGridWidth, kGridHeight);
    // A header row and one empty row; the empty row takes the first condition.
    MSFlexGrid->SetCols(5);
    MSFlexGrid->SetRows(2);
    MSFlexGrid->SetFixedRows(1);
    MSFlexGrid->SetFixedCols(0);
    MSFlexGrid->SetSelectionMode(::MSFlexGrid::SelByRow);
    MSFlexGrid->SetBackColor(0x80000018);
    MSFlexGrid->SetForeColor(0x00808000);
    MSFlexGrid->SetBackColorFixed(0x00FFC0C0);
    MSFlexGrid->SetForeColorFixed(0x000000FF);
    MSFlexGrid->SetBackColorSel(0x00C0FFC0);
    MSFlexGrid->SetForeColorSel(0x00FF0000);
    MSFlexGrid->SetBackColorBkg(0x00FFFFFF);
    MSFlexGrid->SetGridColor(0x00C0C0C0);
    // Rows are at least 320 twips high.
    MSFlexGrid->verticalHeader()->setMinimumSectionSize(Vb::Px(320));
    MSFlexGrid->verticalHeader()->setDefaultSectionSize(Vb::Px(320));
    connect(MSFlexGrid, &::MSFlexGrid::Click, this, &FrmMany::MSFlexGrid_Click);

    // Column captions of the edit strip, one over each editor.
    Picture2[0] = new QWidget(this);
    Picture2[0]->setObjectName(QStringLiteral("Picture2(0)"));
    Picture2[0]->setToolTip(QStringLiteral("查询条件编辑区"));
    Place(Picture2[0], kGridLeft, kStripTop, kGridWidth, 300);
    // Picture2[2] holds the editors, one under each caption.
    Picture2[2] = new QWidget(this);
    Picture2[2]->setObjectName(QStringLiteral("Picture2(2)"));
    Picture2[2]->setToolTip(QStringLiteral("用户信息编辑区"));
    Picture2[2]->setAutoFillBackground(true);
    Vb::SetColors(Picture2[2], 0x00C0FFC0, 0x00000000);
    Place(Picture2[2], kGridLeft, kStripTop + 330, kGridWidth, kStripHeight + 60);

    // index is the Label1 slot each caption is stored in; 序号 takes slot 7.
    const struct {
        int index;
        const char* text;
    } captions[5] = {{7, "序号"}, {1, "逻辑关系"}, {2, "查询项目"}, {3, "条件关系"}, {4, "查询信息"}};
    int left = 0;
    int lefts[5], widths[5];
    for (int c = 0; c < 5; ++c) {
        // The caption widths use the same fractions as the grid's columns in Load, so each caption
        // stands over its column; 0.145 × 9300 = 1348.5 rounds half to even to 1348.
        widths[c] = Vb::RoundHalfEven(kColumnFractions[c] * kGridWidth);
        lefts[c] = left;
        QLabel* l = new QLabel(QString::fromUtf8(captions[c].text), Picture2[0]);
        l->setObjectName(QStringLiteral("Label1(%1)").arg(captions[c].index));
        l->setFont(Vb::Font(QStringLiteral("仿宋_GB2312"), 12));
        Vb::SetColors(l, 0x8000000F, 0x000000FF);
        l->setAlignment(Qt::AlignCenter);
        l->setFrameStyle(c > 0 ? QFrame::NoFrame : QFrame::NoFrame);
        Place(l, left, 0, widths[c], 300);
        Label1[captions[c].index] = l;
        if (c > 0) {  // a thin separator before every caption but the first
            QFrame* line = new QFrame(Picture2[0]);
            line->setFrameShape(QFrame::VLine);
            line->setFrameShadow(QFrame::Sunken);
            // A 30-twip line centred on the boundary between two captions.
            Place(line, left - 15, 0, 30, 300);
        }
        left += widths[c];
    }

    // Places an editor in column c of the strip, inset 15 twips on each side.
    auto editor = [&](auto* w, const char* name, int c, quint32 fore) {
        w->setObjectName(QString::fromLatin1(name));
        w->setFont(font);
        Vb::SetColors(w, 0x00C0FFC0, fore);
        Place(w, lefts[c] + 15, 30, widths[c] - 30, kStripHeight);
        return w;
    };
    Text0 = editor(new QLineEdit(Picture2[2]), "Text0", 0, 0x00FF00FF);
    // Shows the number of the condition being edited; the user cannot type in it.
    Text0->setReadOnly(true);
    Text0->setMaxLength(8);
    Text0->setAlignment(Qt::AlignCenter);
    Combo0 = editor(new QComboBox(Picture2[2]), "Combo0", 1, 0x00FF00FF);
    Combo0->addItems(LogicItems);
    Combo1 = editor(new QComboBox(Picture2[2]), "Combo1", 2, 0x00FF00FF);
    Combo2 = editor(new QComboBox(Picture2[2]), "Combo2", 3, 0x00FF00FF);
    Combo2->addItems(OperatorItems);
    // Combo3 and Text1 share the value column, and Combo1_Click shows just one of them.
    Combo3 = editor(new QComboBox(Picture2[2]), "Combo3", 4, 0x000000FF);
    Combo3->setVisible(false);
    Text1 = editor(new QLineEdit(Picture2[2]), "Text1", 4, 0x000000FF);
    Text1->setAlignment(Qt::AlignCenter);
    // The filter turns a click in Text1 into Text1_Click, which offers the calendar for date
    // items.
    Text1->installEventFilter(this);
    // activated fires only on the user's choice, so code that sets Combo1 itself calls
    // Combo1_Click afterwards, as Load and MSFlexGrid_Click do.
    connect(Combo1, &QComboBox::activated, this, [this](int) { Combo1_Click(); });

    Frame1 = new QGroupBox(QStringLiteral("说明"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    Frame1->setStyleSheet(QStringLiteral("QGroupBox { color: #0000FF; }"));
    Place(Frame1, kGridLeft, 3900, kGridWidth, 1900);
    Text2 = new QPlainTextEdit(Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setFrameStyle(QFrame::NoFrame);
    Text2->setFont(Vb::Font(QStringLiteral("宋体"), 9));
    Text2->setPlainText(HelpText);
    Text2->viewport()->setAutoFillBackground(false);
    Text2->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    Place(Text2, 120, 300, kGridWidth - 240, 1500);

    struct Button {
        QPushButton** member;
        const char* name;
        const char* caption;
        const char* tip;
    };
    const Button buttons[5] = {
        {&Command1, "Command1", "确认修改",
         "在“查询条件信息表”选择一条件后，再在“查询条件编辑区”修改，并点击此键确认。同时更新“查询条件信息表”"
         "。"},
        {&Command2, "Command2", "增加条件",
         "在“查询条件编辑区”输入区某一条件并点击此键确认。同时“查询条件信息表”将显示新增加的条件。"},
        {&Command3, "Command3", "删除条件",
         "在“查询条件信息表”选择一条件，并点击此键确认。要删除的条件将在“查询条件信息表”中消失。"},
        {&Command4, "Command4", "取消返回", "点击“取消返回”键后，此前的操作全部无效。"},
        {&Command5, "Command5", "查  询", "点击此键后开始查询。"},
    };
    for (int i = 0; i < 5; ++i) {
        QPushButton* b = new QPushButton(QString::fromUtf8(buttons[i].caption), this);
        b->setObjectName(QString::fromLatin1(buttons[i].name));
        b->setToolTip(QString::fromUtf8(buttons[i].tip));
        b->setFont(font);
        // None of the buttons is auto-default, so Enter in an editor presses none of them.
        b->setAutoDefault(false);
        Vb::SetColors(b, 0x00C0E0FF, 0x00000000);
        // Five buttons 1800 twips apart starting at 600 twips, each 1400 twips wide.
        Place(b, 600 + i * 1800, 5940, 1400, 420);
        *buttons[i].member = b;
    }
    connect(Command1, &QPushButton::clicked, this, &FrmMany::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmMany::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmMany::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FrmMany::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &FrmMany::Command5_Click);
}

void FrmMany::Load() {
    using namespace ModVurn;
    // The query items: the code tables and the fields alternately, then 成果简介.
    if (CodeTableNames.size() < 5 || FieldNames.size() < 7) {
        // Without enough names the message is shown, and the item list and grid headings stay
        // unset.
        ShowMessage(EngineErrorText(EngineErr::NoSuchField));
        return;
    }
    // CodeTableNames[i] then FieldNames[i] for i from 0 to 4, then FieldNames 5 and 6 and 成果简介:
    // thirteen items in all.
    for (int i = 0; i < 5; ++i) {
        Combo1->addItem(CodeTableNames[i]);
        Combo1->addItem(FieldNames[i]);
    }
    Combo1->addItem(FieldNames[5]);
    Combo1->addItem(FieldNames[6]);
    Combo1->addItem(QStringLiteral("成果简介"));
    // A selection made in code does not emit activated, so Combo1_Click is called here to set up
    // the value editor for 成果名称.
    if (SelectText(Combo1, QStringLiteral("成果名称"))) Combo1_Click();

    ConditionCount = 0;

    // The column widths use the grid's own width and the same fractions as the captions.
    const int w = MSFlexGrid->Width();
    for (int c = 0; c < 5; ++c) {
        MSFlexGrid->SetFixedAlignment(c, 3);
        MSFlexGrid->SetColWidth(c, Vb::RoundHalfEven(kColumnFractions[c] * w));
    }
    const QStringList headings = {QStringLiteral("序号"), QStringLiteral("逻辑关系"),
                                  QStringLiteral("查询项目"), QStringLiteral("条件关系"),
                                  QStringLiteral("查询信息")};
    for (int c = 0; c < 5; ++c) MSFlexGrid->SetTextMatrix(0, c, headings[c]);

    // Until a condition is added only 增加条件 works; the logic box stays off because the first
    // condition takes no logic word.
    Combo0->setEnabled(false);
    Command1->setEnabled(false);
    Command3->setEnabled(false);
    Command5->setEnabled(false);

    SelectText(Combo0, LogicItems[0]);
    SelectText(Combo2, OperatorItems[0]);
    // Text1 takes Combo3's vertical position so that swapping the two does not move the value
    // column.
    Text1->move(Text1->x(), Combo3->y());
    // The number the first condition will get.
    Text0->setText(QStringLiteral("01"));
}

// Exact, case-sensitive match; when nothing matches, the current selection is left as it is and
// false is returned.
bool FrmMany::SelectText(QComboBox* box, const QString& text) {
    const int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) return false;
    box->setCurrentIndex(i);
    return true;
}

void FrmMany::ShowMessage(const QString& text) { MsgBox(text, MsgIcon::Critical, Caption, this); }

void FrmMany::Combo1_Click() {
    // Reset to 0, meaning a typed value, and set to -1 below for a coded item; every reader tests
    // it only for non-zero.
    ModVurn::CodedItemChosen = 0;
    const QString item = Combo1->currentText();
    const int i = ModVurn::CodeTableNames.indexOf(item);
    // Only the first five code table names count, matching the five that Load adds.
    if (i >= 0 && i < 5) {
        // The value is one of the code names the maintenance window lists (loading it hidden).
        Combo3->setVisible(true);
        Text1->setVisible(false);
        Combo3->clear();
        FrmManage* manage = FrmManage::Instance();
        // The code values are copied from the maintenance window's i-th combo box; if that box is
        // missing, the function stops with the value editors already swapped and Combo3 empty.
        QComboBox* source = manage->Combo1[i];
        if (!source) {
            ShowMessage(EngineErrorText(EngineErr::Generic));
            return;
        }
        for (int k = 0; k < source->count(); ++k) Combo3->addItem(source->itemText(k));
        // No value is preselected, so Command2 and Command1 demand a choice.
        Combo3->setCurrentIndex(-1);
        ModVurn::CodedItemChosen = -1;
    } else {
        Combo3->setVisible(false);
        Text1->setVisible(true);
    }
}

void FrmMany::Text1_Click() {
    const QString item = Combo1->currentText();
    if (!WhereClause::IsDateItem(item)) return;
    // The calendar's top position depends on whether the screen is 1024 wide.
    const int top = platform().ScreenWidth() == 1024 ? 3000 : 2000;
    // The calendar writes the chosen date into DateTargetBox.
    ModVurn::DateTargetBox = Text1;
    FrmCalendar::Run(QStringLiteral("输入“") + item + QStringLiteral("”"), 5800, top, this);
}

QString FrmMany::ChosenValue() const {
    return ModVurn::CodedItemChosen ? Combo3->currentText() : Text1->text();
}

// Column 0 gets the row number, column 1 the logic word only when withLogic is set, and columns 2
// to 4 the item, operator and value.
void FrmMany::WriteRow(int r, bool withLogic) {
    MSFlexGrid->SetTextMatrix(r, 0, TwoDigits(r));
    if (withLogic) MSFlexGrid->SetTextMatrix(r, 1, Combo0->currentText());
    MSFlexGrid->SetTextMatrix(r, 2, Combo1->currentText());
    MSFlexGrid->SetTextMatrix(r, 3, Combo2->currentText());
    MSFlexGrid->SetTextMatrix(r, 4, ChosenValue());
}

// The checks run in the order item, operator, value; the first failure shows its message and
// nothing is added.
void FrmMany::Command2_Click() {
    using ModVurn::ConditionCount;
    if (Combo1->currentIndex() < 0) return ShowMessage(QStringLiteral("请选择查询项目！"));
    if (Combo2->currentIndex() < 0) return ShowMessage(QStringLiteral("请选择条件关系！"));
    if (ModVurn::CodedItemChosen) {
        if (Combo3->currentIndex() < 0) return ShowMessage(QStringLiteral("请选择查询信息！"));
    } else if (Text1->text().trimmed().isEmpty()) {
        return ShowMessage(QStringLiteral("请输入查询信息！"));
    }

    // The logic box is enabled once one condition exists, so a logic word is chosen from the
    // second condition on.
    Combo0->setEnabled(ConditionCount != 0);
    const int n = ++ConditionCount;
    // The grid's empty design row serves the first condition.
    if (n > 1) MSFlexGrid->SetRows(MSFlexGrid->Rows() + 1);
    // Once every condition has been deleted the grid has only its header row, so the first new
    // condition needs its row added back.
    if (MSFlexGrid->Rows() <= 1) MSFlexGrid->SetRows(MSFlexGrid->Rows() + 1);
    Text0->setText(TwoDigits(n));
    WriteRow(n, true);
    // Row 1 never shows a logic word: WriteRow writes one and this line clears it.
    MSFlexGrid->SetTextMatrix(1, 1, QString());
    Command1->setEnabled(true);
    Command3->setEnabled(true);
    Command5->setEnabled(true);
}

void FrmMany::Command1_Click() {
    if (ModVurn::CodedItemChosen && Combo3->currentIndex() < 0)
        return ShowMessage(QStringLiteral("请选择查询信息！"));
    if (!ModVurn::CodedItemChosen && Text1->text().trimmed().isEmpty())
        return ShowMessage(QStringLiteral("请输入查询信息！"));
    // The row changed is the grid's selected row, not the one numbered in Text0.
    const int r = MSFlexGrid->RowSel();
    // Only a condition row can be changed; the header row stays as it is.
    if (r < 1 || r > ModVurn::ConditionCount) return;
    // A logic word is written only when there is more than one condition; row 1's is cleared again
    // below.
    WriteRow(r, ModVurn::ConditionCount > 1);
    MSFlexGrid->SetTextMatrix(1, 1, QString());
}

void FrmMany::Command3_Click() {
    const int rows = MSFlexGrid->Rows();
    if (rows <= 1) return;
    const int sel = MSFlexGrid->RowSel();
    if (sel < 1 || sel > ModVurn::ConditionCount) return;
    // Each row below the deleted one moves up and is renumbered; deleting row 2 of three copies
    // row 3 to row 2 as "02".
    for (int i = sel + 1; i < rows; ++i) {
        for (int c = 0; c < 5; ++c) MSFlexGrid->SetTextMatrix(i - 1, c, MSFlexGrid->TextMatrix(i, c));
        MSFlexGrid->SetTextMatrix(i - 1, 0, TwoDigits(i - 1));
    }
    // The row moved up may now be row 1, which carries no logic word.
    MSFlexGrid->SetTextMatrix(1, 1, QString());
    MSFlexGrid->SetRows(rows - 1);
    --ModVurn::ConditionCount;
    // With only the header row left, only adding stays enabled.
    if (MSFlexGrid->Rows() <= 1) {
        Command1->setEnabled(false);
        Command3->setEnabled(false);
        Command5->setEnabled(false);
    }
}

void FrmMany::MSFlexGrid_Click() {
    // Does nothing before any condition has been added, while the design row is still empty.
    if (MSFlexGrid->Rows() <= 1 || MSFlexGrid->TextMatrix(1, 0).isEmpty()) return;
    const int r = MSFlexGrid->Row();
    if (r < 1) return;
    Text0->setText(MSFlexGrid->TextMatrix(r, 0));
    // Row 1 has no logic word, so the logic box is disabled for it.
    if (r < 2) {
        Combo0->setEnabled(false);
    } else {
        Combo0->setEnabled(true);
        if (!SelectText(Combo0, MSFlexGrid->TextMatrix(r, 1))) return ShowMessage(Texts::ListValueMissing);
    }
    if (!SelectText(Combo1, MSFlexGrid->TextMatrix(r, 2))) return ShowMessage(Texts::ListValueMissing);
    // Called before the operator and value are read, so Combo3 already holds the item's codes when
    // its value is selected.
    Combo1_Click();
    if (!SelectText(Combo2, MSFlexGrid->TextMatrix(r, 3))) return ShowMessage(Texts::ListValueMissing);
    if (ModVurn::CodedItemChosen) {
        Text1->setVisible(false);
        Combo3->setVisible(true);
        if (!SelectText(Combo3, MSFlexGrid->TextMatrix(r, 4))) return ShowMessage(Texts::ListValueMissing);
    } else {
        Combo3->setVisible(false);
        Text1->setVisible(true);
        Text1->setText(MSFlexGrid->TextMatrix(r, 4));
    }
}

// QueryWhere is left empty, which the caller sees as no query; hide ends exec.
void FrmMany::Command4_Click() {
    ModVurn::QueryWhere.clear();
    hide();
}

void FrmMany::Command5_Click() { BuildWhereClause(); }

// Escape and closing the dialog act like 取消返回.
void FrmMany::reject() { Command4_Click(); }

// Rows 1 to ConditionCount, never past the grid's last row, each given as logic, item, operator
// and value.
QList<ConditionRow> FrmMany::Conditions() const {
    QList<ConditionRow> rows;
    for (int r = 1; r <= ModVurn::ConditionCount && r < MSFlexGrid->Rows(); ++r)
        rows.append({MSFlexGrid->TextMatrix(r, 1), MSFlexGrid->TextMatrix(r, 2), MSFlexGrid->TextMatrix(r, 3),
                     MSFlexGrid->TextMatrix(r, 4)});
    return rows;
}

// Both handlers set the program's location text whenever the dialog comes forward.
void FrmMany::changeEvent(QEvent* e) {
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息查询"));
    QDialog::changeEvent(e);
}

void FrmMany::showEvent(QShowEvent* e) {
    Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息查询"));
    QDialog::showEvent(e);
}

bool FrmMany::eventFilter(QObject* o, QEvent* e) {
    // The event is passed on, so Text1 still handles the click as usual.
    if (o == Text1 && e->type() == QEvent::MouseButtonRelease) Text1_Click();
    return QDialog::eventFilter(o, e);
}

void BuildWhereClause() {
    FrmMany* form = FrmMany::Instance();
    // Cleared first, so every path that does not succeed leaves QueryWhere empty.
    ModVurn::QueryWhere.clear();
    auto show = [&](const QString& text) { MsgBox(text, MsgIcon::Critical, FrmMany::Caption, form); };

    const QList<ConditionRow> rows = form->Conditions();
    QStringList fields;
    // Field names are read only when there are conditions to check against them.
    if (!rows.isEmpty()) {
        // The field names as the table spells them: from the query window's cursor over the same
        // table when it is open (no need to load another window for that), otherwise from the
        // maintenance window's cursor.
        try {
            Recordset* rs = FrmQuery::IsLoaded() ? FrmQuery::Instance()->Records() : nullptr;
            // Falls back to the maintenance window's data control when the query window has no
            // cursor.
            if (!rs) rs = FrmManage::Instance()->Data1->recordset();
            if (!rs)
                throw EngineError(EngineErr::NoCurrentRecord, EngineErrorText(EngineErr::NoCurrentRecord));
            for (const FieldDef& f : rs->FieldDefs()) fields << f.name;
        } catch (const EngineError& e) {
            show(e.description());
            form->hide();
            return;
        }
    }

    const WhereClauseResult r = WhereClause::Build(rows, fields);
    if (r.status == WhereClauseResult::Ok) {
        ModVurn::QueryWhere = r.clause;
    } else {
        show(r.message);
        // A value that is not a number or a date is the user's to correct: the editor stays open.
        if (r.status == WhereClauseResult::BadValue) return;
    }
    // Any status other than BadValue also closes the dialog, with QueryWhere left empty.
    form->hide();
}
