// The code table window: keeps the five lookup tables (项目分类, 成果分类, 奖励等级, 奖励部门,
// 鉴定单位) whose names fill the drop-down lists of the record windows. One tab per table, one grid
// per tab; names are typed in a floating editor laid over the grid's current cell, and a table is
// rewritten only when the user confirms.
#pragma once

#include "msflexgrid.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class DataControl;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

// The grid type under another name: the window's grid array is called MSFlexGrid.
using FlexGrid = MSFlexGrid;

class frmCode : public QDialog {
    Q_OBJECT
  public:
    // The one window: created (and loaded) on first use, deleted by Unload().
    static frmCode* Instance();
    static bool IsLoaded();
    static void Unload();

    // Table of tab k (1..5): 项目分类, 成果分类, 奖励等级, 奖励部门, 鉴定单位.
    static QString TableOfTab(int k);
    // Tool tip of tab k's grid.
    static QString ToolTipOfTab(int k);
    // The explanation shown in 说明 for a table.
    static QString ExplanationFor(const QString& tableName);

    // Controls; arrays are indexed 1..5 (index 0 unused).
    QTabBar* tbsOptions = nullptr;
    FlexGrid* MSFlexGrid[6] = {};
    DataControl* DataI[6] = {};
    QLineEdit* Text1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPlainTextEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr;  // 增 加
    QPushButton* Command2 = nullptr;  // 删 除
    QPushButton* Command3 = nullptr;  // 取 消
    QPushButton* Command4 = nullptr;  // 确 定

    int TableIndex = 1;
    QString TableName;

    // Selects tab k (1..5) and runs the tab change, also when k is already selected.
    void SelectTab(int k);
    // The grid of the selected tab.
    FlexGrid* CurrentGrid() const { return MSFlexGrid[TableIndex]; }
    // The editor counts as open while it is visible.
    bool EditorOpen() const;

    // Handlers (public so that tests can drive the window without a real modal loop).
    void Form_Load();
    void tbsOptions_Click();
    void Command1_Click();  // 增 加
    void Command2_Click();  // 删 除
    void Command3_Click();  // 取 消
    void Command4_Click();  // 确 定
    void MSFlexGrid_Click(int index);
    void MSFlexGrid_KeyPress(int index, int& keyAscii);
    void MSFlexGrid_GotFocus(int index);
    void MSFlexGrid_LeaveCell(int index);
    void OpenCellEditor();
    void Text1_GotFocus();
    void Text1_LostFocus();
    void Text1_KeyDown(int keyCode);  // 27 Esc, 13 Enter, 38 Up, 40 Down
    void Text1_KeyPress(int& keyAscii);

    ~frmCode() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;  // Esc does not close the window; 取 消 does
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    explicit frmCode(QWidget* parent = nullptr);
    void BuildControls();
    void SetupGrid(int k);
    void ShowHeaderOnly(int k);
    void FocusGrid();
    void CommitEditor();
    void CloseSources();
    void ShowMessage(const QString& text);
    bool RewriteTable(const QList<QStringList>& rows);

    class KeyPreview;
    bool PreviewKey(QObject* receiver, QKeyEvent* event);

    static QPointer<frmCode> instance_;
    KeyPreview* keyPreview_ = nullptr;
    int editRow_ = -1;  // the cell the open editor covers
    int editCol_ = -1;
    bool editorHasFocus_ = false;
    bool closing_ = false;
};
