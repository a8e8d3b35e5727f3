#include "mainwindow.h"

#include "appcontext.h"
#include "backgroundlabel.h"
#include "captionlabel.h"
#include "checkprogress.h"
#include "engine.h"
#include "layout.h"
#include "openers.h"
#include "pictures.h"
#include "platform.h"
#include "startup.h"
#include "uilanguage.h"
#include "vb.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QGuiApplication>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

QPointer<MainWindow> MainWindow::instance_;
std::function<void(int)> MainWindow::ExitProgram = [](int code) { QCoreApplication::exit(code); };

namespace {
// The time of day as text in the user's time format (the long form, without the time zone).
QString TimeText(const QTime& t) {
    QString fmt = QLocale().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : fmt) {
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (!quoted && c == QLatin1Char('t')) continue;
        out += c;
    }
    out = out.trimmed();
    if (out.isEmpty()) out = QStringLiteral("HH:mm:ss");
    return QLocale().toString(t, out);
}

// A status-bar panel: it asks for its set width but yields on a window too narrow for all three
// (the panels are sized for the whole screen width), so they never force the window wider.
class PanelLabel : public QLabel {
  public:
    using QLabel::QLabel;
    void SetPanelWidth(int w) {
        width_ = w;
        updateGeometry();
        resize(w, height());
    }
    QSize sizeHint() const override { return QSize(width_, QLabel::sizeHint().height()); }
    QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }

  private:
    int width_ = 100;
};

template <class Label = QLabel>
Label* MakeLabel(QWidget* parent, const char* name) {
    auto* l = new Label(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

void SetTextColor(QWidget* w, const QColor& c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
}
}  // namespace

MainWindow* MainWindow::Instance(AppContext& ctx) {
    if (!instance_) {
        instance_ = new MainWindow(ctx);
        instance_->runStartup();
    }
    return instance_;
}

MainWindow* MainWindow::Loaded() { return instance_; }

bool MainWindow::IsLoaded() { return !instance_.isNull(); }

void MainWindow::Unload() {
    Location::SetSink(nullptr);
    delete instance_.data();
    instance_ = nullptr;
}

MainWindow::MainWindow(AppContext& ctx) : ctx_(ctx) {
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(Pictures::AppIcon());
    resize(DesignWidth, DesignHeight);
    // Centred when restored from maximized.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    client_ = new QWidget(this);
    setCentralWidget(client_);
    // The tool pictures and the emblem are drawn first: drawing them needs no fonts, and the fonts
    // the program started loading at start may not be loaded yet.
    Pictures::DrawAhead(ToolPictureSide);
    BuildPicture();
    // The register is opened and checked, and the unit's name read, meanwhile too.
    OpenRegister();
    // And the tool bar, whose buttons show pictures only. The steps above measure no text; from
    // here on texts are measured and drawn.
    BuildToolbar();
    UiLanguage::WaitForFonts();
    BuildMenus();
    BuildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { showClock(); });

    Location::SetSink([](const QString& text) {
        if (instance_ && instance_->Panel[0]) instance_->Panel[0]->setText(text);
    });
}

MainWindow::~MainWindow() {
    if (instance_ == this) Location::SetSink(nullptr);
}

