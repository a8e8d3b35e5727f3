#include "userinfodialog.h"

#include "appcontext.h"
#include "engine.h"
#include "mainwindow.h"
#include "openers.h"
#include "platform.h"
#include "vb.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

// A QPointer clears itself when the window is deleted, for example by WA_DeleteOnClose, so Loaded
// and IsLoaded never return a destroyed window.
QPointer<UserInfoDialog> UserInfoDialog::instance_;

namespace {
const QString Caption = QStringLiteral("用户信息");
const QString UnitColumn = QStringLiteral("单位名称");
const QString UserColumn = QStringLiteral("用户姓名");

void SetTextColor(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

// setMaxLength caps what can be typed, so the callers' 20 and 10 limit the unit and user names.
// The green background and magenta text are fixed here for both boxes.
QLineEdit* NameBox(QWidget* parent, const char* name, int maxLength, const char* tip) {
    auto* t = new QLineEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setMaxLength(maxLength);
    t->setAlignment(Qt::AlignCenter);
    QPalette pal = t->palette();
    pal.setColor(QPalette::Base, QColor(192, 255, 192));
    pal.setColor(QPalette::Text, QColor(255, 0, 255));
    t->setPalette(pal);
    t->setToolTip(QString::fromUtf8(tip));
    return t;
}
}  // namespace

// loadNames runs only when a new window is built. A window that is still open comes back as it is,
// keeping whatever the user has typed.
UserInfoDialog* UserInfoDialog::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new UserInfoDialog(ctx);
        instance_->loadNames();
    }
    return instance_;
}

UserInfoDialog* UserInfoDialog::Loaded() { return instance_; }

bool UserInfoDialog::IsLoaded() { return !instance_.isNull(); }

void UserInfoDialog::Unload() {
    // With no window open the pointer's data is null and the delete does nothing.
    delete instance_.data();
    instance_ = nullptr;
}

