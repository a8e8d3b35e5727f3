/*
 * Builds the two about dialogs, each kept as a single instance in a QPointer. Instance builds a
 * box on first use, parented to the main window when that is loaded, and Open shows it. Each box
 * deletes itself when it finishes, and Finish clears instance_ first so the next Instance builds a
 * fresh box. The scrolling box restarts its ScrollBox whenever the window is activated. A timer
 * then moves the text up one pixel per tick until it has passed the top, and it starts again from
 * the bottom.
 */
#include "aboutboxes.h"

#include "appcontext.h"
#include "helpbackup.h"
#include "mainwindow.h"
#include "pictures.h"
#include "platform.h"
#include "vb.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {
// The boxes sit over the main window when it is loaded.
QWidget* OwnerWindow() { return MainWindow::Loaded(); }

void SetTextColor(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}

QLabel* MakeLabel(QWidget* parent, const char* name, const QRect& g) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(g);
    return l;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QRect& g) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(g);
    return b;
}

const QColor Magenta(255, 0, 255);
const QColor Red(255, 0, 0);
}  // namespace

// ---------------------------------------------------------------- AboutBox (product and unit)

QPointer<AboutBox> AboutBox::instance_;

AboutBox* AboutBox::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new AboutBox(ctx, OwnerWindow());
        instance_->showUnitName();
    }
    return instance_;
}

AboutBox* AboutBox::Loaded() { return instance_; }

bool AboutBox::IsLoaded() { return !instance_.isNull(); }

void AboutBox::Unload() {
    delete instance_.data();
    instance_ = nullptr;
}

void AboutBox::Open(AppContext& ctx, bool modal) {
    // Held in a QPointer because the box deletes itself once it is done.
    QPointer<AboutBox> box = Instance(ctx);
    if (modal) {
        // Hidden first so that exec shows it again as a window-modal box; Qt applies a modality
        // change only when a window is shown.
        box->hide();
        box->exec();
    } else {
        box->show();
        box->raise();
        box->activateWindow();
    }
}

AboutBox::AboutBox(AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ctx_(ctx) {
    setObjectName(QStringLiteral("frmAboutVURN"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString(33, QLatin1Char(' ')) + QStringLiteral("关于VURN"));
    setFixedSize(382, 283);

    // Covers the whole box as the background picture; it is created first so the later labels
    // stack above it.
    Image3 = MakeLabel(this, "Image3", rect());
    Image3->setScaledContents(true);
    Image3->setPixmap(Pictures::Background(size()));

    Image1 = MakeLabel(this, "Image1", QRect(24, 24, 72, 72));
    Image1->setScaledContents(true);
    Image1->setPixmap(Pictures::Emblem(144));

    lblTitle = MakeLabel(this, "lblTitle", QRect(104, 28, 262, 30));
    lblTitle->setAlignment(Qt::AlignCenter);
    lblTitle->setFont(Vb::Font(QStringLiteral("楷体_GB2312"), 15, true));
    SetTextColor(lblTitle, Magenta);

    Label1 = MakeLabel(this, "Label1", QRect(104, 70, 262, 44));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setText(AppContext::ProductName);
    Label1->setFont(Vb::Font(QStringLiteral("隶书"), 24));
    SetTextColor(Label1, Red);

    cmdSysInfo = MakeButton(this, "cmdSysInfo", QStringLiteral("系统信息"), QRect(60, 228, 110, 30));
    cmdOK = MakeButton(this, "cmdOK", QStringLiteral("确  定"), QRect(212, 228, 110, 30));
    cmdOK->setDefault(true);  // Enter; Esc closes the box as well (the dialog's reject)
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { Shell::StartSysInfo(ctx_, this); });
}

void AboutBox::showUnitName() {
    lblTitle->setText(ctx_.unitName());
    // Sized to its text around its centre.
    const QPoint centre = lblTitle->geometry().center();
    lblTitle->adjustSize();
    lblTitle->move(centre.x() - lblTitle->width() / 2, lblTitle->y());
}

void AboutBox::Finish() {
    // Cleared only when it still points here, so a box that finishes late does not drop a newer
    // instance.
    if (instance_ == this) instance_ = nullptr;
}

void AboutBox::done(int r) {
    Finish();
    QDialog::done(r);
    // Deleted later, after the dialog's own handling of done has returned.
    deleteLater();
}

void AboutBox::closeEvent(QCloseEvent* e) {
    Finish();
    QDialog::closeEvent(e);
}

// ---------------------------------------------------------------- ScrollBox

ScrollBox::ScrollBox(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, QColor(255, 255, 0));
    setPalette(pal);
    QFont f = font();
    f.setPointSize(10);
    setFont(f);
}