void MainWindow::BuildPicture() {
    // Places and sizes in pixels of the client area (the tool bar's strip included), from the
    // window's design in twips.
    // The background picture, drawn for whatever size the layout scaling gives it.
    Image1 = MakeLabel<BackgroundLabel>(client_, "Image1");
    Image1->setGeometry(Vb::Px(0), Vb::Px(360), Vb::Px(11985), Vb::Px(8730));

    // The two large captions draw in the installed faces their fonts' names stand for.
    Label1 = MakeLabel<CaptionLabel>(client_, "Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(Vb::Font(QStringLiteral("楷体_GB2312"), 48, true));
    SetTextColor(Label1, QColor(255, 255, 0));
    Label1->setGeometry(Vb::Px(2280), Vb::Px(1950), Vb::Px(6855), Vb::Px(960));

    Label2 = MakeLabel<CaptionLabel>(client_, "Label2");
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setFont(Vb::Font(QStringLiteral("隶书"), 72));
    SetTextColor(Label2, QColor(255, 0, 0));
    Label2->setText(AppContext::ProductName);
    Label2->setGeometry(Vb::Px(-67), Vb::Px(4050), Vb::Px(11535), Vb::Px(1305));

    Image2 = MakeLabel(client_, "Image2");
    Image2->setScaledContents(true);
    Image2->setPixmap(Pictures::Emblem(EmblemSide));
    Image2->setGeometry(Vb::Px(9600), Vb::Px(6060), Vb::Px(1770), Vb::Px(1800));
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->installEventFilter(this);
}

void MainWindow::BuildToolbar() {
    // Docked at the top of the client area: the layout keeps it there at the full width.
    auto* dock = new QVBoxLayout(client_);
    dock->setContentsMargins(0, 0, 0, 0);
    dock->setSpacing(0);
    Toolbar1 = new QToolBar(client_);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(ToolPictureSide, ToolPictureSide));
    Toolbar1->setAutoFillBackground(true);
    dock->addWidget(Toolbar1);
    dock->addStretch(1);

    static const char* const tips[14] = {"用户信息", "数据备份", "退出系统", nullptr,    "信息维护",
                                         nullptr,    "信息显示", "信息排序", "信息查询", nullptr,
                                         "信息编码", nullptr,    "在线帮助", "关于VURN"};
    for (int pos = 1; pos <= 14; ++pos) {
        QAction* a;
        if (!tips[pos - 1]) {
            a = Toolbar1->addSeparator();
        } else {
            a = Toolbar1->addAction(Pictures::ToolPicture(pos), QString::fromUtf8(tips[pos - 1]));
            a->setToolTip(QString::fromUtf8(tips[pos - 1]));
            connect(a, &QAction::triggered, this, [this, pos] { clickToolbarButton(pos); });
        }
        toolbarActions_ << a;
    }
    // 信息统计 sits beside 信息查询, before the separator that follows it.
    StatisticsButton = new QAction(Pictures::StatisticsPicture(), QStringLiteral("信息统计"), Toolbar1);
    StatisticsButton->setObjectName(QStringLiteral("Toolbar1_Stats"));
    StatisticsButton->setToolTip(QStringLiteral("信息统计"));
    Toolbar1->insertAction(toolbarActions_[9], StatisticsButton);
    connect(StatisticsButton, &QAction::triggered, this, [this] { M_I_Stats->trigger(); });
    Toolbar1->raise();
}

void MainWindow::BuildMenus() {
    auto item = [this](QMenu* menu, QAction*& slot, const char* name, const char* caption, int key,
                       std::function<void()> action) {
        slot = menu->addAction(QString::fromUtf8(caption));
        slot->setObjectName(QString::fromLatin1(name));
        slot->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(key)));
        connect(slot, &QAction::triggered, this, std::move(action));
    };

    QMenu* sys = menuBar()->addMenu(QStringLiteral("系统维护"));
    item(sys, M_S_User, "M_S_User", "用户信息", Qt::Key_U, [this] { openWindow(Openers::User); });
    item(sys, M_S_Data, "M_S_Data", "数据备份", Qt::Key_B, [this] { openWindow(Openers::Backup); });
    item(sys, M_S_Import, "M_S_Import", "数据导入", Qt::Key_L, [this] { openWindow(Openers::Import); });
    sys->addSeparator()->setObjectName(QStringLiteral("Line3"));
    item(sys, M_S_Exit, "M_S_Exit", "退出系统", Qt::Key_X, [this] { exitProgram(); });

    QMenu* manage = menuBar()->addMenu(QStringLiteral("信息维护"));
    item(manage, M_I_Manage, "M_I_Manage", "信息维护", Qt::Key_M, [this] { openWindow(Openers::Manage); });

    QMenu* query = menuBar()->addMenu(QStringLiteral("信息查询"));
    item(query, M_I_Display, "M_I_Display", "信息显示", Qt::Key_D, [this] { openWindow(Openers::Display); });
    item(query, M_I_Sort, "M_I_Sort", "信息排序", Qt::Key_S, [this] { openWindow(Openers::Sort); });
    item(query, M_I_Query, "M_I_Query", "信息查询", Qt::Key_F, [this] { openWindow(Openers::Query); });
    item(query, M_I_Stats, "M_I_Stats", "信息统计", Qt::Key_T, [this] { openWindow(Openers::Stats); });

    QMenu* codes = menuBar()->addMenu(QStringLiteral("信息编码"));
    static const char* const codeNames[5] = {"M_I_B1", "M_I_B2", "M_I_B3", "M_I_B4", "M_I_B5"};
    static const char* const codeCaptions[5] = {"项目分类", "成果分类", "奖励等级", "奖励部门", "鉴定单位"};
    static const int codeKeys[5] = {Qt::Key_I, Qt::Key_C, Qt::Key_G, Qt::Key_O, Qt::Key_E};
    for (int k = 1; k <= 5; ++k)
        item(codes, M_I_B[k - 1], codeNames[k - 1], codeCaptions[k - 1], codeKeys[k - 1],
             [this, k] { openCodeTables(k); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("在线帮助"));
    item(help, M_Help_Online, "M_Help_Online", "在线帮助", Qt::Key_H, [this] { openWindow(Openers::Help); });
    // The product box from the menu is modal.
    item(help, M_Help_About, "M_Help_About", "关于VURN", Qt::Key_A,
         [this] { openWindow(Openers::AboutVurn, 1); });
}

