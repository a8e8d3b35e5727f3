#include "recordeditor.h"

#include "appcontext.h"
#include "catalog.h"
#include "datedialog.h"
#include "datacontrol.h"
#include "dialect.h"
#include "engine.h"
#include "gotodialog.h"
#include "openers.h"
#include "platform.h"
#include "recordpanel.h"
#include "useraction.h"
#include "vb.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>

#include <algorithm>

RecordEditor* RecordEditor::instance_ = nullptr;

const QString RecordEditor::Caption = QStringLiteral("科研成果信息维护");
// The picture kinds the dialog offers; PNG is offered besides the classic kinds.
const QString RecordEditor::PhotoFilter = QStringLiteral(
    "所有图片文件|*.bmp;*.dib;*.jpg;*.gif;*.wmf;*.emf;*.png|JPG图像(*.jpg)|*.jpg|GIF图像(*.gif)|*.gif|"
    "位图(*.bmp;*.dib)|*.bmp;*.dib|元文件(*.wmf;*.emf)|*.wmf;*.emf|PNG图像(*.png)|*.png");
const QString RecordEditor::PhotoDialogTitle = QStringLiteral("选择照片文件，照片大小为95×110像素。");

namespace {
const QString kDateMessage =
    QStringLiteral("请注意“获奖时间、项目起始时间、项目终止时间、鉴定时间”的日期格式为： YYYY-MM-DD");
const QString kUnlockCaption = QStringLiteral("记录解锁");  // shown while locked
const QString kLockCaption = QStringLiteral("记录锁定");    // shown while unlocked

// Colours as &H00BBGGRR values.
constexpr quint32 kRed = 0x000000FF;
constexpr quint32 kLightCyan = 0x00FFFF00;
constexpr quint32 kButtonRed = 0x00C0C0FF;     // light red
constexpr quint32 kButtonOrange = 0x00C0E0FF;  // light orange

constexpr int kWindowHeight = 499;
constexpr int kButtonRowTop = 426;
constexpr int kFramesBottom = 416;

QGroupBox* MakeFrame(QWidget* parent, const QString& caption, const QRect& r, const QString& name) {
    auto* g = new QGroupBox(caption, parent);
    g->setObjectName(name);
    g->setGeometry(r);
    // Only the caption is bold red; the controls inside set their own fonts and colours.
    g->setStyleSheet(
        QStringLiteral("QGroupBox#%1 { color: red; font-weight: bold; font-size: 10.5pt; }").arg(name));
    return g;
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

// The date dialog's caption and place (twips) for each date box, on a 1024-wide screen and others.
struct DatePlace {
    const char* caption;
    int left1024, top1024, left, top;
};
const DatePlace* DatePlaceOf(int designIndex) {
    static const DatePlace places[7] = {{},
                                        {"输入“项目起始时间”", 4000, 4150, 2320, 2900},
                                        {"输入“项目终止时间”", 8650, 4150, 7300, 2900},
                                        {"输入“鉴定时间”", 8650, 4750, 7300, 3500},
                                        {},
                                        {"输入“获奖时间”", 8650, 5020, 7050, 3800},
                                        {}};
    if (designIndex < 0 || designIndex >= 7 || !places[designIndex].caption) return nullptr;
    return &places[designIndex];
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Life of the window

RecordEditor* RecordEditor::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new RecordEditor(ctx);
        instance_->load();
    }
    return instance_;
}

bool RecordEditor::IsLoaded() { return instance_ != nullptr; }

void RecordEditor::Unload() {
    if (!instance_) return;
    RecordEditor* f = instance_;
    instance_ = nullptr;
    f->closingSteps();
    delete f;
}

RecordEditor::RecordEditor(AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx) {
    setObjectName(QStringLiteral("FrmManage"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(Caption);
    buildControls();
    ctx_.addReplaceGuard(this, [this] { return ReplaceRefusal(); });
    ctx_.addRegisterChangedListener(this, [this] { Reload(); });
}

RecordEditor::~RecordEditor() {
    if (instance_ == this) instance_ = nullptr;
}

void RecordEditor::buildControls() {
    // Upper frame: photo, position display, the record's fields and the summary; lower frame: the
    // award. The record's controls are the panel's.
    QGroupBox* recordFrame =
        MakeFrame(this, QStringLiteral("成果信息"), QRect(6, 2, 780, 350), QStringLiteral("Frame1"));
    QGroupBox* summaryFrame = MakeFrame(recordFrame, QStringLiteral("成  果  简  介"),
                                        QRect(12, 254, 756, 88), QStringLiteral("Frame3"));
    QGroupBox* awardFrame =
        MakeFrame(this, QStringLiteral("奖励信息"), QRect(6, 356, 780, 60), QStringLiteral("Frame2"));
    panel_ = new RecordPanel({recordFrame, awardFrame, summaryFrame, this, kFramesBottom + 6}, false, this);
    connect(panel_, &RecordPanel::dateBoxClicked, this, &RecordEditor::pickDate);
    for (int i = 0; i < 7; ++i) Text1[i] = panel_->textBox(i);
    peopleEdit_ = panel_->peopleBox();
    for (int i = 0; i < 5; ++i) Combo1[i] = panel_->codeList(i);
    RichTextBox1 = panel_->summaryEdit();
    Image2 = panel_->photoFrame();
    nameEdit_ = Text1[0];
    bonusEdit_ = Text1[6];
    // Columns added after the design take rows beneath the frames; the window grows by them.
    const int grow = panel_->addedHeight() > 0 ? panel_->addedHeight() + 6 : 0;
    setFixedSize(792, kWindowHeight + grow);

    Command7 =
        MakeButton(recordFrame, QStringLiteral("输照片"), QStringLiteral("Command7"), kButtonOrange,
                   QStringLiteral("记录解锁后，才能输入照片。输入照片后，必须点击“确认修改”键进行确认。"));
    Command7->setGeometry(12, 148, 51, 26);
    Command8 = MakeButton(recordFrame, QStringLiteral("清照片"), QStringLiteral("Command8"), kButtonOrange,
                          QStringLiteral("记录解锁后，才能清除照片。"));
    Command8->setGeometry(65, 148, 51, 26);

    Text2 = new QLineEdit(recordFrame);
    Text2->setObjectName(QStringLiteral("Text2"));
    Text2->setGeometry(12, 180, 104, 24);
    Text2->setReadOnly(true);
    Text2->setAlignment(Qt::AlignCenter);
    Text2->setFont(Vb::Font(QStringLiteral("宋体"), 10.5));
    Vb::SetColors(Text2, kLightCyan, kRed);
    Text2->setToolTip(QStringLiteral("当前记录号/总记录数"));
    Text2->setText(QStringLiteral("0 / 0"));

    // The row of buttons beneath both frames.
    const QString navTips[4] = {QStringLiteral("定位到首条记录"), QStringLiteral("定位到尾部记录"),
                                QStringLiteral("记录指针前移一条记录"),
                                QStringLiteral("记录指针后移一条记录")};
    const QString navCaptions[4] = {QStringLiteral("首记录"), QStringLiteral("尾记录"),
                                    QStringLiteral("前一条"), QStringLiteral("后一条")};
    for (int i = 0; i < 4; ++i) {
        Command[i] =
            MakeButton(this, navCaptions[i], QStringLiteral("Command(%1)").arg(i), kButtonRed, navTips[i]);
        connect(Command[i], &QPushButton::clicked, this, [this, i] { moveTo(Move(i)); });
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
    for (int i = 0; i < 10; ++i) row[i]->setGeometry(9 + i * 78, kButtonRowTop + grow, 72, 34);

    connect(Command1, &QPushButton::clicked, this, &RecordEditor::goToRecord);
    connect(Command2, &QPushButton::clicked, this, &RecordEditor::toggleLock);
    connect(Command3, &QPushButton::clicked, this, &RecordEditor::addRecord);
    connect(Command4, &QPushButton::clicked, this, &RecordEditor::deleteRecord);
    connect(Command5, &QPushButton::clicked, this, &RecordEditor::saveRecord);
    connect(Command6, &QPushButton::clicked, this, [this] {
        presenter_.abandonAdding();
        close();
    });
    connect(Command7, &QPushButton::clicked, this, &RecordEditor::choosePhoto);
    connect(Command8, &QPushButton::clicked, this, &RecordEditor::clearPhoto);

    Data1 = new DataControl(this);
    Data1->setObjectName(QStringLiteral("Data1"));
    Data3 = new DataControl(this);
    Data3->setObjectName(QStringLiteral("Data3"));
}

QString RecordEditor::location(const QString& tail) const {
    return ctx_.appTitle() + QStringLiteral("\\信息维护") + tail;
}

void RecordEditor::load() {
    const bool loaded = RunAction(Caption, this, [this] {
        Location::Set(location());
        // A file locked by another program is reported at once: opening it again would only wait
        // out the busy timeout a second time.
        if (const auto error = ctx_.checkDatabase(); AppContext::isLockedError(error)) throw *error;
        const QString file = ctx_.databasePath();
        for (DataControl* d : {Data1, Data3}) {
            d->SetDatabaseName(file);
            d->SetRecordSource(Catalog::RecordTable);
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
        loadCodeLists();
        for (QPushButton* b : {Command3, Command4, Command5, Command7, Command8}) b->setEnabled(false);
        setInputsEnabled(false);
    });
    if (loaded) ShowCurrentRecord();
}

QString RecordEditor::ReplaceRefusal() const {
    if (presenter_.isAdding())
        return QStringLiteral("“%1”窗口中正在增加的记录尚未保存，请先确认修改或放弃这条记录。").arg(Caption);
    if (presenter_.photoChoice())
        return QStringLiteral("“%1”窗口中输入的照片尚未保存，请先确认修改。").arg(Caption);
    return QString();
}

void RecordEditor::Reload() {
    // What is being added stays: only a restore, which the guard refuses meanwhile, would lose it.
    if (presenter_.isAdding() || Data1->DatabaseName().isEmpty()) return;
    if (!presenter_.isLocked()) toggleLock();
    const bool loaded = RunAction(Caption, this, [this] {
        Data1->Refresh();
        Recordset* rs = Data1->recordset();
        Command1->setEnabled(!(rs->Bof() && rs->Eof()));
        if (!rs->Eof()) rs->MoveFirst();
        loadCodeLists();
    });
    if (loaded) ShowCurrentRecord();
    UpdateNavigationButtons();
}

// The drop-down lists: the names of each code table in stored order. A code without a name
// cannot be listed and stops the loading.
void RecordEditor::loadCodeLists() {
    const std::shared_ptr<Database> db = Database::OpenDatabase(ctx_.databasePath());
    for (const Catalog::CodeTableDef& table : Catalog::CodeTables()) {
        QStringList names;
        const std::unique_ptr<Recordset> codes = db->OpenRecordset(table.name);
        for (; !codes->Eof(); codes->MoveNext()) {
            const QVariant name = codes->Fields(1).Value();
            if (name.isNull())
                throw EngineError(
                    EngineErr::Generic,
                    QStringLiteral("无效使用 Null：代码表“%1”中有一条代码的名称为空。").arg(table.name));
            names << name.toString();
        }
        codes->Close();
        panel_->setCodeList(table.id, names);
    }
}

void RecordEditor::closingSteps() {
    presenter_.abandonAdding();
    presenter_.dropPhoto();
    Location::Set(ctx_.appTitle());
}

void RecordEditor::closeEvent(QCloseEvent* e) {
    e->accept();
    if (instance_ == this) instance_ = nullptr;
    closingSteps();
    deleteLater();
}

void RecordEditor::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (centred_) return;
    centred_ = true;
    if (QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

// ---------------------------------------------------------------------------------------------
// Helpers

Recordset* RecordEditor::records() const {
    Recordset* rs = Data1->recordset();
    if (!rs) throw EngineError(EngineErr::NoCurrentRecord, EngineErrorText(EngineErr::NoCurrentRecord));
    return rs;
}

void RecordEditor::showMessage(const QString& text) { MsgBox(text, MsgIcon::Critical, Caption, this); }

void RecordEditor::showError(const EngineError& e) {
    // A value the engine cannot convert is a date typed in another form.
    if (e.number() == EngineErr::TypeConversion)
        showMessage(kDateMessage);
    else
        ShowEngineError(e, Caption, this);
}

void RecordEditor::setInputsEnabled(bool on) { panel_->setEditable(on); }

bool RecordEditor::ShowsPlaceholder() const { return panel_->showsPlaceholder(); }

// The photo of the record the window shows: the stored one, or the placeholder for a pending new
// record, for no record and for a record without a photo.
void RecordEditor::showStoredPhoto() {
    Recordset* rs = Data1->recordset();
    if (presenter_.isAdding() || !rs || rs->RecordCount() == 0 || rs->Bof() || rs->Eof()) {
        panel_->showPlaceholder();
        return;
    }
    Field photo = rs->Fields(Catalog::PhotoColumn);
    if (photo.FieldSize() > 12)
        panel_->showPicture(Photo::DecodePicture(photo.Value().toByteArray()));
    else
        panel_->showPlaceholder();
}

// A picture chosen with 输照片 belongs to the record it was chosen for: whatever leaves that record
// drops the choice, and the display goes back to what is stored.
void RecordEditor::dropPhotoChoice() {
    if (!presenter_.dropPhoto()) return;
    try {
        showStoredPhoto();
    } catch (const EngineError&) {
        // The stored photo cannot be read: the placeholder stands in, the record's own display
        // reports the failure.
        panel_->showPlaceholder();
    }
}

// A pending new record was abandoned: show the current record again, so that the boxes no longer
// hold what was typed for the abandoned record and a later save cannot write it over this one.
void RecordEditor::abandonPendingRecord() {
    presenter_.abandonAdding();
    ShowCurrentRecord();
}

void RecordEditor::setPositionDisplay() {
    Recordset* rs = records();
    Text2->setText(QStringLiteral("%1 / %2").arg(rs->AbsolutePosition() + 1).arg(rs->RecordCount()));
}

// ---------------------------------------------------------------------------------------------
// Display and navigation

// One display step: the first engine error is shown once, whatever number of fields failed.
void RecordEditor::ShowCurrentRecord() {
    // Showing a record drops a photo choice made for the one shown before.
    presenter_.dropPhoto();
    panel_->clear();

    std::optional<EngineError> firstError;
    auto step = [&](auto&& f) {
        try {
            f();
        } catch (const EngineError& e) {
            if (!firstError) firstError = e;
        }
    };
    bool stop = false;
    step([&] {
        Recordset* rs = records();
        if (rs->RecordCount() == 0) {
            panel_->showPlaceholder();
            // No record: the position display says so instead of naming a deleted record.
            Text2->setText(QStringLiteral("0 / 0"));
            stop = true;
        } else if (rs->Bof() || rs->Eof()) {
            stop = true;
        }
    });
    QStringList notices;
    if (!stop) {
        step([&] {
            Field photo = records()->Fields(Catalog::PhotoColumn);
            if (photo.FieldSize() > 12)
                panel_->showPicture(Photo::DecodePicture(photo.Value().toByteArray()));
            else
                panel_->showPlaceholder();
        });
        notices = panel_->show([this](const QString& column) { return records()->Fields(column).Value(); },
                               firstError);
        step([&] { setPositionDisplay(); });
    }
    if (firstError) showError(*firstError);
    for (const QString& notice : notices) showMessage(notice);
    if (!stop) UpdateNavigationButtons();
}

void RecordEditor::UpdateNavigationButtons() {
    bool bof = true, eof = true;
    std::optional<EngineError> failure;
    try {
        bof = records()->Bof();
        eof = records()->Eof();
    } catch (const EngineError& e) {
        failure = e;
    }
    Command[0]->setEnabled(!bof);
    Command[2]->setEnabled(!bof);
    Command[1]->setEnabled(!eof);
    Command[3]->setEnabled(!eof);
    if (failure) showError(*failure);
}

void RecordEditor::moveTo(Move where) {
    const bool wasAdding = presenter_.abandonAdding();
    bool moved = false;
    try {
        Recordset* rs = records();
        switch (where) {
            case Move::First:
                if (!rs->Bof()) {
                    rs->MoveFirst();
                    moved = true;
                }
                break;
            case Move::Last:
                if (!rs->Eof()) {
                    rs->MoveLast();
                    moved = true;
                }
                break;
            case Move::Previous:
                if (!rs->Bof() && rs->AbsolutePosition() > 0) {
                    rs->MovePrevious();
                    moved = true;
                }
                break;
            case Move::Next:
                if (!rs->Eof() && rs->AbsolutePosition() != -1 &&
                    rs->AbsolutePosition() + 1 != rs->RecordCount()) {
                    rs->MoveNext();
                    moved = true;
                }
                break;
        }
    } catch (const EngineError& e) {
        showError(e);
    }
    if (moved) {
        UpdateNavigationButtons();
        ShowCurrentRecord();
    } else if (wasAdding) {
        abandonPendingRecord();
    }
}

// ---------------------------------------------------------------------------------------------
// Date boxes and go to record

void RecordEditor::pickDate(QLineEdit* box, const Catalog::ColumnDef* column) {
    if (!box->isEnabled() || !column) return;
    const int index = int(std::find(std::begin(Text1), std::end(Text1), box) - std::begin(Text1));
    const DatePlace* p = DatePlaceOf(index);
    QString caption = p ? QString::fromUtf8(p->caption) : QStringLiteral("输入“%1”").arg(column->label);
    const bool wide = platform().ScreenWidth() == 1024;
    // A date column added after the design opens the dialog where the first date box does.
    if (!p) p = DatePlaceOf(1);
    if (const auto date =
            DateDialog::Pick(caption, wide ? p->left1024 : p->left, wide ? p->top1024 : p->top, this))
        box->setText(date->toString(QStringLiteral("yyyy-MM-dd")));
}

void RecordEditor::goToRecord() {
    const bool wasAdding = presenter_.abandonAdding();
    dropPhotoChoice();
    int before = -1;
    int count = 0;
    try {
        before = records()->AbsolutePosition();
        count = records()->RecordCount();
    } catch (const EngineError&) {
        // No open cursor: the dialog offers 0 records and the go-to below reports the failure.
    }
    try {
        Location::Set(location(QStringLiteral("\\记录定位")));
        const std::optional<GoToTarget> target = GoToDialog::Ask(count, this);
        Location::Set(location());
        if (!target) {
            if (wasAdding) abandonPendingRecord();
            return;
        }
        Recordset* rs = records();
        if (rs->RecordCount() == 0)
            throw EngineError(EngineErr::NoCurrentRecord, EngineErrorText(EngineErr::NoCurrentRecord));
        rs->MoveFirst();
        if (target->byText()) {
            // The text is matched literally, its quote and pattern characters included.
            rs->FindFirst(
                QStringLiteral("成果名称 Like '*%1*'").arg(Dialect::LikeLiteral(target->searchText())));
            if (rs->NoMatch()) showMessage(QStringLiteral("未找到符合条件的记录！"));
        } else if (target->recordNumber() > 1) {
            rs->SetAbsolutePosition(std::min(target->recordNumber(), rs->RecordCount()) - 1);
        }
        ShowCurrentRecord();
    } catch (const EngineError&) {
        GoToDialog::Unload();
        Location::Set(location());
        showMessage(QStringLiteral("定位记录发生错误！"));
        // The boxes must show the record the cursor stands on, or a save would write them over it.
        int now = -1;
        try {
            now = records()->AbsolutePosition();
        } catch (const EngineError&) {
            // No cursor to compare with: the pending record is abandoned only when it was pending.
        }
        if (wasAdding || now != before) abandonPendingRecord();
    }
}
