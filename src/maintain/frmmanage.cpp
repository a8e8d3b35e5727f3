#include "frmmanage.h"

#include "convert.h"
#include "dialect.h"
#include "datacontrol.h"
#include "frmcalendar.h"
#include "frmgotorec.h"
#include "modvurn.h"
#include "openers.h"
#include "platform.h"
#include "vb.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTextEdit>

#include <sqlite3.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

FrmManage* FrmManage::instance_ = nullptr;

const QString FrmManage::Caption = QStringLiteral("科研成果信息维护");
// The picture kinds the dialog offers; PNG is offered besides the classic kinds.
const QString FrmManage::PhotoFilter = QStringLiteral(
    "所有图片文件|*.bmp;*.dib;*.jpg;*.gif;*.wmf;*.emf;*.png|JPG图像(*.jpg)|*.jpg|GIF图像(*.gif)|*.gif|"
    "位图(*.bmp;*.dib)|*.bmp;*.dib|元文件(*.wmf;*.emf)|*.wmf;*.emf|PNG图像(*.png)|*.png");
const QString FrmManage::PhotoDialogTitle = QStringLiteral("选择照片文件，照片大小为95×110像素。");

namespace {
const QString kTable = QStringLiteral("科研成果");
const QString kPhoto = QStringLiteral("成果照片");
const QString kName = QStringLiteral("成果名称");
const QString kDateMessage =
    QStringLiteral("请注意“获奖时间、项目起始时间、项目终止时间、鉴定时间”的日期格式为： YYYY-MM-DD");
const QString kUnlockCaption = QStringLiteral("记录解锁");  // shown while locked
const QString kLockCaption = QStringLiteral("记录锁定");    // shown while unlocked

// Colours as &H00BBGGRR values.
constexpr quint32 kBoxBack = 0x00C0FFC0;  // light green
constexpr quint32 kBoxFore = 0x00FF00FF;  // magenta
constexpr quint32 kBlue = 0x00FF0000;
constexpr quint32 kRed = 0x000000FF;
constexpr quint32 kLightCyan = 0x00FFFF00;
constexpr quint32 kButtonRed = 0x00C0C0FF;     // light red
constexpr quint32 kButtonOrange = 0x00C0E0FF;  // light orange

// The code table behind each drop-down list, and the field each list edits.
const char* const kCodeTables[5] = {"成果分类", "项目分类", "鉴定单位", "奖励等级", "奖励部门"};

// Record controls and their fields.
const char* const kTextFields[7] = {"成果名称", "起始时间", "终止时间", "鉴定时间",
                                    "项目人员", "获奖时间", "奖金总额"};
bool IsDateBox(int i) { return i == 1 || i == 2 || i == 3 || i == 5; }

QString Str(const char* s) { return QString::fromUtf8(s); }

QLabel* MakeLabel(QWidget* parent, const QString& text, const QRect& r, const QString& name) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setGeometry(r);
    l->setFont(Vb::Font(QStringLiteral("宋体"), 10.5, true));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Vb::Color(kBlue));
    l->setPalette(p);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QGroupBox* MakeFrame(QWidget* parent, const QString& caption, const QRect& r, const QString& name) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(r);
    // Only the caption is bold red; the controls inside set their own fonts and colours.
    g->setStyleSheet(
        QStringLiteral("QGroupBox#%1 { color: red; font-weight: bold; font-size: 10.5pt; }").arg(name));
    return g;
}

void StyleBox(QWidget* w) {
    w->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Vb::SetColors(w, kBoxBack, kBoxFore);
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, const QString& name, quint32 back,
                        const QString& tip) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Vb::SetColors(b, back, 0x80000012);
    if (!tip.isEmpty()) b->setToolTip(tip);
    return b;
}

