// The date entry dialog: a month calendar and a year spinner. A click on a day picks that date and
// hides the dialog.
//
// Calling it:
//     if (const auto date = DateDialog::Pick(caption, leftTwips, topTwips, callerWindow)) ...
// Pick shows the dialog modally with that caption at that screen position (twips) and returns the
// date clicked (the dialog stays loaded and keeps its month for the next time), or nothing when the
// dialog was closed with its close box (it is unloaded).
#pragma once

#include <QDate>
#include <QDialog>
#include <QSpinBox>

#include <optional>

class QCalendarWidget;
class QGroupBox;
class QLineEdit;

// A spinner without a text field of its own: two arrows beside a buddy box.
class UpDownSpin : public QSpinBox {
    Q_OBJECT
  public:
    explicit UpDownSpin(QWidget* parent = nullptr);
};

class DateDialog : public QDialog {
    Q_OBJECT
  public:
    static DateDialog* Instance();  // creates and loads the dialog when it is not loaded
    static bool IsLoaded();
    static void Unload();
    static std::optional<QDate> Pick(const QString& caption, int leftTwips, int topTwips,
                                     QWidget* caller = nullptr);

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
    explicit DateDialog(QWidget* parent = nullptr);
    ~DateDialog() override;
    std::optional<QDate> picked_;
    static DateDialog* instance_;
};
