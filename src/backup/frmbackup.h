// 数据备份与还原: back up now (to a chosen file, in the background with a progress bar), restore from
// a backup (checked, described and confirmed first), and where the automatic copies lie.
#pragma once

#include "backup.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

class AppContext;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

class FrmBackup : public QWidget {
    Q_OBJECT
  public:
    explicit FrmBackup(AppContext& ctx, QWidget* parent = nullptr);
    ~FrmBackup() override;
    // The one window, created on first use.
    static FrmBackup* Instance(AppContext& ctx);
    static bool IsLoaded();

    // The suggested backup file: VURN-YYYYMMDD-HHMM.MDB in the last folder used (at first the
    // data folder's 备份 folder).
    QString SuggestedTarget() const;
    // True while a backup or restore runs.
    bool Busy() const { return worker_.joinable(); }

    // The actions of the buttons (tests call them directly too).
    void BackupNow();
    void RestoreFrom();  // asks for the file (open dialog), checks it, asks, restores
    void RestoreFile(const QString& file);

  signals:
    void finished(bool ok);  // a backup or restore came to an end (after its message)

  protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    enum class Job { None, Backup, Restore };
    void start(Job job, std::function<Backup::Result(const Backup::ProgressFn&)> work);
    void poll();
    void setBusy(bool busy);
    void updateAutoInfo();
    void browse();

    AppContext& ctx_;
    QLabel* notice_;
    QLineEdit* target_;
    QPushButton* browse_;
    QPushButton* backup_;
    QPushButton* restore_;
    QPushButton* openFolder_;
    QPushButton* close_;
    QLabel* autoInfo_;
    QLabel* status_;
    QProgressBar* progress_;
    QTimer* timer_;

    Job job_ = Job::None;
    std::thread worker_;
    std::atomic<qint64> done_{0}, total_{0};
    std::atomic<bool> finished_{false};
    Backup::Result result_;
};