void ScrollBox::SetText(const QString& text) {
    text_ = text;
    // ScrollText joins its lines with "\r\n", and these are reduced to "\n" before measuring and
    // drawing.
    text_.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

bool ScrollBox::Restart() {
    const QRect measured =
        fontMetrics().boundingRect(QRect(0, 0, width(), 100000), Qt::AlignHCenter | Qt::TextWordWrap, text_);
    height_ = measured.height();
    // Starts the text just below the bottom edge.
    top_ = height();
    update();
    // False when the text measures no height, for example when it is empty; the caller then keeps
    // the timer stopped.
    return height_ > 0;
}

void ScrollBox::Step() {
    --top_;
    // Wraps once the text's bottom edge has passed above the top. With height_ 120 and a box 140
    // high, top_ runs from 140 to -121, which is 261 steps of 41 ms, about 10.7 seconds per pass.
    if (top_ < -height_) top_ = height();
    update();
}

void ScrollBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, top_, width(), height_), Qt::AlignHCenter | Qt::TextWordWrap, text_);
}

// ---------------------------------------------------------------- ScrollingAboutBox

QPointer<ScrollingAboutBox> ScrollingAboutBox::instance_;

QString ScrollingAboutBox::ScrollText() {
    const QStringList lines = {
        QStringLiteral("    欢迎使用“Quelvar”。"),
        QStringLiteral("本系统主要用于管理科研成果数据库，"),
        QStringLiteral("可在ＷＩＮ９Ｘ及以上操作系统上使用，"),
        QStringLiteral("建议在800×600以上显示分辩率下使用。 "),
        QStringLiteral("    本程序由Quelvar开发组编写，"),
        QStringLiteral("    欢迎提出意见和建议。"),
    };
    QString text;
    // Each line is followed by one blank line.
    for (const QString& line : lines) text += line + QStringLiteral("\r\n\r\n");
    return text;
}

ScrollingAboutBox* ScrollingAboutBox::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new ScrollingAboutBox(ctx, OwnerWindow());
        instance_->loadText();
    }
    return instance_;
}

ScrollingAboutBox* ScrollingAboutBox::Loaded() { return instance_; }

bool ScrollingAboutBox::IsLoaded() { return !instance_.isNull(); }

void ScrollingAboutBox::Unload() {
    delete instance_.data();
    instance_ = nullptr;
}

void ScrollingAboutBox::Open(AppContext& ctx) {
    ScrollingAboutBox* box = Instance(ctx);
    box->show();
    box->raise();
    box->activateWindow();
}

