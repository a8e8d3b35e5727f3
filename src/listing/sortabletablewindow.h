// 信息排序: the records of 科研成果 (or those matching the query window's condition) in the record
// grid; every release of a mouse button over the grid sorts the rows by the selected column,
// ascending and descending in turn. 打  印 sends the grid, in its current order, to a spreadsheet.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class AppContext;
class DataControl;
class GridControl;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class SortableTableWindow : public QWidget {
    Q_OBJECT
  public:
    static const QString Caption;    // "科研成果信息排序"
    static const QString UsageText;  // the text of 使用说明

    // The one window: created and loaded with ctx on first use; unloading deletes it.
    static SortableTableWindow* Instance(AppContext& ctx);
    static bool IsLoaded();
    static void Unload();

    QGroupBox* gridFrame = nullptr;
    QLabel* titleLabel = nullptr;
    GridControl* grid = nullptr;
    QGroupBox* usageFrame = nullptr;  // 使用说明
    QPlainTextEdit* usageBox = nullptr;
    QGroupBox* commandFrame = nullptr;    // 命 令 区
    QPushButton* printButton = nullptr;   // 打  印
    QPushButton* previewButton = nullptr;  // 预  览 (also Ctrl+P)
    QPushButton* returnButton = nullptr;   // 返  回
    DataControl* source = nullptr;

    // Direction last given to the grid: 0 none yet, 1 ascending, 2 descending (one for the grid).
    int sortOrder = 0;

    void load();
    // Reads the records again (the register was restored or imported into).
    void requery();
    // Runs every time the window becomes the active window.
    void activated();
    // "序号" in row 0, row count = record count + 1, and 1..n down column 0.
    void renumberRows();
    void sortBySelectedColumn(int button, int shift, int x, int y);
    void exportToSpreadsheet();
    void printPreview();
    void returnToMainWindow();


  protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    explicit SortableTableWindow(AppContext& ctx);
    // Which record each grid row shows (element r for row r, 1..n): follows the sorts, so that the
    // report can read the records straight from the source.
    void resetRowRecords();
    int tableRecordCount() const;
    void followSort();
    std::vector<int> rowRecords_;
    ~SortableTableWindow() override;
    void unload();
    static QPointer<SortableTableWindow> instance_;
    AppContext& ctx_;
};