void MainWindow::openWindow(const char* opener, int arg) {
    // The window being opened reports its own errors as it loads. A failure that still comes out
    // of the opening is skipped, as every command of this window skips one: the main window stays
    // as it was and shows nothing more.
    try {
        Openers::Run(QString::fromLatin1(opener), arg);
    } catch (const EngineError&) {
    }
}

void MainWindow::exitProgram() {
    if (ExitProgram) ExitProgram(0);
}

void MainWindow::BuildStatusBar() {
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(StatusBar1);
    for (int i = 0; i < 3; ++i) {
        Panel[i] = new PanelLabel(StatusBar1);
        Panel[i]->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        Panel[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        Panel[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        Panel[i]->setIndent(3);
        StatusBar1->addWidget(Panel[i]);
    }
}

QAction* MainWindow::ToolbarButton(int position) const {
    return position >= 1 && position <= toolbarActions_.size() ? toolbarActions_[position - 1] : nullptr;
}

void MainWindow::OpenRegister() {
    // Each step that fails is skipped; the start-up reports nothing.
    if (ctx_.dataDir().isEmpty())
        ctx_.setDataDir(Startup::DefaultDataDir(QCoreApplication::applicationDirPath()));
    // An older register gains its search index here: on a large one a window shows how far it is.
    CheckProgress progress(this);
    // The program began opening it at start, on a thread of its own; otherwise it is opened here.
    std::optional<Startup::OpenedRegister> opened =
        Startup::TakeRegisterOpenedAhead(ctx_.dataDir(), progress.callback());
    if (!opened) opened = Startup::OpenRegister(ctx_.dataDir(), progress.callback());
    ctx_.setDb(opened->db);
    // The system's date settings are left alone: the program formats and reads its own dates.
    ctx_.setUserInfo(opened->unitName, opened->userName);
}

void MainWindow::runStartup() {
    Layout::SaveControlLayout(this);
    showUnitAndTitle();
    SetPanelWidths();
    showClock();
    Timer1->start();
}

void MainWindow::SetPanelWidths() {
    const double w = Vb::Twips(width());
    const double s = platform().ScreenWidth();
    const double factors[3] = {0.054, 0.0075, 0.0075};
    for (int i = 0; i < 3; ++i)
        static_cast<PanelLabel*>(Panel[i])->SetPanelWidth(qRound(factors[i] * w * s / 800.0));
}

void MainWindow::FitLabel1() {
    // Label1 sizes itself to its text around its centre.
    const QRect g = Label1->geometry();
    const QSize s = Label1->sizeHint();
    const double centre = g.x() + g.width() / 2.0;
    Label1->setGeometry(qRound(centre - s.width() / 2.0), g.y(), s.width(), s.height());
}

void MainWindow::showUnitAndTitle() {
    setWindowTitle(ctx_.appTitle());
    Label1->setText(ctx_.unitName());
    FitLabel1();
    Location::Set(ctx_.appTitle());
}

void MainWindow::showClock() {
    const QDateTime now = platform().Now();
    Panel[1]->setText(now.date().toString(QStringLiteral("yyyy-MM-dd")));
    Panel[2]->setText(QLatin1Char(' ') + TimeText(now.time()));
}

void MainWindow::clickToolbarButton(int position) {
    switch (position) {
        case 1:
            M_S_User->trigger();
            break;
        case 2:
            M_S_Data->trigger();
            break;
        case 3:
            M_S_Exit->trigger();
            break;
        case 5:
            M_I_Manage->trigger();
            break;
        case 7:
            M_I_Display->trigger();
            break;
        case 8:
            M_I_Sort->trigger();
            break;
        case 9:
            M_I_Query->trigger();
            break;
        case 11:
            M_I_B[0]->trigger();
            break;
        case 13:
            M_Help_Online->trigger();
            break;
        case 14:
            M_Help_About->trigger();
            break;
        default:
            break;
    }
}

void MainWindow::emblemPressed(Qt::MouseButtons buttons) {
    if (buttons == Qt::LeftButton)
        openWindow(Openers::AboutVurn, 0);
    else if (buttons == Qt::RightButton)
        openWindow(Openers::About);
}

void MainWindow::openCodeTables(int tab) {
    Location::Set(ctx_.appTitle() + QStringLiteral("\\信息编码"));
    openWindow(Openers::Codes, tab);
    Location::Set(ctx_.appTitle());
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    Layout::ScaleControlLayout(this);
    FitLabel1();
}

bool MainWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) showUnitAndTitle();
    return QMainWindow::event(e);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Image2 && e->type() == QEvent::MouseButtonPress) {
        emblemPressed(static_cast<QMouseEvent*>(e)->buttons());
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // Closing the main window ends the run the ordinary way: the other windows are asked to close.
    e->accept();
    QCoreApplication::quit();
}
