// The condition editor (查询条件设置): a table of conditions (logic word, query item, operator,
// value) edited through the strip below it. It is a dialog with a result: Edit() returns the WHERE
// clause that 查  询 built, or nothing when the user left with 取消返回; the query window decides
// what to do with it.
//
// The dialog is loaded once per run and never unloaded by its own buttons: hidden, it keeps its
// conditions for the next 综合查询.
#pragma once

#include "whereclause.h"

#include <QDialog>
#include <QList>

#include <optional>

class AppContext;
class GridControl;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
namespace Catalog {
struct ColumnDef;
}

class ConditionEditor : public QDialog {
    Q_OBJECT
  public:
    static const QString Caption;  // "查询条件设置"
    // The operator list's items, in order.
    static const QStringList OperatorItems;
    // The logic list's items.
    static const QStringList LogicItems;
    static const QString HelpText;  // the five lines of 说明

    // Creates and loads the dialog when it is not loaded; it keeps ctx for its lifetime.
    static ConditionEditor* Instance(AppContext& ctx);
    static bool IsLoaded();
    static void Unload();

    // Shows the dialog modal over caller and returns when it hides itself: the clause 查  询 built
    // (empty when no condition could be built), or nullopt when the user left with 取消返回.
    std::optional<QString> Edit(QWidget* caller);
    // What the last 查  询 or 取消返回 handed back (nullopt before either).
    std::optional<QString> result() const { return result_; }

    // Rows 1..conditionCount() of the condition table.
    QList<ConditionRow> conditions() const;
    int conditionCount() const { return conditionCount_; }
    // The chosen item takes its value from a code list (the value list shows instead of the box).
    bool valueFromCodeList() const { return valueFromCodeList_; }

    // Controls (public for tests; their objectNames are the design's).
    QLabel* tableCaption_ = nullptr;          // "Label2": 查询条件信息表
    GridControl* conditionGrid_ = nullptr;     // "MSFlexGrid": the condition table
    QWidget* stripCaptions_ = nullptr;        // "Picture2(0)": column captions of the edit strip
    QWidget* editStrip_ = nullptr;            // "Picture2(2)": the edit strip
    QLabel* stripLabels_[8] = {};             // "Label1(n)": captions 1..4 and 7
    QLineEdit* rowNumberBox_ = nullptr;       // "Text0": number of the condition being edited
    QComboBox* logicList_ = nullptr;          // "Combo0": logic word
    QComboBox* itemList_ = nullptr;           // "Combo1": query item
    QComboBox* operatorList_ = nullptr;       // "Combo2": operator
    QComboBox* codeValueList_ = nullptr;      // "Combo3": value from a code list
    QLineEdit* valueBox_ = nullptr;           // "Text1": any other value
    QGroupBox* helpFrame_ = nullptr;          // "Frame1": 说明
    QPlainTextEdit* helpText_ = nullptr;      // "Text2"
    QPushButton* changeButton_ = nullptr;     // "Command1": 确认修改
    QPushButton* addButton_ = nullptr;        // "Command2": 增加条件
    QPushButton* deleteButton_ = nullptr;     // "Command3": 删除条件
    QPushButton* cancelButton_ = nullptr;     // "Command4": 取消返回
    QPushButton* queryButton_ = nullptr;      // "Command5": 查  询

    // Handlers (the controls are connected to them; tests may call them directly).
    void itemChosen();          // item change
    void pickDate();            // opens the date dialog for a date item
    void changeCondition();     // 确认修改
    void addCondition();        // 增加条件
    void deleteCondition();     // 删除条件
    void cancel();              // 取消返回
    void runQuery();            // 查  询
    void conditionSelected();   // row selection

    void reject() override;  // Esc: as 取消返回

  protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    explicit ConditionEditor(AppContext& ctx);
    ~ConditionEditor() override;
    void buildControls();
    void load();
    void showMessage(const QString& text);
    // The catalog column of the chosen item, or null.
    const Catalog::ColumnDef* chosenColumn() const;
    void fillCodeValues(const Catalog::ColumnDef& column);
    // Selects the item equal to text; false (selection unchanged) when the list lacks it.
    static bool selectText(QComboBox* box, const QString& text);
    QString chosenValue() const;
    void writeRow(int r, bool withLogic);

    AppContext& ctx_;
    int conditionCount_ = 0;
    bool valueFromCodeList_ = false;
    std::optional<QString> result_;
    static ConditionEditor* instance_;
};