UserInfoDialog::UserInfoDialog(AppContext& ctx)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ctx_(ctx) {
    setObjectName(QStringLiteral("UserInfoDialog"));
    // Together with the reset of instance_ in closeEvent, every closing destroys the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Caption);
    // Vb::Px divides by 15 twips per pixel, so 5160 by 3000 twips gives a fixed 344 by 200 pixel
    // window.
    setFixedSize(Vb::Px(5160), Vb::Px(3000));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(Vb::Px(240), Vb::Px(120), Vb::Px(4680), Vb::Px(1800));

    const QFont labelFont = Vb::Font(QStringLiteral("宋体"), 10.5, true);
    Label1 = new QLabel(QStringLiteral("单位名称"), Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("用户姓名"), Frame1);
    Label2->setObjectName(QStringLiteral("Label2"));
    for (QLabel* l : {Label1, Label2}) {
        l->setFont(labelFont);
        SetTextColor(l, QColor(0, 0, 255));
    }
    Label1->setGeometry(Vb::Px(240), Vb::Px(420), Vb::Px(1080), Vb::Px(300));
    Label2->setGeometry(Vb::Px(240), Vb::Px(1140), Vb::Px(1080), Vb::Px(300));

    Text1 = NameBox(Frame1, "Text1", 20, "单位名称作为系统名称的一部分，在输出报表时使用。");
    Text2 = NameBox(Frame1, "Text2", 10, "用户姓名在输出报表时使用。");
    Text1->setGeometry(Vb::Px(1440), Vb::Px(360), Vb::Px(3000), Vb::Px(405));
    Text2->setGeometry(Vb::Px(1440), Vb::Px(1080), Vb::Px(3000), Vb::Px(405));

    Command1 = new QPushButton(QStringLiteral("确 定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    Command1->setDefault(true);
    Command2 = new QPushButton(QStringLiteral("取 消"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    Command1->setGeometry(Vb::Px(840), Vb::Px(2160), Vb::Px(1320), Vb::Px(480));
    Command2->setGeometry(Vb::Px(3000), Vb::Px(2160), Vb::Px(1320), Vb::Px(480));
    connect(Command1, &QPushButton::clicked, this, [this] { saveAndClose(); });
    connect(Command2, &QPushButton::clicked, this, [this] { cancel(); });
    // 确 定 is the default button: Enter in either box presses it (this window is no dialog, so
    // nothing else would).
    for (QLineEdit* box : {Text1, Text2})
        connect(box, &QLineEdit::returnPressed, Command1, &QPushButton::click);

    // Centred on the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

UserInfoDialog::~UserInfoDialog() { CloseRecordset(); }

void UserInfoDialog::CloseRecordset() {
    // The recordset is released before the database it was opened from.
    rs_.reset();
    db_.reset();
}

void UserInfoDialog::loadNames() {
    // Failures are skipped: the defaults are shown.
    try {
        // If either call throws, rs_ stays null while db_ may already be open. saveAndClose sees
        // the null rs_ and tries both calls again.
        db_ = Database::OpenDatabase(ctx_.databasePath());
        rs_ = db_->OpenRecordset(QStringLiteral("用户信息"));
    } catch (const EngineError&) {
    }
    QString unitName = AppContext::DefaultUnitName;
    QString userName = AppContext::DefaultUserName;
    try {
        if (rs_ && rs_->RecordCount() > 0) {
            rs_->MoveFirst();
            const QVariant unit = rs_->Fields(UnitColumn).Value();
            // The user name is read only when the unit name is not null. A first row with a null
            // unit keeps both defaults.
            if (!unit.isNull()) {
                unitName = unit.toString();
                const QVariant user = rs_->Fields(UserColumn).Value();
                if (!user.isNull()) userName = user.toString();
            }
        }
    } catch (const EngineError&) {
    }
    // The boxes are filled from the context after it takes the names, so they show exactly what
    // the context holds.
    ctx_.setUserInfo(unitName, userName);
    Text1->setText(ctx_.unitName());
    Text2->setText(ctx_.userName());
}

// The location reads as the application title followed by a backslash and the window's caption.
void UserInfoDialog::showLocation() { Location::Set(ctx_.appTitle() + QStringLiteral("\\用户信息")); }

void UserInfoDialog::saveAndClose() {
    const QString unit = Text1->text().trimmed();
    const QString user = Text2->text().trimmed();
    // An empty or blank unit name refuses the save: it shows the message, puts the default back in
    // the box and leaves the window open.
    if (unit.isEmpty()) {
        MsgBox(QStringLiteral("单位名称不能为空，否则默认为Ostrevin！"), MsgIcon::Critical, Caption, this);
        Text1->setText(AppContext::DefaultUnitName);
        return;
    }
    // Each failing step shows the engine's text and the next step runs.
    auto step = [this](auto&& f) {
        try {
            f();
        } catch (const EngineError& e) {
            MsgBox(e.description(), MsgIcon::Critical, Caption, this);
        }
    };
    if (!rs_) {
        // The load step could not open the table (for example the file was missing then).
        step([this] {
            db_ = Database::OpenDatabase(ctx_.databasePath());
            rs_ = db_->OpenRecordset(QStringLiteral("用户信息"));
        });
    }
    if (rs_) {
        step([this] {
            // An empty table gets a new row; otherwise the first row is edited in place. The names
            // are always written to the first row.
            if (rs_->RecordCount() == 0) {
                rs_->AddNew();
            } else {
                rs_->MoveFirst();
                rs_->Edit();
            }
        });
        step([&] { rs_->Fields(UnitColumn).SetValue(unit); });
        // An empty user name leaves the stored user name untouched in the table, while the context
        // below is still given the empty string.
        if (!user.isEmpty()) step([&] { rs_->Fields(UserColumn).SetValue(user); });
        step([this] { rs_->Update(); });
    }
    // The context takes the names even when table steps failed, so they take effect for this
    // session regardless.
    ctx_.setUserInfo(unit, user);
    CloseRecordset();
    close();
    // The main window is refreshed only when it exists.
    if (MainWindow* main = MainWindow::Loaded()) main->showUnitAndTitle();
}

void UserInfoDialog::cancel() {
    // Cancel discards the typed text; the context keeps the names set by loadNames.
    Location::Set(ctx_.appTitle());
    CloseRecordset();
    close();
}

bool UserInfoDialog::event(QEvent* e) {
    // Every activation, not only the first, sets the location to this window.
    if (e->type() == QEvent::WindowActivate) showLocation();
    return QWidget::event(e);
}

// closeEvent runs after OK, after cancel, and on the title-bar close button. A second
// CloseRecordset does nothing because both pointers are already empty.
void UserInfoDialog::closeEvent(QCloseEvent* e) {
    Location::Set(ctx_.appTitle());
    CloseRecordset();
    e->accept();
    // Unloaded: the next opening loads a new window and reads the values again.
    if (instance_ == this) instance_ = nullptr;
}
