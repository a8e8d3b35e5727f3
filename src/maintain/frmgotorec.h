// The go-to-record dialog of the maintenance window: a record number or a piece of an achievement
// name. The result goes back through ModVurn::GoToConfirmed, GoToRecordNumber and GoToSearchText;
// after 确 定 the dialog only hides, so that the caller can read which option is selected.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class UpDownSpin;

class FrmGoToRec : public QDialog {
    Q_OBJECT
  public:
    static FrmGoToRec* Instance();  // creates and loads the dialog when it is not loaded
    static bool IsLoaded();
    static void Unload();

    QRadioButton* Option[2] = {};  // 0: 定位到：字符串, 1: 定位到：记录号
    QLineEdit* Text[2] = {};       // 0: search text, 1: record number
    UpDownSpin* UpDown1 = nullptr;
    QPushButton* Command1 = nullptr;  // 确 定
    QPushButton* Command2 = nullptr;  // 取 消

    int GoToRecordTotal() const { return total_; }

    void Option_Click(int index);
    void Command1_Click();
    void Command2_Click();

    void reject() override;  // Esc acts as 取 消

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    explicit FrmGoToRec(QWidget* parent = nullptr);
    ~FrmGoToRec() override;
    void Load();
    int total_ = 0;
    static FrmGoToRec* instance_;
};