// The 1-based position of a row in the table's stored order.
qint64 RecordNumber(const Database& db, qint64 rowId) {
    sqlite3_stmt* st = nullptr;
    qint64 n = -1;
    if (sqlite3_prepare_v2(db.handle(), "SELECT count(*) FROM \"科研成果\" WHERE rowid <= ?1", -1, &st,
                           nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(st, 1, rowId);
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
    }
    const QString error = QString::fromUtf8(sqlite3_errmsg(db.handle()));
    sqlite3_finalize(st);
    if (n < 0) throw EngineError(EngineErr::Generic, error);
    return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Life of the window

FrmManage* FrmManage::Instance() {
    if (!instance_) {
        instance_ = new FrmManage;
        instance_->Load();
    }
    return instance_;
}

bool FrmManage::IsLoaded() { return instance_ != nullptr; }

void FrmManage::Unload() {
    if (!instance_) return;
    FrmManage* f = instance_;
    instance_ = nullptr;
    f->ClosingSteps();
    delete f;
}

FrmManage::FrmManage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrmManage"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(Caption);
    setFixedSize(792, 499);
    BuildControls();
}

FrmManage::~FrmManage() {
    if (instance_ == this) instance_ = nullptr;
}

void FrmManage::BuildControls() {
    const QString song = QStringLiteral("宋体");

    // Upper frame: photo, position display, the record's fields and the summary.
    QGroupBox* frame1 =
        MakeFrame(this, QStringLiteral("成果信息"), QRect(6, 2, 780, 350), QStringLiteral("Frame1"));

    Image2 = new QLabel(frame1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(12, 22, 104, 120);
    Image2->setFrameShape(QFrame::Box);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setToolTip(QStringLiteral("获奖成果照片，图像大小不限，建议图像像素95×110。"));

    Command7 =
        MakeButton(frame1, QStringLiteral("输照片"), QStringLiteral("Command7"), kButtonOrange,
                   QStringLiteral("记录解锁后，才能输入照片。输入照片后，必须点击“确认修改”键进行确认。"));
    Command7->setGeometry(12, 148, 51, 26);
    Command8 = MakeButton(frame1, QStringLiteral("清照片"), QStringLiteral("Command8"), kButtonOrange,
                          QStringLiteral("记录解锁后，才能清除照片。"));
    Command8->setGeometry(65, 148, 51, 26);

    Text2 = new QLineEdit(frame1);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(12, 180, 104, 24);
    Text2->setReadOnly(true);
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setFont(Vb::Font(song, 10.5));
    Vb::SetColors(Text2, kLightCyan, kRed);
    Text2->setToolTip(QStringLiteral("当前记录号/总记录数"));
    Text2->setText(QStringLiteral("0 / 0"));

    for (int i = 0; i < 7; ++i) {
        Text1[i] = new QLineEdit(frame1);
        Text1[i]->setObjectName(QStringLiteral("Text1(%1)").arg(i));
        Text1[i]->setAlignment(Qt::AlignCenter);
        StyleBox(Text1[i]);
        Text1[i]->installEventFilter(this);
    }
    Text1[0]->setMaxLength(30);
    for (int i : {1, 2, 3, 5, 6}) Text1[i]->setMaxLength(10);
    Text1[4]->setMaxLength(50);
    Text1[1]->setToolTip(QStringLiteral("点击此框修改项目起始时间： YYYY-MM-DD"));
    Text1[2]->setToolTip(QStringLiteral("点击此框修改项目终止时间： YYYY-MM-DD"));
    Text1[3]->setToolTip(QStringLiteral("点击此框修改鉴定时间： YYYY-MM-DD"));
    Text1[5]->setToolTip(QStringLiteral("点击此框修改获奖时间： YYYY-MM-DD"));

    for (int i = 0; i < 5; ++i) {
        Combo1[i] = new QComboBox(frame1);
        Combo1[i]->setObjectName(QStringLiteral("Combo1(%1)").arg(i));
        StyleBox(Combo1[i]);
        Combo1[i]->setToolTip(
            QStringLiteral("%1下拉列表内容在“信息编码\\%1”中加入").arg(Str(kCodeTables[i])));
    }

    // Rows to the right of the photo.
    const int lx = 126, lw = 92, cx = 222, cw = 200, rx = 430, rlw = 100, rcx = 534, rcw = 234, h = 24;
    MakeLabel(frame1, QStringLiteral("成果名称"), QRect(lx, 22, lw, h), QStringLiteral("Label1"));
    Text1[0]->setGeometry(cx, 22, rcx + rcw - cx, h);
    MakeLabel(frame1, QStringLiteral("成果分类"), QRect(lx, 62, lw, h), QStringLiteral("Label2"));
    Combo1[0]->setGeometry(cx, 62, cw, h);
    MakeLabel(frame1, QStringLiteral("项目分类"), QRect(rx, 62, rlw, h), QStringLiteral("Label3"));
    Combo1[1]->setGeometry(rcx, 62, rcw, h);
    MakeLabel(frame1, QStringLiteral("项目起始时间"), QRect(lx, 102, lw, h), QStringLiteral("Label4"));
    Text1[1]->setGeometry(cx, 102, cw, h);
    MakeLabel(frame1, QStringLiteral("项目终止时间"), QRect(rx, 102, rlw, h), QStringLiteral("Label5"));
    Text1[2]->setGeometry(rcx, 102, rcw, h);
    MakeLabel(frame1, QStringLiteral("鉴定单位"), QRect(lx, 142, lw, h), QStringLiteral("Label6"));
    Combo1[2]->setGeometry(cx, 142, cw, h);
    MakeLabel(frame1, QStringLiteral("鉴定时间"), QRect(rx, 142, rlw, h), QStringLiteral("Label7"));
    Text1[3]->setGeometry(rcx, 142, rcw, h);

    // The people of the project across the frame, the summary beneath.
    MakeLabel(frame1, QStringLiteral("主要项目人员"), QRect(12, 214, 100, 36), QStringLiteral("Label8"));
    Text1[4]->setGeometry(116, 214, rcx + rcw - 116, 36);
    QGroupBox* frame3 = MakeFrame(frame1, QStringLiteral("成  果  简  介"), QRect(12, 254, 756, 88),
                                  QStringLiteral("Frame3"));
    RichTextBox1 = new QTextEdit(frame3);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setGeometry(8, 20, 740, 62);
    RichTextBox1->setAcceptRichText(false);
    StyleBox(RichTextBox1);

    // Lower frame: the award.
    QGroupBox* frame2 =
        MakeFrame(this, QStringLiteral("奖励信息"), QRect(6, 356, 780, 60), QStringLiteral("Frame2"));
    for (int i = 3; i < 5; ++i) Combo1[i]->setParent(frame2);
    MakeLabel(frame2, QStringLiteral("奖励等级"), QRect(6, 24, 70, h), QStringLiteral("Label9"));
    Combo1[3]->setGeometry(80, 24, 110, h);
    MakeLabel(frame2, QStringLiteral("奖励部门"), QRect(196, 24, 70, h), QStringLiteral("Label10"));
    Combo1[4]->setGeometry(270, 24, 150, h);
    Text1[5]->setParent(frame2);
    Text1[6]->setParent(frame2);
    MakeLabel(frame2, QStringLiteral("获奖时间"), QRect(426, 24, 70, h), QStringLiteral("Label11"));
    Text1[5]->setGeometry(500, 24, 110, h);
    MakeLabel(frame2, QStringLiteral("奖金总额"), QRect(616, 24, 70, h), QStringLiteral("Label12"));
    Text1[6]->setGeometry(690, 24, 78, h);

    // The row of buttons beneath both frames.
    const QString navTips[4] = {QStringLiteral("定位到首条记录"), QStringLiteral("定位到尾部记录"),
                                QStringLiteral("记录指针前移一条记录"),
                                QStringLiteral("记录指针后移一条记录")};
    const QString navCaptions[4] = {QStringLiteral("首记录"), QStringLiteral("尾记录"),
                                    QStringLiteral("前一条"), QStringLiteral("后一条")};
    for (int i = 0; i < 4; ++i) {
        Command[i] =
            MakeButton(this, navCaptions[i], QStringLiteral("Command(%1)").arg(i), kButtonRed, navTips[i]);
        connect(Command[i], &QPushButton::clicked, this, [this, i] { Command_Click(i); });
    }
    Command1 = MakeButton(this, QStringLiteral("记录定位"), QStringLiteral("Command1"), kButtonRed,
                          QStringLiteral("定位到指定记录"));
    Command2 = MakeButton(this, kUnlockCaption, QStringLiteral("Command2"), kButtonRed,
                          QStringLiteral("记录解锁后，允许增加、删除、修改记录、指定照片；记录锁定后，禁止增"
                                         "加、删除、修改记录、指定照片。"));
    Command3 =
        MakeButton(this, QStringLiteral("增加记录"), QStringLiteral("Command3"), kButtonRed,
                   QStringLiteral("点击此键增加一条空记录。无记录时各输入框无效，必须增加记录后有效。"));
    Command4 = MakeButton(this, QStringLiteral("删除记录"), QStringLiteral("Command4"), kButtonRed,
                          QStringLiteral("删除当前记录"));
    Command5 = MakeButton(this, QStringLiteral("确认修改"), QStringLiteral("Command5"), kButtonRed,
                          QStringLiteral("选择或输入所有项后，点击此键修改当前记录"));
    Command6 = MakeButton(this, QStringLiteral("返 回"), QStringLiteral("Command6"), kButtonRed, QString());
    QPushButton* row[10] = {Command[0], Command[1], Command[2], Command[3], Command1,
                            Command2,   Command3,   Command4,   Command5,   Command6};
    for (int i = 0; i < 10; ++i) row[i]->setGeometry(9 + i * 78, 426, 72, 34);

    connect(Command1, &QPushButton::clicked, this, &FrmManage::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &FrmManage::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &FrmManage::Command3_Click);
    connect(Command4, &QPushButton::clicked, this, &FrmManage::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &FrmManage::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, [this] {
        newRecordPending_ = 0;
        close();
    });
    connect(Command7, &QPushButton::clicked, this, &FrmManage::Command7_Click);
    connect(Command8, &QPushButton::clicked, this, &FrmManage::Command8_Click);

    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data3 = new DataControl(this);
    Data3->setObjectName(QStringLiteral("Data3"));

    ShowPlaceholder();
}

void FrmManage::Load() {
    try {
        Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息维护"));
        // A file locked by another program is reported at once: opening it again would only wait
        // out the busy timeout a second time.
        if (const auto error = ModVurn::CheckDatabase(); ModVurn::IsLockedError(error)) throw *error;
        ModVurn::SharedDb = Database::OpenDatabase(ModVurn::DatabasePath());

        const QString file = ModVurn::DatabasePath();
        for (DataControl* d : {Data1, Data3}) {
            d->SetDatabaseName(file);
            d->SetRecordSource(kTable);
        }
        Data1->Refresh();
        // Data3 serves only the duplicate-name check, which refreshes it before every use: opening
        // it here as well would only double the time the window takes to open on a large table.

        Recordset* rs = Data1->recordset();
        if (rs->Bof() && rs->Eof()) Command1->setEnabled(false);
        if (!rs->Eof()) {
            rs->MoveLast();
            if (!rs->Bof()) rs->MoveFirst();
        }
        if (rs->Bof()) {
            Command[0]->setEnabled(false);
            Command[2]->setEnabled(false);
        }
        if (rs->Eof()) {
            Command[1]->setEnabled(false);
            Command[3]->setEnabled(false);
        }

        for (int i = 0; i < 5; ++i) {
            const QString table = Str(kCodeTables[i]);
            ModVurn::SharedRs = ModVurn::SharedDb->OpenRecordset(table);
            Recordset* codes = ModVurn::SharedRs.get();
            while (!codes->Eof()) {
                const QVariant name = codes->Fields(1).Value();
                if (name.isNull())
                    throw EngineError(
                        EngineErr::Generic,
                        QStringLiteral("无效使用 Null：代码表“%1”中有一条代码的名称为空。").arg(table));
                Combo1[i]->addItem(name.toString());
                codes->MoveNext();
            }
            Combo1[i]->addItem(QStringLiteral(" "));
            codes->Close();
            ModVurn::SharedRs.reset();
        }

        for (QPushButton* b : {Command3, Command4, Command5, Command7, Command8}) b->setEnabled(false);
        SetInputsEnabled(false);
    } catch (const EngineError& e) {
        ModVurn::SharedRs.reset();
        ShowMessage(e.description());
        return;
    }
    ShowCurrentRecord();
}

void FrmManage::ClosingSteps() {
    newRecordPending_ = 0;
    photoChosen_ = 0;
    Location::Set(ModVurn::AppTitle);
}

void FrmManage::closeEvent(QCloseEvent* e) {
    e->accept();
    if (instance_ == this) instance_ = nullptr;
    ClosingSteps();
    deleteLater();
}

void FrmManage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (centred_) return;
    centred_ = true;
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

bool FrmManage::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        for (int i = 0; i < 7; ++i)
            if (o == Text1[i]) Text1_Click(i);
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------------------------------------
// Helpers

Recordset* FrmManage::rs1() const {
    Recordset* rs = Data1->recordset();
    if (!rs) throw EngineError(EngineErr::NoCurrentRecord, EngineErrorText(EngineErr::NoCurrentRecord));
    return rs;
}

void FrmManage::ShowMessage(const QString& text) { MsgBox(text, MsgIcon::Critical, Caption, this); }

void FrmManage::ShowError(const EngineError& e) {
    ShowMessage(e.number() == EngineErr::TypeConversion ? kDateMessage : e.description());
}

void FrmManage::SetInputsEnabled(bool on) {
    for (int i = 0; i < 5; ++i) {
        Text1[i]->setEnabled(on);
        Combo1[i]->setEnabled(on);
    }
    Text1[5]->setEnabled(on);
    Text1[6]->setEnabled(on);
    RichTextBox1->setEnabled(on);
}

QPixmap FrmManage::PlaceholderPicture() { return QPixmap(QStringLiteral(":/maintain/placeholder.png")); }

void FrmManage::ShowPlaceholder() {
    Image2->setPixmap(PlaceholderPicture().scaled(Image2->contentsRect().size(), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation));
    showsPlaceholder_ = true;
}

void FrmManage::ShowPicture(const QImage& image) {
    if (image.isNull()) {
        // A stored photo that cannot be drawn: an empty frame, not the "no photo" placeholder.
        Image2->clear();
        showsPlaceholder_ = false;
        return;
    }
    // Stretched to the frame, as the photo frame always was.
    Image2->setPixmap(QPixmap::fromImage(
        image.scaled(Image2->contentsRect().size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    showsPlaceholder_ = false;
}

// The photo of the record the window shows: the stored one, or the placeholder for a pending new
// record, for no record and for a record without a photo.
void FrmManage::ShowStoredPhoto() {
    Recordset* rs = Data1->recordset();
    if (newRecordPending_ || !rs || rs->RecordCount() == 0 || rs->Bof() || rs->Eof()) {
        ShowPlaceholder();
        return;
    }
    Field photo = rs->Fields(kPhoto);
    if (photo.FieldSize() > 12)
        ShowPicture(DecodePicture(photo.Value().toByteArray()));
    else
        ShowPlaceholder();
}

// A picture chosen with 输照片 belongs to the record it was chosen for: whatever leaves that record
// drops the choice, and the display goes back to what is stored.
void FrmManage::DropPhotoChoice() {
    if (!photoChosen_) return;
    photoChosen_ = 0;
    photoBytes_.clear();
    try {
        ShowStoredPhoto();
    } catch (const EngineError&) {
        ShowPlaceholder();
    }
}

// A pending new record was abandoned: show the current record again, so that the boxes no longer
// hold what was typed for the abandoned record and a later save cannot write it over this one.
void FrmManage::AbandonPendingRecord() {
    newRecordPending_ = 0;
    ShowCurrentRecord();
}

void FrmManage::SetPositionDisplay() {
    Recordset* rs = rs1();
    Text2->setText(QStringLiteral("%1 / %2").arg(rs->AbsolutePosition() + 1).arg(rs->RecordCount()));
}

// ---------------------------------------------------------------------------------------------
// Display and navigation

void FrmManage::ShowCurrentRecord() {
    auto step = [this](auto&& f) {
        try {
            f();
        } catch (const EngineError& e) {
            ShowError(e);
        }
    };
    // Showing a record drops a photo choice made for the one shown before.
    photoChosen_ = 0;
    photoBytes_.clear();

    for (int i = 0; i < 7; ++i) Text1[i]->clear();
    for (int i = 0; i < 5; ++i) Combo1[i]->setCurrentIndex(Combo1[i]->count() - 1);
    RichTextBox1->clear();

    bool stop = false;
    step([&] {
        Recordset* rs = rs1();
        if (rs->RecordCount() == 0) {
            ShowPlaceholder();
            // No record: the position display says so instead of naming a deleted record.
            Text2->setText(QStringLiteral("0 / 0"));
            stop = true;
        } else if (rs->Bof() || rs->Eof()) {
            stop = true;
        }
    });
    if (stop) return;

    step([&] {
        Field photo = rs1()->Fields(kPhoto);
        if (photo.FieldSize() > 12)
            ShowPicture(DecodePicture(photo.Value().toByteArray()));
        else
            ShowPlaceholder();
    });

    // Plain fields: a Null field leaves its box empty.
    auto text = [&](int box) {
        step([&] {
            const QVariant v = rs1()->Fields(Str(kTextFields[box])).Value();
            if (v.isNull()) return;
            if (v.typeId() == QMetaType::QDate)
                Text1[box]->setText(Convert::FormatDate(v.toDate()));
            else if (v.typeId() == QMetaType::Double)
                Text1[box]->setText(Convert::FormatAmount(v.toDouble()));
            else
                Text1[box]->setText(v.toString());
        });
    };
    for (int box : {0, 1, 2, 3, 4, 5, 6}) text(box);
    step([&] {
        const QVariant v = rs1()->Fields(QStringLiteral("成果简介")).Value();
        if (!v.isNull()) RichTextBox1->setPlainText(v.toString());
    });

    // Coded fields: the list item equal to the stored name, character for character.
    for (int i = 0; i < 5; ++i) {
        step([&] {
            const QString field = Str(kCodeTables[i]);
            const QVariant v = rs1()->Fields(field).Value();
            if (v.isNull()) return;
            const QString value = v.toString();
            if (value.trimmed().isEmpty()) return;
            for (int k = 0; k < Combo1[i]->count(); ++k) {
                if (Combo1[i]->itemText(k) == value) {
                    Combo1[i]->setCurrentIndex(k);
                    return;
                }
            }
            ShowMessage(QStringLiteral("“%1”不在%2列表中，请在“信息编码\\%2”中加入之。").arg(value, field));
        });
    }

    step([&] { SetPositionDisplay(); });
    UpdateNavigationButtons();
}

void FrmManage::UpdateNavigationButtons() {
    bool bof = true, eof = true;
    try {
        bof = rs1()->Bof();
    } catch (const EngineError& e) {
        ShowError(e);
    }
    Command[0]->setEnabled(!bof);
    Command[2]->setEnabled(!bof);
    try {
        eof = rs1()->Eof();
    } catch (const EngineError& e) {
        ShowError(e);
    }
    Command[1]->setEnabled(!eof);
    Command[3]->setEnabled(!eof);
}

void FrmManage::Command_Click(int index) {
    const bool wasPending = newRecordPending_ != 0;
    newRecordPending_ = 0;
    bool moved = false;
    try {
        Recordset* rs = rs1();
        switch (index) {
            case 0:
                if (!rs->Bof()) {
                    rs->MoveFirst();
                    moved = true;
                }
                break;
            case 1:
                if (!rs->Eof()) {
                    rs->MoveLast();
                    moved = true;
                }
                break;
            case 2:
                if (!rs->Bof() && rs->AbsolutePosition() > 0) {
                    rs->MovePrevious();
                    moved = true;
                }
                break;
            case 3:
                if (!rs->Eof() && rs->AbsolutePosition() != -1 &&
                    rs->AbsolutePosition() + 1 != rs->RecordCount()) {
                    rs->MoveNext();
                    moved = true;
                }
                break;
            default:
                return;
        }
    } catch (const EngineError& e) {
        ShowError(e);
    }
    if (moved) {
        UpdateNavigationButtons();
        ShowCurrentRecord();
    } else if (wasPending) {
        AbandonPendingRecord();
    }
}

// ---------------------------------------------------------------------------------------------
// Saving

void FrmManage::Command5_Click() {
    try {
        // Data3 opens the file anew (so a file deleted or damaged meanwhile is reported before
        // anything is written) on the records that carry the typed name: one query, whatever the
        // size of the table.
        // The name is compared as it will be stored (trimmed), so that "成果1 " cannot slip past
        // the check and be saved as a second "成果1".
        Data3->SetRecordSource(QStringLiteral("SELECT * FROM 科研成果 WHERE 成果名称 = %1")
                                   .arg(Dialect::QuoteText(Text1[0]->text().trimmed())));
        Data3->Refresh();
        if (newRecordPending_) {
            if (DuplicateNameFound()) return;
            SaveNewRecord();
            return;
        }
        const QVariant current = rs1()->Fields(kName).Value();
        if (current.isNull() || Text1[0]->text().trimmed() != current.toString()) {
            if (DuplicateNameFound()) return;
        }
    } catch (const EngineError& e) {
        ShowMessage(e.description());
        return;
    }
    SaveEditedRecord();
}

// Reports another record whose name equals the trimmed text of Text1(0) character for character,
// with its record number: its 1-based position in the table's stored (rowid) order.
bool FrmManage::DuplicateNameFound() {
    Recordset* same = Data3->recordset();
    if (!same) throw EngineError(EngineErr::NoCurrentRecord, EngineErrorText(EngineErr::NoCurrentRecord));
    const QString name = Text1[0]->text().trimmed();
    for (; !same->Eof(); same->MoveNext()) {
        // The engine compares names without regard to letter case; only an exact match counts.
        if (same->Fields(kName).Value().toString() != name) continue;
        const qint64 number = RecordNumber(*same->database(), same->RowId(same->AbsolutePosition()));
        ShowMessage(
            QStringLiteral("数据库中已有成果名称相同的记录，且记录号为 %1。\r\n\r\n请定位到该记录进行修改！")
                .arg(number));
        return true;
    }
    return false;
}

double FrmManage::ReadNumber(const QString& text) {
    QByteArray s;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == ' ' || u == '\t' || u == '\r' || u == '\n') continue;
        s += u < 128 ? char(u) : '\x01';  // anything else ends the number
    }
    QByteArray num;
    int i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) num += s[i++];
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') {
            digits = true;
            num += s[i];
        } else if (s[i] == '.' && !point) {
            point = true;
            num += '.';
        } else {
            break;
        }
    }
    if (!digits) return 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        int j = i + 1;
        QByteArray exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
        const int start = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') exp += s[j++];
        if (j > start) num += exp;
    }
    return std::strtod(num.constData(), nullptr);
}

