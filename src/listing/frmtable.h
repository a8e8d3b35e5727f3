// 信息显示: every record of 科研成果 in one grid, numbered down the left. A click highlights a row;
// 打  印 sends the grid to a new spreadsheet; 返  回 closes the window.
#pragma once

#include <QPointer>
#include <QWidget>

class DataControl;
class MSFlexGrid;
class QGroupBox;
class QLabel;
class QPushButton;

class FrmTable : public QWidget {
    Q_OBJECT
  public:
    static const QString Caption;  // "科研成果信息显示"

    // The one window: created and loaded on first use; unloading deletes it.
    static FrmTable* Instance();
    static bool IsLoaded();
    static void Unload();

    QGroupBox* Frame3 = nullptr;
    QLabel* Label1 = nullptr;
    MSFlexGrid* MSFlexGrid1 = nullptr;
    QPushButton* Command1 = nullptr;  // 打  印
    QPushButton* Command2 = nullptr;  // 返  回
    DataControl* Data1 = nullptr;

    // The row that carries the highlight (0 until the first click) and the row just clicked.
    int HighlightedRow = 0;
    int ClickedRow = 0;

    void Form_Load();
    void MSFlexGrid1_Click();
    void Command1_Click();
    void Command2_Click();

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    FrmTable();
    ~FrmTable() override;
    void Form_Unload();
    static QPointer<FrmTable> instance_;
};
