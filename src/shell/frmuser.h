// The user information window: the unit name and the user name of table 用户信息.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class Database;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Recordset;

class FrmUser : public QWidget {
    Q_OBJECT
  public:
    static FrmUser* Instance();  // created and loaded on first use
    static bool IsLoaded();
    static void Unload();

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;  // unit name, at most 20 characters
    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr;       // user name, at most 10 characters
    QPushButton* Command1 = nullptr;  // OK
    QPushButton* Command2 = nullptr;  // cancel

    void Form_Load();
    void Form_Activate();
    void Command1_Click();  // OK: store, update the shared names, close, refresh the main window
    void Command2_Click();  // cancel

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    FrmUser();
    ~FrmUser() override;
    void CloseRecordset();

    // The window's own recordset over 用户信息, open from the load step to OK or cancel. It is not
    // shared, so other windows opening their recordsets cannot take it away.
    std::shared_ptr<Database> db_;
    std::unique_ptr<Recordset> rs_;
    static QPointer<FrmUser> instance_;
};