// Rows 1 to 13: every box that is not empty after trimming writes its field; a failing field
// shows its message and the others are still written.
void FrmManage::WriteFields(Recordset* rs) {
    auto put = [&](const QString& field, const QVariant& value) {
        try {
            rs->Fields(field).SetValue(value);
        } catch (const EngineError& e) {
            ShowError(e);
        }
    };
    auto box = [&](int i) { return Text1[i]->text().trimmed(); };
    put(kName, box(0));
    for (int i : {1, 2, 3, 4, 5})
        if (!box(i).isEmpty()) put(Str(kTextFields[i]), box(i));
    if (!box(6).isEmpty()) {
        const double amount = ReadNumber(Text1[6]->text());
        if (!std::isfinite(amount) || std::fabs(amount) > FLT_MAX)
            ShowMessage(QStringLiteral("“奖金总额”的数值超出范围，未写入。"));
        else
            put(QStringLiteral("奖金总额"), amount);
    }
    for (int i = 0; i < 5; ++i) {
        const QString item = Combo1[i]->currentText().trimmed();
        if (!item.isEmpty()) put(Str(kCodeTables[i]), item);
    }
    const QString summary = RichTextBox1->toPlainText().trimmed();
    if (!summary.isEmpty()) put(QStringLiteral("成果简介"), summary);
}

