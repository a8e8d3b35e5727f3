/*
 * Implements a single browse-and-query window over the 科研成果 table. A DataControl supplies the
 * recordset, an MSFlexGrid bound to it lists the records, and the group box above shows the
 * current record's fields, picture and code lists, none of which the user can edit. Instance()
 * builds the one window and runs Load(), which opens the shared database, reapplies any saved
 * ModVurn::QueryWhere clause, fills the five code lists and shows the first record. Navigation
 * buttons and grid clicks move the recordset cursor, then MoveHighlight repaints grid rows and
 * ShowCurrentRecord refreshes the fields and counters. The query buttons replace the record source
 * through OpenSource, and closing clears instance_ so the next Instance() builds a fresh window.
 */
#include "frmquery.h"

#include "convert.h"
#include "document.h"
#include "datacontrol.h"
#include "frmmanage.h"
#include "frmmany.h"
#include "frmsort.h"
#include "modvurn.h"
#include "msflexgrid.h"
#include "openers.h"
#include "platform.h"
#include "query_texts.h"
#include "recordgrid.h"
#include "spreadsheet.h"
#include "vb.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

// The one live window, or null; Instance() creates it, while Unload, the destructor and an
// accepted closeEvent reset it so a deleted window is never handed out.
FrmQuery* FrmQuery::instance_ = nullptr;
// Used as the window title and as the title of every error box raised through ShowError.
const QString FrmQuery::Caption = QStringLiteral("科研成果信息查询");

namespace {

// Window size in the units Vb::Px converts, like every coordinate passed to Place below.
constexpr int kWidth = 12600, kHeight = 8460;
const QString kTable = QStringLiteral("科研成果");
// The trailing space matters: a where-clause is appended directly, as in kSelect + QueryWhere.
const QString kSelect = QStringLiteral("SELECT * FROM 科研成果 WHERE ");

// Converts all four values through Vb::Px, so layout numbers stay in the same units as kWidth and
// kHeight.
void Place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(Vb::Px(left), Vb::Px(top), Vb::Px(width), Vb::Px(height));
}

// The fields shown in Text1(0..6) and the code fields in Combo1(0..4), by index.
const char* const kTextFields[7] = {"成果名称", "起始时间", "终止时间", "鉴定时间",
                                    "项目人员", "获奖时间", "奖金总额"};
// Order matches Combo1 indices and the code tables read in FillCodeLists, so index i names the
// same field in all three places.
const char* const kCodeFields[5] = {"成果分类", "项目分类", "鉴定单位", "奖励等级", "奖励部门"};

// Matching is exact and case-sensitive; on no match the current choice is left unchanged and false
// lets the caller report the missing value.
bool SelectText(QComboBox* box, const QString& text) {
    const int i = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0) return false;
    box->setCurrentIndex(i);
    return true;
}

}  // namespace

// Load() runs only once, on first creation; later calls return the existing window without
// reloading data.
FrmQuery* FrmQuery::Instance() {
    if (!instance_) {
        instance_ = new FrmQuery();
        instance_->Load();
    }
    return instance_;
}

bool FrmQuery::IsLoaded() { return instance_ != nullptr; }

// instance_ is cleared before delete so the destructor's own check finds nothing left to reset.
void FrmQuery::Unload() {
    if (!instance_) return;
    FrmQuery* f = instance_;
    instance_ = nullptr;
    delete f;
}

void FrmQuery::Open() {
    FrmQuery* f = Instance();
    f->show();
    f->raise();
    f->activateWindow();
}

FrmQuery::FrmQuery() : QWidget(nullptr) {
    setObjectName(QStringLiteral("FrmQuery"));
    setWindowTitle(Caption);
    // Closing deletes the widget, so any pointer kept to it is invalid after close; instance_ is
    // cleared in closeEvent and the destructor for that reason.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setFixedSize(Vb::Px(kWidth), Vb::Px(kHeight));
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // Centres the fixed-size window on the primary screen's available area; without a primary
        // screen it keeps its default position.
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    BuildControls();
}

FrmQuery::~FrmQuery() {
    if (instance_ == this) instance_ = nullptr;
}

