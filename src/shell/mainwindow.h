// The main window: menus, tool bar, status bar with the location and the clock, the picture with
// the product and unit names. Creating it runs the program's start-up sequence on the context it
// is given; its commands open the other windows through the opener registry.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <functional>

class AppContext;
class QAction;
class QLabel;
class QStatusBar;
class QTimer;
class QToolBar;

class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    // Design size of the window in pixels (11400 x 8310 twips).
    static constexpr int DesignWidth = 760;
    static constexpr int DesignHeight = 554;
    // The side of the tool bar's pictures, in pixels.
    static constexpr int ToolPictureSide = 16;
    // The side of the emblem's picture at the lower right, in pixels (the label stretches it).
    static constexpr int EmblemSide = 128;

    // The one main window: created on first use with ctx, which runs the start-up sequence.
    static MainWindow* Instance(AppContext& ctx);
    // The loaded main window, or null; never creates one.
    static MainWindow* Loaded();
    static bool IsLoaded();
    static void Unload();

    // How 退出系统 ends the program. The program's default leaves the event loop at once, without
    // any window's close handling; tests replace it to observe the call.
    static std::function<void(int)> ExitProgram;

    // Controls, named as the window's design names them.
    QToolBar* Toolbar1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* Panel[3] = {};  // the status bar's panels: location, date, time ("Panel1".."Panel3")
    QTimer* Timer1 = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Image2 = nullptr;

    QAction* M_S_User = nullptr;
    QAction* M_S_Data = nullptr;
    QAction* M_S_Exit = nullptr;
    QAction* M_I_Manage = nullptr;
    QAction* M_I_Display = nullptr;
    QAction* M_I_Sort = nullptr;
    QAction* M_I_Query = nullptr;
    QAction* M_I_Stats = nullptr;   // 信息统计
    QAction* M_S_Import = nullptr;  // 数据导入
    // The 信息统计 button beside 信息查询; the numbered positions 1..14 stay as they are.
    QAction* StatisticsButton = nullptr;
    QAction* M_I_B[5] = {};  // M_I_B1..M_I_B5
    QAction* M_Help_Online = nullptr;
    QAction* M_Help_About = nullptr;

    // The tool bar's 14 positions, 1-based as the user counts them (separators included).
    QAction* ToolbarButton(int position) const;

    AppContext& context() const { return ctx_; }

    // Caption, Label1 and panel 1 from the context's unit name and title (also run when the user
    // information window has stored new names).
    void showUnitAndTitle();
    // One clock tick: panel 2 the date, panel 3 the time.
    void showClock();
    // Tool bar button by 1-based position; separators and unknown positions do nothing.
    void clickToolbarButton(int position);
    // The emblem's mouse buttons: left alone the product box (not modal), right alone the box
    // with the scrolling text.
    void emblemPressed(Qt::MouseButtons buttons);
    // The code tables window on tab k (1..5), with panel 1 naming it meanwhile.
    void openCodeTables(int tab);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    explicit MainWindow(AppContext& ctx);
    ~MainWindow() override;
    // The start-up sequence: data folder, database check, unit and user names, title, clock.
    void OpenRegister();
    void runStartup();
    // Opens a window through the opener registry (see the .cpp for failures).
    void openWindow(const char* opener, int arg = 0);
    void exitProgram();
    void BuildMenus();
    void BuildToolbar();
    void BuildStatusBar();
    void BuildPicture();
    void SetPanelWidths();
    void FitLabel1();

    QWidget* client_ = nullptr;
    QList<QAction*> toolbarActions_;
    AppContext& ctx_;
    static QPointer<MainWindow> instance_;
};