// Row 14: the picture chosen with 输照片, as the file's bytes read when it was chosen.
bool FrmManage::WriteChosenPhoto(Recordset* rs) {
    if (!photoChosen_ || photoFileName_.trimmed().isEmpty() || photoBytes_.isEmpty()) return false;
    try {
        rs->Fields(kPhoto).SetValue(photoBytes_);
        return true;
    } catch (const EngineError& e) {
        ShowError(e);
        return false;
    }
}

void FrmManage::SaveEditedRecord() {
    Recordset* rs = nullptr;
    try {
        rs = rs1();
        if (rs->RecordCount() == 0) return;
    } catch (const EngineError&) {
        return;
    }
    if (Text1[0]->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("“成果名称”不能为空！"));
        return;
    }
    try {
        rs->Edit();
    } catch (const EngineError& e) {
        // Without an edit buffer nothing below could be written.
        ShowError(e);
        return;
    }
    WriteAndUpdate(rs);
}

// Writes the boxes and a chosen photo into the edit buffer of rs and updates the record: the photo
// goes with the record's own update. A failed update is shown and its buffer dropped; false then.
bool FrmManage::WriteAndUpdate(Recordset* rs) {
    WriteFields(rs);
    const bool photo = WriteChosenPhoto(rs);
    try {
        rs->Update();
    } catch (const EngineError& e) {
        ShowError(e);
        try {
            rs->CancelUpdate();
        } catch (const EngineError&) {
        }
        return false;
    }
    if (photo) {
        photoChosen_ = 0;
        photoBytes_.clear();
    }
    return true;
}

