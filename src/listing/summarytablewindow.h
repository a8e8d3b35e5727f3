// 信息显示: every record of 科研成果 in one grid, numbered down the left. A click highlights a row;
// 打  印 sends the grid to a new spreadsheet; 返  回 closes the window.
#pragma once

#include <QPointer>
#include <QWidget>

class AppContext;
class DataControl;
class GridControl;
class QGroupBox;
class QLabel;
class QPushButton;

class SummaryTableWindow : public QWidget {
    Q_OBJECT
  public:
    static const QString Caption;  // "科研成果信息显示"

    // The one window: created and loaded with ctx on first use; unloading deletes it.
    static SummaryTableWindow* Instance(AppContext& ctx);
    static bool IsLoaded();
    static void Unload();

    QGroupBox* gridFrame = nullptr;
    QLabel* titleLabel = nullptr;
    GridControl* grid = nullptr;
    QPushButton* printButton = nullptr;   // 打  印
    QPushButton* previewButton = nullptr;  // 预  览 (also Ctrl+P)
    QPushButton* returnButton = nullptr;  // 返  回
    DataControl* source = nullptr;

    // The row that carries the highlight (0 until the first click) and the row just clicked.
    int highlightedRow = 0;
    int clickedRow = 0;

    void load();
    // Reads the records again (the register was restored or imported into).
    void requery();
    void highlightClickedRow();
    void exportToSpreadsheet();
    void printPreview();
    void returnToMainWindow();


  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    explicit SummaryTableWindow(AppContext& ctx);
    ~SummaryTableWindow() override;
    void unload();
    static QPointer<SummaryTableWindow> instance_;
    AppContext& ctx_;
};

