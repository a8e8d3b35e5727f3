// 信息排序: the records of 科研成果 (or those matching the query window's condition) in the record
// grid; every release of a mouse button over the grid sorts the rows by the selected column,
// ascending and descending in turn. 打  印 sends the grid, in its current order, to a spreadsheet.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

class DataControl;
class MSFlexGrid;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class FrmSort : public QWidget {
    Q_OBJECT
  public:
    static const QString Caption;    // "科研成果信息排序"
    static const QString UsageText;  // the text of 使用说明

    static FrmSort* Instance();
    static bool IsLoaded();
    static void Unload();

    QGroupBox* Frame3 = nullptr;
    QLabel* Label1 = nullptr;
    MSFlexGrid* MSFlexGrid1 = nullptr;
    QGroupBox* Frame2 = nullptr;  // 使用说明
    QPlainTextEdit* Text2 = nullptr;
    QGroupBox* Frame1 = nullptr;      // 命 令 区
    QPushButton* Command1 = nullptr;  // 打  印
    QPushButton* Command2 = nullptr;  // 返  回
    DataControl* Data1 = nullptr;

    // Direction last given to the grid: 0 none yet, 1 ascending, 2 descending (one for the grid).
    int SortOrder = 0;

    void Form_Load();
    // Runs every time the window becomes the active window.
    void Form_Activate();
    // "序号" in row 0, row count = record count + 1, and 1..n down column 0.
    void RenumberRows();
    void MSFlexGrid1_MouseUp(int button, int shift, int x, int y);
    void Command1_Click();
    void Command2_Click();

  protected:
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    FrmSort();
    // Which record each grid row shows (element r for row r, 1..n): follows the sorts, so that the
    // report can read the records straight from the source.
    void ResetRowRecords();
    void FollowSort();
    std::vector<int> rowRecords_;
    ~FrmSort() override;
    void Form_Unload();
    static QPointer<FrmSort> instance_;
};