void FrmManage::SaveNewRecord() {
    if (Text1[0]->text().trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("“成果名称”不能为空！"));
        return;
    }
    newRecordPending_ = 0;
    Recordset* rs = nullptr;
    auto failed = [&](const EngineError& e) {
        if (e.number() == EngineErr::NoCurrentRecord) return;
        ShowError(e);
        try {
            SetPositionDisplay();
        } catch (const EngineError&) {
        }
    };
    try {
        rs = rs1();
    } catch (const EngineError& e) {
        failed(e);
        return;
    }
    try {
        if (rs->RecordCount() > 0) rs->MoveLast();
    } catch (const EngineError& e) {
        failed(e);
    }
    try {
        rs->AddNew();
    } catch (const EngineError& e) {
        failed(e);
        newRecordPending_ = 1;
        return;
    }
    if (!WriteAndUpdate(rs)) {
        // Nothing was appended: the record stays pending with what was typed, so that a later
        // save cannot write it over the record the cursor stands on.
        newRecordPending_ = 1;
        return;
    }
    try {
        rs->MoveLast();
        if (rs->RecordCount() == 1) rs->MoveFirst();
    } catch (const EngineError& e) {
        failed(e);
    }
    try {
        SetPositionDisplay();
    } catch (const EngineError& e) {
        failed(e);
    }
    UpdateNavigationButtons();
}

