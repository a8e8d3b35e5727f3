// The code table window: keeps the five lookup tables (项目分类, 成果分类, 奖励等级, 奖励部门,
// 鉴定单位) whose names fill the drop-down lists of the record windows. One tab per table, one grid
// per tab; names are typed in a floating editor laid over the grid's current cell, and a table is
// rewritten only when the user confirms.
#pragma once

#include "gridcontrol.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

class AppContext;
class DataControl;
class QGroupBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabBar;

class CodeTableWindow : public QDialog {
    Q_OBJECT
  public:
    // The one window: created (and loaded) with ctx on first use, deleted by Unload().
    static CodeTableWindow* Instance(AppContext& ctx);
    static bool IsLoaded();
    static void Unload();

    // The number of tables, one tab each (the catalog's code tables).
    static constexpr int Tabs = 5;
    static int TabCount() { return Tabs; }
    // Table of tab k (1..TabCount()), in the catalog's menu order: 项目分类, 成果分类, 奖励等级,
    // 奖励部门, 鉴定单位.
    static QString TableOfTab(int k);
    // Tool tip of tab k's grid.
    static QString ToolTipOfTab(int k);
    // The explanation shown in 说明 for a table.
    static QString ExplanationFor(const QString& tableName);

    // Controls; arrays are indexed by tab, 1..5 (index 0 unused).
    QTabBar* tableTabs = nullptr;
    GridControl* grids[Tabs + 1] = {};
    DataControl* sources[Tabs + 1] = {};
    QLineEdit* cellEditor = nullptr;
    QGroupBox* explanationFrame = nullptr;
    QPlainTextEdit* explanationText = nullptr;
    QPushButton* addButton = nullptr;      // 增 加
    QPushButton* deleteButton = nullptr;   // 删 除
    QPushButton* cancelButton = nullptr;   // 取 消
    QPushButton* confirmButton = nullptr;  // 确 定

    int currentTab = 1;    // the selected tab, 1..5
    QString currentTable;  // its table's name

    // Selects tab k (1..5) and runs the tab change, also when k is already selected.
    void selectTab(int k);
    // The grid of the selected tab.
    GridControl* currentGrid() const { return grids[currentTab]; }
    // The editor counts as open while it is visible.
    bool editorOpen() const;

    // Handlers (public so that tests can drive the window without a real modal loop).
    void load();
    void showSelectedTab();
    void addRow();             // 增 加
    void deleteSelectedRow();  // 删 除
    void cancel();             // 取 消
    void saveTable();          // 确 定
    void gridClicked(int index);
    void gridKeyPressed(int index, int& keyAscii);
    void gridFocused(int index);
    void gridLeftCell(int index);
    // Lays the open editor over the cell it edits, as the grid is laid out now.
    void placeEditor();
    void openCellEditor();
    void editorFocused();
    void editorLostFocus();
    void editorKeyDown(int keyCode);  // 27 Esc, 13 Enter, 38 Up, 40 Down
    void editorKeyPress(int& keyAscii);

    ~CodeTableWindow() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;  // Esc does not close the window; 取 消 does
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    CodeTableWindow(AppContext& ctx, QWidget* parent);
    void buildControls();
    void setUpGrid(int k);
    void showHeaderOnly(int k);
    void focusGrid();
    void commitEditor();
    void closeSources();
    void showError(const QString& text);
    bool rewriteTable(const QList<QStringList>& rows);

    class KeyPreview;
    bool previewKey(QObject* receiver, QKeyEvent* event);

    static QPointer<CodeTableWindow> instance_;
    AppContext& ctx_;
    KeyPreview* keyPreview_ = nullptr;
    int editRow_ = -1;  // the cell the open editor covers
    int editCol_ = -1;
    bool editorHasFocus_ = false;
    bool closing_ = false;
};