void FrmQuery::BuildControls() {
    const QFont font = Vb::Font(QStringLiteral("宋体"), 10.5);

    // Frame1 holds the record detail controls; they are all children of it and are placed relative
    // to it.
    Frame1 = new QGroupBox(QStringLiteral("成果信息"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    Frame1->setStyleSheet(QStringLiteral("QGroupBox { color: #FF0000; }"));
    Place(Frame1, 120, 60, 12360, 3300);

    Image1 = new QLabel(Frame1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFrameStyle(QFrame::Box | QFrame::Plain);
    Image1->setScaledContents(true);
    Place(Image1, 150, 330, 1425, 1650);
    // Image2 is never shown: it only holds the placeholder picture that ShowPlaceholder copies
    // into Image1 and ShownPictureBytes encodes.
    Image2 = new QLabel(Frame1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setToolTip(QStringLiteral("科研成果照片，图像大小不限，建议图像像素95×110。"));
    Image2->setPixmap(FrmManage::PlaceholderPicture());
    Image2->setVisible(false);
    Place(Image2, 150, 330, 1425, 1650);

    Text2 = new QLineEdit(QStringLiteral("0 / 0"), Frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setReadOnly(true);
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setToolTip(QStringLiteral("当前记录号/总记录数"));
    Text2->setFont(font);
    Vb::SetColors(Text2, 0x00FFFFC0, 0x000000FF);
    Place(Text2, 150, 2100, 1425, 330);

    // Label and field: three columns to the right of the photo, five rows.
    auto field = [&](QWidget* w, const char* label, int col, int row, int span, int height = 360) {
        // Example: col 1, row 2 gives x = 1750 + 2700 = 4450 and y = 330 + 960 = 1290; the label
        // sits at 4450 and the field at 5350, 1700 wide for span 1 or 1700 + 5400 = 7100 for span
        // 3.
        const int x = 1750 + col * 2700, y = 330 + row * 480;
        QLabel* l = new QLabel(QString::fromUtf8(label), Frame1);
        l->setFont(font);
        Vb::SetColors(l, 0x8000000F, 0x00FF0000);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Place(l, x, y, 850, 360);
        w->setFont(font);
        Vb::SetColors(w, 0x00C0FFC0, 0x00FF00FF);
        Place(w, x + 900, y, 1700 + (span - 1) * 2700, height);
    };
    // Text boxes are read-only; maxLength is given per field but has no effect on setText, only on
    // typing.
    auto textBox = [&](int index, int maxLength, const char* tip) {
        QLineEdit* t = new QLineEdit(Frame1);
        t->setObjectName(QStringLiteral("Text1(%1)").arg(index));
        t->setReadOnly(true);
        t->setMaxLength(maxLength);
        t->setAlignment(Qt::AlignCenter);
        if (tip) t->setToolTip(QString::fromUtf8(tip));
        Text1[index] = t;
        return t;
    };
    auto list = [&](int index, const char* tip) {
        QComboBox* c = new QComboBox(Frame1);
        c->setObjectName(QStringLiteral("Combo1(%1)").arg(index));
        c->setToolTip(QString::fromUtf8(tip));
        c->setFocusPolicy(Qt::NoFocus);
        // The filter installed here is eventFilter below, which swallows clicks, keys and wheel
        // events so the shown code cannot be changed.
        c->installEventFilter(this);  // locked: the user cannot change the choice
        Combo1[index] = c;
        return c;
    };
    // The order of these calls sets creation order only; placement comes from each col and row,
    // and Text1 and Combo1 are filled by index, so slots end up in kTextFields and kCodeFields
    // order.
    field(textBox(0, 30, nullptr), "成果名称", 0, 0, 2);
    field(list(0, "成果分类下拉列表内容在“信息编码\\成果分类”中加入"), "成果分类", 2, 0, 1);
    field(list(1, "项目分类下拉列表内容在“信息编码\\项目分类”中加入"), "项目分类", 0, 1, 1);
    field(list(2, "鉴定单位下拉列表内容在“信息编码\\鉴定单位”中加入"), "鉴定单位", 1, 1, 1);
    field(textBox(3, 10, "鉴定时间： YYYY-MM-DD"), "鉴定时间", 2, 1, 1);
    field(textBox(1, 10, "项目起始时间"), "起始时间", 0, 2, 1);
    field(textBox(2, 10, "项目终止时间"), "终止时间", 1, 2, 1);
    field(textBox(5, 10, "获奖时间： YYYY-MM-DD"), "获奖时间", 2, 2, 1);
    field(list(3, "奖励等级下拉列表内容在“信息编码\\奖励等级”中加入"), "奖励等级", 0, 3, 1);
    field(list(4, "奖励部门下拉列表内容在“信息编码\\奖励部门”中加入"), "奖励部门", 1, 3, 1);
    field(textBox(6, 10, nullptr), "奖金总额", 2, 3, 1);
    // The people field spans all three columns and is 700 high instead of the default 360.
    field(textBox(4, 50, nullptr), "项目人员", 0, 4, 3, 700);

    RichTextBox1 = new QTextEdit(Frame1);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setReadOnly(true);
    RichTextBox1->setAcceptRichText(false);
    RichTextBox1->setFont(font);
    Vb::SetColors(RichTextBox1, 0x00C0FFC0, 0x00FF00FF);
    Place(RichTextBox1, 9950, 330, 2300, 2850);

    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Place(Frame2, 120, 3480, 12360, 4200);
    MSFlexGrid1 = new MSFlexGrid(Frame2);
    MSFlexGrid1->setObjectName(QStringLiteral("MSFlexGrid1"));
    Place(MSFlexGrid1, 90, 330, 12180, 3780);
    // The grid layout is applied before the data source is bound; AfterRefill lays it out again
    // for each new result set.
    ApplyRecordGridDesign(MSFlexGrid1, RecordGridKind::Query);
    connect(MSFlexGrid1, &MSFlexGrid::Click, this, &FrmQuery::MSFlexGrid1_Click);

    Label1 = new QLabel(Frame2);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    Vb::SetColors(Label1, 0x8000000F, 0x00FF0000);
    Label1->setToolTip(QStringLiteral("当前记录号/总记录数或满足条件的记录数"));
    Label1->move(Vb::Px(300), Vb::Px(20));

    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    // The grid fills itself from Data1, so each Refresh of Data1 replaces its rows.
    MSFlexGrid1->SetDataSource(Data1);

    struct Button {
        QPushButton** member;
        QString name;
        const char* caption;
        const char* tip;
    };
    // Each entry writes the created button back through member, so Command[0..3] and
    // Command1..Command6 are set by the loop below.
    const Button buttons[10] = {
        {&Command[0], QStringLiteral("Command(0)"), "首记录", "定位到首条记录"},
        {&Command[1], QStringLiteral("Command(1)"), "尾记录", "定位到尾部记录"},
        {&Command[2], QStringLiteral("Command(2)"), "前一条", "记录指针前移一条记录"},
        {&Command[3], QStringLiteral("Command(3)"), "后一条", "记录指针后移一条记录"},
        {&Command1, QStringLiteral("Command1"), "综合查询", "设置组合查询条件，并显示符合条件的信息"},
        {&Command2, QStringLiteral("Command2"), "清除条件", "清除组合查询条件，显示所有记录"},
        {&Command3, QStringLiteral("Command3"), "单项输出", "将选定的一条记录打印输出到Word"},
        {&Command4, QStringLiteral("Command4"), "多项输出", "将全部记录或符合条件的记录打印输出到Excel"},
        {&Command5, QStringLiteral("Command5"), "排序输出", "将全部记录或符合条件的记录有序打印输出到Excel"},
        {&Command6, QStringLiteral("Command6"), "返  回", nullptr},
    };
    for (int i = 0; i < 10; ++i) {
        QPushButton* b = new QPushButton(QString::fromUtf8(buttons[i].caption), this);
        b->setObjectName(buttons[i].name);
        if (buttons[i].tip) b->setToolTip(QString::fromUtf8(buttons[i].tip));
        b->setFont(font);
        Vb::SetColors(b, 0x00C0C0FF, 0x00000000);
        // Buttons sit in one row 1230 apart; for example i = 4 is placed at 150 + 4920 = 5070.
        Place(b, 150 + i * 1230, 7830, 1130, 450);
        *buttons[i].member = b;
    }
    for (int i = 0; i < 4; ++i)
        connect(Command[i], &QPushButton::clicked, this, [this, i] { Command_Click(i); });
    connect(Command1, &QPushButton::clicked, this, &FrmQuery::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmQuery::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmQuery::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FrmQuery::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &FrmQuery::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &FrmQuery::Command6_Click);
}

void FrmQuery::ShowError(const QString& text) { MsgBox(text, MsgIcon::Critical, Caption, this); }

void FrmQuery::ShowFieldError(const EngineError& e) {
    // A stored date the engine cannot convert: tell the user the format dates must have.
    if (e.number() == EngineErr::TypeConversion)
        ShowError(QStringLiteral(
            "请注意“获奖时间、项目起始时间、项目终止时间、鉴定时间”的日期格式为： YYYY-MM-DD"));
    else
        ShowError(e.description());
}

// Null when Data1 has no open recordset, which every caller below checks.
Recordset* FrmQuery::Records() const { return Data1 ? Data1->recordset() : nullptr; }

// On failure the record source has already been replaced and the grid is not laid out again;
// report chooses whether the user sees the error.
bool FrmQuery::OpenSource(const QString& source, bool report) {
    Data1->SetRecordSource(source);
    try {
        Data1->Refresh();
    } catch (const EngineError& e) {
        if (report) ShowError(e.description());
        return false;
    }
    AfterRefill();
    return true;
}

// The grid refilled itself from the new result set: lay it out again. The refill dropped every
// cell colour, so no row is highlighted until the next navigation or grid click.
void FrmQuery::AfterRefill() {
    highlightedRow_ = 0;
    numberedRows_ = -1;
    Recordset* rs = Records();
    const int n = rs ? rs->RecordCount() : 0;
    RecordGridLayout(MSFlexGrid1, n, true);
    numberedRows_ = n;
}

void FrmQuery::Load() {
    using namespace ModVurn;
    // A file locked by another program is reported once, at once: every further open would only
    // wait out the busy timeout again. The window then opens empty.
    const auto checkError = CheckDatabase();
    // When locked, no database is opened, no table is queried and the code lists stay empty; the
    // rest of Load still runs so the window opens in its empty state.
    const bool locked = IsLockedError(checkError);
    if (locked) {
        ShowError(checkError->description());
        SharedDb.reset();
    } else {
        try {
            // A failure here leaves SharedDb as it was; FillCodeLists then reports an error for
            // each list if it is null.
            SharedDb = Database::OpenDatabase(DatabasePath());
        } catch (const EngineError& e) {
            ShowError(e.description());
        }
    }

    Data1->SetDatabaseName(DatabasePath());
    // A clause left by an earlier visit applies again: the status label and the sortable table
    // already follow it. Should it fail, the whole table shows and the clause is dropped.
    bool opened = false;
    if (!locked && !QueryWhere.isEmpty()) {
        opened = OpenSource(kSelect + QueryWhere, true);
        // Clearing the clause also makes ShowCurrentRecord label the count as a total instead of a
        // match count.
        if (!opened) QueryWhere.clear();
    }
    if (!locked && !opened) opened = OpenSource(kTable, true);

    Recordset* rs = Records();
    // An empty result set has both Bof and Eof true; the query button is then disabled because
    // there is nothing to filter.
    const bool empty = !rs || (rs->Bof() && rs->Eof());
    if (empty) Command1->setEnabled(false);
    if (rs) {
        try {
            // Going to the last record and back leaves the cursor on the first record when the set
            // is not empty.
            if (!rs->Eof()) rs->MoveLast();
            if (!rs->Bof()) rs->MoveFirst();
        } catch (const EngineError& e) {
            ShowError(e.description());
        }
    }
    // With no records both navigation directions are disabled; UpdateNavigationButtons recomputes
    // the same state after each move.
    if (!rs || rs->Bof()) {
        Command[0]->setEnabled(false);
        Command[2]->setEnabled(false);
    }
    if (!rs || rs->Eof()) {
        Command[1]->setEnabled(false);
        Command[3]->setEnabled(false);
    }
    if (!locked) FillCodeLists();
    // Lays the grid out with no rows when neither source opened, since AfterRefill never ran.
    if (!opened) RecordGridLayout(MSFlexGrid1, 0, true);
    ShowCurrentRecord();
}

void FrmQuery::FillCodeLists() {
    using namespace ModVurn;
    const QStringList tables = {QStringLiteral("成果分类"), QStringLiteral("项目分类"),
                                QStringLiteral("鉴定单位"), QStringLiteral("奖励等级"),
                                QStringLiteral("奖励部门")};
    for (int i = 0; i < 5; ++i) {
        try {
            // A missing database becomes an engine error so the same catch reports it, once per
            // list, and the loop goes on to the next table.
            if (!SharedDb)
                throw EngineError(EngineErr::FileNotFound, EngineErrorText(EngineErr::FileNotFound));
            SharedRs = SharedDb->OpenRecordset(tables[i]);
            for (int r = 0; r < SharedRs->RecordCount(); ++r) {
                SharedRs->SetAbsolutePosition(r);
                // Takes the second column of each code table; null entries are skipped.
                const QVariant name = SharedRs->Fields(1).Value();
                if (!name.isNull()) Combo1[i]->addItem(name.toString());
            }
            // The single-space item is appended last and is the blank choice ShowCurrentRecord
            // selects before filling a record.
            Combo1[i]->addItem(QStringLiteral(" "));
            SharedRs->Close();
            // SharedRs is released after each table, and also in the catch, so a failing table
            // never leaves it open for the next.
            SharedRs.reset();
        } catch (const EngineError& e) {
            SharedRs.reset();
            ShowError(e.description());
        }
    }
}

void FrmQuery::ShowPlaceholder() {
    Image1->setPixmap(Image2->pixmap());
    showsPlaceholder_ = true;
    // Clearing the bytes keeps photoBytes_ in step with showsPlaceholder_: stored bytes exist only
    // while a real picture is shown.
    photoBytes_.clear();
}

// Returns the stored photo bytes as read, or the placeholder picture freshly encoded as PNG when
// no real photo is shown.
QByteArray FrmQuery::ShownPictureBytes() const {
    if (!showsPlaceholder_) return photoBytes_;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    Image2->pixmap().save(&buffer, "PNG");
    return png;
}

void FrmQuery::ShowCurrentRecord() {
    for (int i = 0; i < 5; ++i) {
        Text1[i]->clear();
        // If the blank item is missing, as when the code lists were never filled, findText gives
        // -1 and the combo shows no selection.
        const int blank = Combo1[i]->findText(QStringLiteral(" "));
        Combo1[i]->setCurrentIndex(blank);
    }
    Text1[5]->clear();
    Text1[6]->clear();
    RichTextBox1->clear();

    Recordset* rs = Records();
    // Off the ends or with no recordset, the fields stay cleared; the counters keep their old text
    // except in the filtered, zero-match case below.
    if (!rs || rs->Bof() || rs->Eof()) {
        ShowPlaceholder();
        // A query that finds nothing says so instead of keeping the last record's numbers.
        if (rs && !ModVurn::QueryWhere.isEmpty() && rs->RecordCount() == 0) {
            Text2->setText(QStringLiteral("0 / 0"));
            Label1->setText(QStringLiteral("【当前记录号∶0】★【 满足条件的记录数∶0】"));
            Label1->adjustSize();
        }
        return;
    }

    try {
        Field photo = rs->Fields(QStringLiteral("成果照片"));
        // A stored value of 12 or fewer bytes is treated as no picture without trying to decode
        // it.
        if (photo.FieldSize() <= 12) {
            ShowPlaceholder();
        } else {
            const QByteArray bytes = photo.Value().toByteArray();
            const QImage image = FrmManage::DecodePicture(bytes);
            // Bytes that do not decode to an image also fall back to the placeholder rather than
            // raising an error.
            if (image.isNull()) {
                ShowPlaceholder();
            } else {
                Image1->setPixmap(QPixmap::fromImage(image));
                showsPlaceholder_ = false;
                photoBytes_ = bytes;
            }
        }
    } catch (const EngineError& e) {
        ShowPlaceholder();
        ShowFieldError(e);
    }

    auto value = [&](const char* name) { return rs->Fields(QString::fromUtf8(name)).Value(); };
    // Each field has its own try, so one bad value reports an error and the remaining fields are
    // still shown.
    for (int i = 0; i < 7; ++i) {
        try {
            const QVariant v = value(kTextFields[i]);
            if (!v.isNull()) Text1[i]->setText(Convert::DisplayText(v));
        } catch (const EngineError& e) {
            ShowFieldError(e);
        }
    }
    try {
        const QVariant v = value("成果简介");
        if (!v.isNull()) RichTextBox1->setPlainText(v.toString());
    } catch (const EngineError& e) {
        ShowFieldError(e);
    }
    for (int i = 0; i < 5; ++i) {
        try {
            const QVariant v = value(kCodeFields[i]);
            // A code not present in its list leaves that list on the blank item and shows
            // Texts::ListValueMissing, once per such field.
            if (!v.isNull() && !SelectText(Combo1[i], v.toString())) ShowError(Texts::ListValueMissing);
        } catch (const EngineError& e) {
            ShowFieldError(e);
        }
    }

    // AbsolutePosition is zero-based, so the first of 25 records reads 1 / 25.
    const int position = rs->AbsolutePosition() + 1, count = rs->RecordCount();
    Text2->setText(QStringLiteral("%1 / %2").arg(position).arg(count));
    Label1->setText(QStringLiteral("【当前记录号∶%1】★【 %2∶%3】")
                        .arg(position)
                        .arg(ModVurn::QueryWhere.isEmpty() ? QStringLiteral("总记录数")
                                                           : QStringLiteral("满足条件的记录数"))
                        .arg(count));
    Label1->adjustSize();
    // Column 0 runs 1..n; it only needs writing again after the grid was refilled.
    if (numberedRows_ != count) {
        NumberRecordRows(MSFlexGrid1, count);
        MSFlexGrid1->SetColAlignment(0, 3);
        numberedRows_ = count;
    }
}

void FrmQuery::UpdateNavigationButtons() {
    Recordset* rs = Records();
    const bool bof = !rs || rs->Bof(), eof = !rs || rs->Eof();
    Command[0]->setEnabled(!bof);
    Command[2]->setEnabled(!bof);
    Command[1]->setEnabled(!eof);
    Command[3]->setEnabled(!eof);
    // Unlike the navigation buttons, the query button depends only on whether any record is
    // present.
    Command1->setEnabled(rs && rs->RecordCount() > 0);
}

// Gives the normal background back to the rows from `from` to `to` and to the row highlighted
// before, then the highlight to row `to` alone, which also becomes the current and selected row.
void FrmQuery::MoveHighlight(int from, int to) {
    MSFlexGrid* g = MSFlexGrid1;
    const int last = g->Rows() - 1;
    // A target outside the data rows 1..Rows()-1 changes nothing, not even the old highlight.
    if (to < 1 || to > last) return;
    const int lastCol = g->Cols() - 1;
    auto paint = [&](int r1, int r2, quint32 color) {
        // Clamping keeps each painted range inside the data rows; every paint covers columns 1 to
        // the last, leaving column 0 unpainted.
        r1 = std::clamp(r1, 1, last);
        r2 = std::clamp(r2, 1, last);
        g->SetRow(std::min(r1, r2));
        g->SetCol(1);
        g->SetRowSel(std::max(r1, r2));
        g->SetColSel(lastCol);
        g->SetCellBackColor(color);
    };
    if (from >= 1) paint(from, to, NormalColor);
    // The old highlight may lie outside from..to, such as after a grid click, so it is reset
    // separately.
    if (highlightedRow_ >= 1 && highlightedRow_ <= last) paint(highlightedRow_, highlightedRow_, NormalColor);
    paint(to, to, HighlightColor);
    // Painting moved the grid's row and selection; they are set back to the target row alone.
    g->SetRow(to);
    g->SetRowSel(to);
    highlightedRow_ = to;
}

void FrmQuery::Command_Click(int index) {
    Recordset* rs = Records();
    if (!rs) return;
    try {
        const int n = rs->RecordCount();
        // Grid rows are record positions plus one; before is the row to reset and the new position
        // plus one the row to highlight.
        const int before = rs->AbsolutePosition() + 1;
        switch (index) {
            case 0:
                if (rs->Bof()) return;
                rs->MoveFirst();
                break;
            case 1:
                if (rs->Eof()) return;
                rs->MoveLast();
                break;
            case 2:
                // Already on the first record, so moving back is ignored; the later check likewise
                // ignores moving past the last record.
                if (rs->Bof() || rs->AbsolutePosition() == 0) return;
                rs->MovePrevious();
                break;
            case 3:
                if (rs->Eof() || rs->AbsolutePosition() + 1 == n) return;
                rs->MoveNext();
                break;
            default:
                return;
        }
        // An engine error in a move or in repainting returns before the buttons and fields are
        // refreshed.
        MoveHighlight(before, rs->AbsolutePosition() + 1);
    } catch (const EngineError& e) {
        ShowError(e.description());
        return;
    }
    UpdateNavigationButtons();
    ShowCurrentRecord();
}

void FrmQuery::MSFlexGrid1_Click() {
    Recordset* rs = Records();
    if (!rs) return;
    const int n = rs->RecordCount();
    const int a = rs->AbsolutePosition() + 1;
    // RowSel is the row the click selected; the header row and rows past the record count are
    // ignored.
    const int b = MSFlexGrid1->RowSel();
    if (b < 1 || b > n) return;
    MoveHighlight(a, b);
    try {
        // Row r shows the r-th record, so the clicked row's record becomes current.
        if (a != b) rs->SetAbsolutePosition(b - 1);
    } catch (const EngineError&) {
        return;
    }
    ShowCurrentRecord();
}

void FrmQuery::Command1_Click() {
    // The modal editor sets or clears ModVurn::QueryWhere; an empty clause afterwards leaves the
    // current result set untouched.
    FrmMany::ShowModal(this);
    if (!instance_) return;  // the window went away while the editor was open
    if (ModVurn::QueryWhere.isEmpty()) return;
    // A clause the engine rejects is reported and kept, while the previous results stay on screen.
    if (!OpenSource(kSelect + ModVurn::QueryWhere, true)) return;
    ShowCurrentRecord();
}

void FrmQuery::Command2_Click() {
    ModVurn::QueryWhere.clear();
    // The always-true condition shows every record; an error here is not reported and the fields
    // are refreshed anyway.
    OpenSource(QStringLiteral("SELECT * FROM 科研成果 WHERE True "), false);
    ShowCurrentRecord();
}

void FrmQuery::Command3_Click() { WriteRecordDocument(this); }

void FrmQuery::Command4_Click() {
    // Exports what the grid and Data1 currently hold, so a filtered view exports only the matching
    // records.
    ExportGridToSpreadsheet(MSFlexGrid1, Data1, this);
    // The report leaves the grid's current cell on its last row: put the selection and the
    // highlight back on the current record's row.
    Recordset* rs = Records();
    // Passing the same row twice resets that row, the old highlight and repaints it highlighted.
    if (rs && !rs->Bof() && !rs->Eof()) MoveHighlight(rs->AbsolutePosition() + 1, rs->AbsolutePosition() + 1);
}

void FrmQuery::Command5_Click() {
    // The sort window opens modeless alongside this one; FrmSort::Instance returns its existing
    // window if there is one.
    FrmSort* f = FrmSort::Instance();
    f->show();
    f->raise();
    f->activateWindow();
}

void FrmQuery::Command6_Click() {
    // The data control is closed before the window closes, and with it deleted because of
    // WA_DeleteOnClose.
    Data1->Close();
    close();
}

void FrmQuery::closeEvent(QCloseEvent* e) {
    // Sets the location back to the application title before the close is decided, even if it is
    // then refused.
    Location::Set(ModVurn::AppTitle);
    QWidget::closeEvent(e);
    if (e->isAccepted() && instance_ == this) instance_ = nullptr;
}

void FrmQuery::changeEvent(QEvent* e) {
    // Each time this window becomes active the location shows the query suffix again, so switching
    // between windows keeps it right.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息查询"));
    QWidget::changeEvent(e);
}

void FrmQuery::showEvent(QShowEvent* e) {
    Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息查询"));
    QWidget::showEvent(e);
}

bool FrmQuery::eventFilter(QObject* o, QEvent* e) {
    // The lists are locked: they show a value but do not let the user choose another.
    if (qobject_cast<QComboBox*>(o)) {
        switch (e->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::KeyPress:
            case QEvent::Wheel:
                // Returning true drops the event, so the user cannot open, scroll or type into any
                // code list.
                return true;
            default:
                break;
        }
    }
    // All other events, and every event for non-combo objects, go on to normal handling.
    return QWidget::eventFilter(o, e);
}