// ---------------------------------------------------------------------------------------------
// Lock, add, delete, photo

void FrmManage::Command2_Click() {
    const bool wasPending = newRecordPending_ != 0;
    newRecordPending_ = 0;
    if (Command2->text() == kUnlockCaption) {
        Command2->setText(kLockCaption);
        for (QPushButton* b : {Command3, Command4, Command5}) b->setEnabled(true);
        int count = 0;
        try {
            count = rs1()->RecordCount();
        } catch (const EngineError&) {
            count = 0;
        }
        if (count == 0) return;
        Command7->setEnabled(true);
        Command8->setEnabled(true);
        SetInputsEnabled(true);
    } else {
        Command2->setText(kUnlockCaption);
        for (QPushButton* b : {Command3, Command4, Command5, Command7, Command8}) b->setEnabled(false);
        SetInputsEnabled(false);
    }
    if (wasPending) AbandonPendingRecord();
}

void FrmManage::Command3_Click() {
    SetInputsEnabled(true);
    if (newRecordPending_) return;
    for (int i = 0; i < 5; ++i) {
        Text1[i]->clear();
        Combo1[i]->setCurrentIndex(Combo1[i]->count() - 1);
    }
    Text1[5]->clear();
    Text1[6]->clear();
    RichTextBox1->clear();
    newRecordPending_ = 1;
    // A photo chosen for the record shown before does not belong to the new one.
    photoChosen_ = 0;
    photoBytes_.clear();
    ShowPlaceholder();
    int count = 0;
    try {
        Recordset* rs = rs1();
        count = rs->RecordCount();
        if (count > 0) rs->MoveLast();
    } catch (const EngineError&) {
    }
    Text2->setText(QStringLiteral("%1 / %1").arg(count + 1));
    Command7->setEnabled(true);
    Command8->setEnabled(true);
}