ScrollingAboutBox::ScrollingAboutBox(AppContext& ctx, QWidget* parent)
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ctx_(ctx) {
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("关于……"));
    setFixedSize(391, 296);

    Image1 = MakeLabel(this, "Image1", QRect(16, 16, 32, 32));
    Image1->setPixmap(Pictures::AppIcon().pixmap(32, 32));

    lblTitle = MakeLabel(this, "lblTitle", QRect(64, 10, 311, 32));
    lblTitle->setFont(Vb::Font(QStringLiteral("楷体_GB2312"), 18, true, true));
    SetTextColor(lblTitle, Magenta);

    Label1 = MakeLabel(this, "Label1", QRect(64, 44, 190, 34));
    Label1->setFont(Vb::Font(QStringLiteral("隶书"), 21.75, true));
    SetTextColor(Label1, Red);

    Label2 = MakeLabel(this, "Label2", QRect(262, 50, 110, 26));
    Label2->setText(QStringLiteral("V1.0"));
    Label2->setFont(Vb::Font(QStringLiteral("隶书"), 15.75, true, true));
    SetTextColor(Label2, Magenta);

    const QRect scrollPlace(16, 86, 359, 140);
    Frame4 = new QGroupBox(this);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setGeometry(scrollPlace);
    Text5 = new QPlainTextEdit(Frame4);
    Text5->setObjectName(QStringLiteral("Text5"));
    Text5->setReadOnly(true);
    Text5->setFrameShape(QFrame::NoFrame);
    Text5->setGeometry(8, 16, scrollPlace.width() - 16, scrollPlace.height() - 24);

    picScroll = new ScrollBox(this);
    picScroll->setObjectName(QStringLiteral("picScroll"));
    // Takes the same place as Frame4 and is raised above it, so the scrolling text covers the
    // group box.
    picScroll->setGeometry(scrollPlace);
    picScroll->raise();

    // An etched separator: a grey line with a white line below it.
    for (int i = 0; i < 2; ++i) {
        Line1[i] = new QFrame(this);
        Line1[i]->setObjectName(QStringLiteral("Line1(%1)").arg(i));
        // Line1(1) is the grey line at y 238 and Line1(0) is the white line one pixel below it.
        Line1[i]->setGeometry(16, 238 + (i == 0 ? 1 : 0), 359, 1);
        Line1[i]->setAutoFillBackground(true);
        QPalette pal = Line1[i]->palette();
        pal.setColor(QPalette::Window, i == 0 ? QColor(255, 255, 255) : QColor(128, 128, 128));
        Line1[i]->setPalette(pal);
    }

    cmdOK = MakeButton(this, "cmdOK", QStringLiteral("确  定"), QRect(285, 252, 90, 28));
    cmdOK->setDefault(true);
    cmdSysInfo = MakeButton(this, "cmdSysInfo", QStringLiteral("系统信息(&S)"), QRect(185, 252, 90, 28));
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { Shell::StartSysInfo(ctx_, this); });

    ScrollTimer = new QTimer(this);
    ScrollTimer->setObjectName(QStringLiteral("ScrollTimer"));
    // One tick is one pixel of scrolling, as each timeout calls Step.
    ScrollTimer->setInterval(41);
    connect(ScrollTimer, &QTimer::timeout, picScroll, &ScrollBox::Step);
}

void ScrollingAboutBox::loadText() { picScroll->SetText(ScrollText()); }

void ScrollingAboutBox::restartScrolling() {
    // The labels are re-read on each restart, so a changed unit name shows the next time the box
    // is activated.
    lblTitle->setText(ctx_.unitName());
    Label1->setText(AppContext::ProductName);
    ScrollTimer->stop();
    if (!picScroll->Restart()) {
        MsgBox(QStringLiteral("文字滚动出错"), MsgIcon::Exclamation, windowTitle(), this);
        return;
    }
    ScrollTimer->start();
}

bool ScrollingAboutBox::event(QEvent* e) {
    // Every activation, not only the first, restarts the text from the bottom.
    if (e->type() == QEvent::WindowActivate) restartScrolling();
    return QDialog::event(e);
}

void ScrollingAboutBox::Finish() {
    // Stops the timer so that Step no longer runs on a box that is finishing.
    ScrollTimer->stop();
    if (instance_ == this) instance_ = nullptr;
}

void ScrollingAboutBox::done(int r) {
    Finish();
    QDialog::done(r);
    deleteLater();
}

void ScrollingAboutBox::closeEvent(QCloseEvent* e) {
    Finish();
    QDialog::closeEvent(e);
}
