// The date entry dialog: a month calendar and a year spinner. A click on a day writes the date as
// yyyy-MM-dd into the text box named by ModVurn::DateTargetBox and hides the dialog.
//
// Calling it:
//     ModVurn::DateTargetBox = box;                    // the box that receives the date
//     FrmCalendar::Run(caption, leftTwips, topTwips, callerWindow);
// Run shows the dialog modally with that caption at that screen position (twips) and returns when a
// date was clicked (the dialog stays loaded and keeps its month for the next time) or the dialog
// was closed with its close box (it is unloaded; the box is left unchanged).
#pragma once

#include <QDate>
#include <QDialog>
#include <QSpinBox>

class QCalendarWidget;
class QGroupBox;
class QLineEdit;

// A spinner without a text field of its own: two arrows beside a buddy box.
class UpDownSpin : public QSpinBox {
    Q_OBJECT
  public:
    explicit UpDownSpin(QWidget* parent = nullptr);
};

class FrmCalendar : public QDialog {
    Q_OBJECT
  public:
    static FrmCalendar* Instance();  // creates and loads the dialog when it is not loaded
    static bool IsLoaded();
    static void Unload();
    static void Run(const QString& caption, int leftTwips, int topTwips, QWidget* caller = nullptr);

    QCalendarWidget* MonthView1 = nullptr;
    QGroupBox* Frame1 = nullptr;  // 更改年号
    QLineEdit* Text1 = nullptr;   // the year
    UpDownSpin* UpDown1 = nullptr;
    QGroupBox* Frame2 = nullptr;  // 当前日期
    QLineEdit* Text2 = nullptr;   // today's date

    static const QDate InitialDate;  // 2003-05-29

    // A click on a day of the month calendar.
    void MonthView1_DateClick(const QDate& date);
    // A step of the year spinner to the given year.
    void UpDown1_Change(int year);

    void reject() override;  // the close box (and Esc): unloads, writes nothing

  private:
    explicit FrmCalendar(QWidget* parent = nullptr);
    ~FrmCalendar() override;
    static FrmCalendar* instance_;
};