void FrmManage::Command4_Click() {
    if (newRecordPending_) {
        // The record on screen exists only on screen: deleting it means abandoning it.
        AbandonPendingRecord();
        return;
    }
    try {
        Recordset* rs = rs1();
        if (rs->RecordCount() == 0) {
            ShowPlaceholder();
            return;
        }
        if (platform().MsgBox(QStringLiteral("确实要删除此条记录吗？"), MsgButtons::YesNo,
                              MsgIcon::Information, QStringLiteral("删除记录"), this) != MsgAnswer::Yes)
            return;
        if (rs->Bof()) rs->MoveNext();
        if (rs->Eof()) rs->MovePrevious();
        rs->Delete();
        rs->MoveNext();
        // After the only record there is nothing to go back to.
        if (rs->Eof() && rs->RecordCount() > 0) rs->MovePrevious();
        ShowCurrentRecord();
        UpdateNavigationButtons();
    } catch (const EngineError& e) {
        ShowMessage(e.description());
    }
}

void FrmManage::Command7_Click() {
    const QString chosen = platform().OpenFileDialog(PhotoDialogTitle, PhotoFilter, 1, this).trimmed();
    if (chosen.isEmpty()) {
        photoChosen_ = 0;
        photoBytes_.clear();
        ShowPlaceholder();
        return;
    }
    QByteArray bytes;
    QImage image;
    QString error;
    if (!ReadPictureFile(chosen, bytes, image, error)) {
        ShowMessage(error);
        // Nothing is chosen: the display shows what the record holds.
        photoChosen_ = 1;
        DropPhotoChoice();
        return;
    }
    photoFileName_ = chosen;
    photoBytes_ = bytes;
    photoChosen_ = 1;
    ShowPicture(image);
}

void FrmManage::Command8_Click() {
    // Clearing shows the placeholder and drops a chosen picture: what a save stores is what is shown.
    photoChosen_ = 0;
    photoBytes_.clear();
    if (newRecordPending_) {
        // Only the pending record's picture is cleared; no stored photo is touched.
        ShowPlaceholder();
        return;
    }
    try {
        Recordset* rs = rs1();
        rs->Edit();
        try {
            rs->Fields(kPhoto).SetValue(QVariant());
            rs->Update();
        } catch (const EngineError&) {
            try {
                rs->CancelUpdate();
            } catch (const EngineError&) {
            }
            throw;
        }
    } catch (const EngineError& e) {
        ShowMessage(e.description());
        return;
    }
    ShowPlaceholder();
}

// ---------------------------------------------------------------------------------------------
// Pictures

