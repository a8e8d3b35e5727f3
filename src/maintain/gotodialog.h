// The go-to-record dialog of the maintenance window: a record number or a piece of an achievement
// name. Ask() shows it and returns what was confirmed, or nothing after 取 消.
#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <variant>

class QLineEdit;
class QPushButton;
class QRadioButton;
class UpDownSpin;

// Where to go: a record number (1-based, at most the record count; 0 or 1 mean the first record)
// or a text to find in the achievement names.
struct GoToTarget {
    std::variant<int, QString> where;
    bool byText() const { return std::holds_alternative<QString>(where); }
    int recordNumber() const { return byText() ? 0 : std::get<int>(where); }
    QString searchText() const { return byText() ? std::get<QString>(where) : QString(); }
};

class GoToDialog : public QDialog {
    Q_OBJECT
  public:
    static GoToDialog* Instance();  // creates the dialog when it is not loaded
    static bool IsLoaded();
    static void Unload();
    // Shows the dialog modally for a table of recordCount records; unloads it when it is answered.
    static std::optional<GoToTarget> Ask(int recordCount, QWidget* parent = nullptr);

    QRadioButton* Option[2] = {};  // 0: 定位到：字符串, 1: 定位到：记录号
    QLineEdit* Text[2] = {};       // 0: search text, 1: record number
    UpDownSpin* UpDown1 = nullptr;
    QPushButton* Command1 = nullptr;  // 确 定
    QPushButton* Command2 = nullptr;  // 取 消

    int GoToRecordTotal() const { return total_; }

    void Option_Click(int index);
    void confirm();  // 确  定
    void cancel();   // 取  消

    void reject() override;  // Esc acts as 取 消

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    explicit GoToDialog(QWidget* parent = nullptr);
    ~GoToDialog() override;
    void Load(int recordCount);
    int total_ = 0;
    std::optional<GoToTarget> answer_;
    static GoToDialog* instance_;
};

