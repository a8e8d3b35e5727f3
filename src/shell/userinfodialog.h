// The user information window: the unit name and the user name of table 用户信息. It reads and
// writes the names through the context it was opened with.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class AppContext;
class Database;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class Recordset;

class UserInfoDialog : public QWidget {
    Q_OBJECT
  public:
    // Created on first use with ctx, which loads the names.
    static UserInfoDialog* Instance(AppContext& ctx);
    static UserInfoDialog* Loaded();  // the open window, or null
    static bool IsLoaded();
    static void Unload();

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;  // unit name, at most 20 characters
    QLabel* Label2 = nullptr;
    QLineEdit* Text2 = nullptr;       // user name, at most 10 characters
    QPushButton* Command1 = nullptr;  // OK
    QPushButton* Command2 = nullptr;  // cancel

    // Reads the names from the table into the boxes and the context (defaults when missing).
    void loadNames();
    // Panel 1 names the window.
    void showLocation();
    // OK: stores the names, gives them to the context, closes, refreshes the main window.
    void saveAndClose();
    void cancel();

  protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    explicit UserInfoDialog(AppContext& ctx);
    ~UserInfoDialog() override;
    void CloseRecordset();

    // The window's own recordset over 用户信息, open from the load step to OK or cancel. It is not
    // shared, so other windows opening their recordsets cannot take it away.
    std::shared_ptr<Database> db_;
    std::unique_ptr<Recordset> rs_;
    AppContext& ctx_;
    static QPointer<UserInfoDialog> instance_;
};