QImage FrmManage::DecodePicture(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(256);  // MB; a guard for formats that do not tell their size first
    if (!reader.canRead()) return {};
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPhotoPixels) return {};
    return reader.read();
}

bool FrmManage::ReadPictureFile(const QString& path, QByteArray& bytes, QImage& image, QString& error) {
    bytes.clear();
    image = QImage();
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("找不到照片文件“%1”。").arg(shown);
        return false;
    }
    // Directories, pipes and devices are no picture files (reading a pipe could wait forever).
    if (!info.isFile()) {
        error = QStringLiteral("“%1”不是图片文件，不能作为照片。").arg(shown);
        return false;
    }
    const QString tooLarge = QStringLiteral("照片文件“%1”太大：照片文件不能超过 20 MB。").arg(shown);
    if (info.size() > MaxPhotoFileBytes) {
        error = tooLarge;
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("无法读取照片文件“%1”：%2").arg(shown, file.errorString());
        return false;
    }
    bytes = file.read(MaxPhotoFileBytes + 1);
    if (bytes.size() > MaxPhotoFileBytes) {
        bytes.clear();
        error = tooLarge;
        return false;
    }
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("无法读取照片文件“%1”：%2").arg(shown, file.errorString());
        bytes.clear();
        return false;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxPhotoPixels) {
        error = QStringLiteral("图片“%1”太大（%2×%3 像素）：照片不能超过 5000 万像素。")
                    .arg(shown)
                    .arg(size.width())
                    .arg(size.height());
        bytes.clear();
        return false;
    }
    // A JPEG cut short still decodes (the missing part comes out grey); a whole one ends with the
    // end-of-image marker FF D9, which cannot occur inside the compressed data.
    if (reader.format() == "jpeg" && !bytes.right(64).contains("\xFF\xD9")) {
        error = QStringLiteral("照片文件“%1”不完整（JPEG 图片被截断），未输入照片。").arg(shown);
        bytes.clear();
        return false;
    }
    image = DecodePicture(bytes);
    if (image.isNull()) {
        error = QStringLiteral(
                    "文件“%1”不是可以装入的图片，未输入照片。\r\n请选择 BMP、JPG、GIF 或 PNG 图片"
                    "（图元文件 WMF、EMF 不能显示）。")
                    .arg(shown);
        bytes.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Date boxes and go to record

void FrmManage::Text1_Click(int index) {
    if (!IsDateBox(index) || !Text1[index]->isEnabled()) return;
    struct Place {
        const char* caption;
        int left1024, top1024, left, top;
    };
    static const Place places[7] = {{},
                                    {"输入“项目起始时间”", 4000, 4150, 2320, 2900},
                                    {"输入“项目终止时间”", 8650, 4150, 7300, 2900},
                                    {"输入“鉴定时间”", 8650, 4750, 7300, 3500},
                                    {},
                                    {"输入“获奖时间”", 8650, 5020, 7050, 3800},
                                    {}};
    const Place& p = places[index];
    const bool wide = platform().ScreenWidth() == 1024;
    ModVurn::DateTargetBox = Text1[index];
    FrmCalendar::Run(Str(p.caption), wide ? p.left1024 : p.left, wide ? p.top1024 : p.top, this);
}

void FrmManage::Command1_Click() {
    const bool wasPending = newRecordPending_ != 0;
    newRecordPending_ = 0;
    DropPhotoChoice();
    int before = -1;
    try {
        before = rs1()->AbsolutePosition();
    } catch (const EngineError&) {
    }
    try {
        Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息维护\\记录定位"));
        FrmGoToRec* dialog = FrmGoToRec::Instance();
        dialog->exec();
        Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息维护"));
        if (ModVurn::GoToConfirmed != -1) {
            FrmGoToRec::Unload();
            if (wasPending) AbandonPendingRecord();
            return;
        }
        const bool byText = FrmGoToRec::IsLoaded() && dialog->Option[0]->isChecked();
        Recordset* rs = rs1();
        if (rs->RecordCount() == 0)
            throw EngineError(EngineErr::NoCurrentRecord, EngineErrorText(EngineErr::NoCurrentRecord));
        rs->MoveFirst();
        if (byText) {
            // The text is matched literally, its quote and pattern characters included.
            rs->FindFirst(
                QStringLiteral("成果名称 Like '*%1*'").arg(Dialect::LikeLiteral(ModVurn::GoToSearchText)));
            if (rs->NoMatch()) ShowMessage(QStringLiteral("未找到符合条件的记录！"));
        } else if (ModVurn::GoToRecordNumber > 1) {
            rs->SetAbsolutePosition(std::min(ModVurn::GoToRecordNumber, rs->RecordCount()) - 1);
        }
        ShowCurrentRecord();
        FrmGoToRec::Unload();
    } catch (const EngineError&) {
        FrmGoToRec::Unload();
        Location::Set(ModVurn::AppTitle + QStringLiteral("\\信息维护"));
        ShowMessage(QStringLiteral("定位记录发生错误！"));
        // The boxes must show the record the cursor stands on, or a save would write them over it.
        int now = -1;
        try {
            now = rs1()->AbsolutePosition();
        } catch (const EngineError&) {
        }
        if (wasPending || now != before) AbandonPendingRecord();
    }
}
