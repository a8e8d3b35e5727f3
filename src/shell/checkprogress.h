// The window the start-up shows while the database check builds an index over the records: on a
// large register read from a cold disk that takes seconds, and the program would look hung.
#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

class CheckProgress {
  public:
    static const QString Caption;  // the window's title
    static const QString Text;     // what it says

    explicit CheckProgress(QWidget* parent = nullptr);
    ~CheckProgress();
    CheckProgress(const CheckProgress&) = delete;
    CheckProgress& operator=(const CheckProgress&) = delete;

    // The function the check reports to. The window is made at the first report, appears when the
    // build takes more than a moment, follows it and closes when the build has ended.
    std::function<void(qint64 done, qint64 total)> callback();

    // The window (null until the check reported anything).
    QProgressDialog* dialog() const { return dialog_.get(); }

  private:
    void report(qint64 done, qint64 total);
    QWidget* parent_;
    std::unique_ptr<QProgressDialog> dialog_;
};
