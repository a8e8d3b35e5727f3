// The condition editor (查询条件设置): a table of conditions (logic word, query item, operator,
// value) edited through the strip below it. 查  询 turns the table into ModVurn::QueryWhere and
// hides the dialog; 取消返回 empties QueryWhere and hides it.
//
// The dialog is loaded once per run and never unloaded by its own buttons: hidden, it keeps its
// conditions for the next 综合查询.
#pragma once

#include "whereclause.h"

#include <QDialog>
#include <QList>

class MSFlexGrid;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

class FrmMany : public QDialog {
    Q_OBJECT
  public:
    static const QString Caption;  // "查询条件设置"
    // The operator list's items, in order.
    static const QStringList OperatorItems;
    // The logic list's items.
    static const QStringList LogicItems;
    static const QString HelpText;  // the five lines of 说明

    static FrmMany* Instance();  // creates and loads the dialog when it is not loaded
    static bool IsLoaded();
    static void Unload();
    // Shows the dialog modal over caller; returns when it hides itself.
    static void ShowModal(QWidget* caller);

    QLabel* Label2 = nullptr;            // 查询条件信息表
    ::MSFlexGrid* MSFlexGrid = nullptr;  // the condition table
    QWidget* Picture2[3] = {};           // 0: column captions, 2: the edit strip
    QLabel* Label1[8] = {};              // captions 1..4 and 7
    QLineEdit* Text0 = nullptr;          // number of the condition being edited
    QComboBox* Combo0 = nullptr;         // logic word
    QComboBox* Combo1 = nullptr;         // query item
    QComboBox* Combo2 = nullptr;         // operator
    QComboBox* Combo3 = nullptr;         // value from a code list
    QLineEdit* Text1 = nullptr;          // any other value
    QGroupBox* Frame1 = nullptr;         // 说明
    QPlainTextEdit* Text2 = nullptr;
    QPushButton* Command1 = nullptr;  // 确认修改
    QPushButton* Command2 = nullptr;  // 增加条件
    QPushButton* Command3 = nullptr;  // 删除条件
    QPushButton* Command4 = nullptr;  // 取消返回
    QPushButton* Command5 = nullptr;  // 查  询

    // Handlers (the controls are connected to them; tests may call them directly).
    void Combo1_Click();      // item change
    void Text1_Click();       // opens the date dialog for a date item
    void Command1_Click();    // 确认修改
    void Command2_Click();    // 增加条件
    void Command3_Click();    // 删除条件
    void Command4_Click();    // 取消返回
    void Command5_Click();    // 查  询
    void MSFlexGrid_Click();  // row selection

    // Rows 1..ConditionCount of the condition table.
    QList<ConditionRow> Conditions() const;

    void reject() override;  // Esc: as 取消返回

  protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    FrmMany();
    ~FrmMany() override;
    void BuildControls();
    void Load();
    void ShowMessage(const QString& text);
    // Selects the item equal to text; false (selection unchanged) when the list lacks it.
    static bool SelectText(QComboBox* box, const QString& text);
    QString ChosenValue() const;
    void WriteRow(int r, bool withLogic);
    static FrmMany* instance_;
};
