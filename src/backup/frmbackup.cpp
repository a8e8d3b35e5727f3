/*
 * The 数据备份与还原 window, with at most one instance at a time. Backup and restore run on a worker
 * thread while a 100 ms timer polls their atomic progress. BackupNow and RestoreFile check their
 * input and ask the user to confirm, then call start, which disables the controls and launches the
 * worker. poll joins the worker once finished_ is set, reports the result, and reopens the
 * database after a restore that replaced it. The folder of the last successful backup is
 * remembered in a file in the backup folder and offered the next time.
 */
#include "frmbackup.h"

#include "appcontext.h"
#include "openers.h"
#include "platform.h"
#include "restoreflow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The window deletes itself on close, which clears this pointer, so Instance builds a new window
// after a close.
QPointer<FrmBackup> g_instance;
const QString LastFolderFile = QStringLiteral(".上次备份位置");

// The remembered folder is used only while it is still a directory. A missing or unreadable file,
// an empty entry or a vanished folder all fall back to the backup folder.
QString LastFolder(const QString& dataDir) {
    QFile f(QDir(Backup::BackupFolder(dataDir)).filePath(LastFolderFile));
    if (f.open(QIODevice::ReadOnly)) {
        const QString dir = QString::fromUtf8(f.readAll()).trimmed();
        if (!dir.isEmpty() && QFileInfo(dir).isDir()) return dir;
    }
    return Backup::BackupFolder(dataDir);
}

void RememberFolder(const QString& dataDir, const QString& folder) {
    const QString dir = Backup::BackupFolder(dataDir);
    // When the backup folder cannot be created, nothing is remembered.
    if (!QDir().mkpath(dir)) return;
    QFile f(QDir(dir).filePath(LastFolderFile));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(folder.toUtf8());
}
}  // namespace

FrmBackup::FrmBackup(AppContext& ctx, QWidget* parent) : QWidget(parent, Qt::Window), ctx_(ctx) {
    setObjectName(QStringLiteral("FrmBackup"));
    setWindowTitle(QStringLiteral("数据备份与还原"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);

    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("LabelNotice"));
    notice_->setWordWrap(true);
    notice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    top->addWidget(notice_);

    auto* backupBox = new QGroupBox(QStringLiteral("立即备份"), this);
    auto* bl = new QVBoxLayout(backupBox);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("备份到："), backupBox));
    target_ = new QLineEdit(backupBox);
    target_->setObjectName(QStringLiteral("TextTarget"));
    row->addWidget(target_, 1);
    browse_ = new QPushButton(QStringLiteral("浏览…"), backupBox);
    browse_->setObjectName(QStringLiteral("CommandBrowse"));
    row->addWidget(browse_);
    bl->addLayout(row);
    auto* brow = new QHBoxLayout;
    auto* bnote = new QLabel(QStringLiteral("程序运行时也可备份；备份完成后会核对副本的记录数。"), backupBox);
    bnote->setWordWrap(true);
    brow->addWidget(bnote, 1);
    backup_ = new QPushButton(QStringLiteral("立即备份"), backupBox);
    backup_->setObjectName(QStringLiteral("CommandBackup"));
    brow->addWidget(backup_);
    bl->addLayout(brow);
    top->addWidget(backupBox);

    auto* restoreBox = new QGroupBox(QStringLiteral("从备份还原"), this);
    auto* rl = new QHBoxLayout(restoreBox);
    auto* rnote = new QLabel(
        QStringLiteral("用备份文件替换当前数据库。还原前会先检查文件，当前数据库另存为“VURN-还原前-日期-时间.MDB”。"),
        restoreBox);
    rnote->setWordWrap(true);
    rl->addWidget(rnote, 1);
    restore_ = new QPushButton(QStringLiteral("还原…"), restoreBox);
    restore_->setObjectName(QStringLiteral("CommandRestore"));
    rl->addWidget(restore_);
    top->addWidget(restoreBox);

    auto* autoBox = new QGroupBox(QStringLiteral("自动备份"), this);
    auto* al = new QHBoxLayout(autoBox);
    autoInfo_ = new QLabel(autoBox);
    autoInfo_->setObjectName(QStringLiteral("LabelAuto"));
    autoInfo_->setWordWrap(true);
    al->addWidget(autoInfo_, 1);
    openFolder_ = new QPushButton(QStringLiteral("打开备份文件夹"), autoBox);
    openFolder_->setObjectName(QStringLiteral("CommandFolder"));
    al->addWidget(openFolder_);
    top->addWidget(autoBox);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts in thousandths of the job. poll switches it to a busy range when the total is
    // unknown.
    progress_->setRange(0, 1000);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    top->addWidget(progress_);
    auto* last = new QHBoxLayout;
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("LabelStatus"));
    last->addWidget(status_, 1);
    close_ = new QPushButton(QStringLiteral("关闭"), this);
    close_->setObjectName(QStringLiteral("CommandClose"));
    last->addWidget(close_);
    top->addLayout(last);

    // Each button is at least 110 px wide, or 16 px wider than its size hint when that is larger.
    for (QPushButton* b : {browse_, backup_, restore_, openFolder_, close_})
        b->setMinimumWidth(std::max(b->sizeHint().width() + 16, 110));
    timer_ = new QTimer(this);
    timer_->setInterval(100);
    connect(timer_, &QTimer::timeout, this, &FrmBackup::poll);
    connect(browse_, &QPushButton::clicked, this, &FrmBackup::browse);
    connect(backup_, &QPushButton::clicked, this, &FrmBackup::BackupNow);
    connect(restore_, &QPushButton::clicked, this, &FrmBackup::RestoreFrom);
    connect(openFolder_, &QPushButton::clicked, this, [this] {
        const QString folder = Backup::BackupFolder(ctx_.dataDir());
        QDir().mkpath(folder);
        platform().OpenDocument(folder);
    });
    connect(close_, &QPushButton::clicked, this, &QWidget::close);

    notice_->setText(QStringLiteral("系统数据存于%1目录下的VURN.MDB数据库中。其中含有科研成果、项目分类、成果分类、"
                                    "奖励等级、奖励部门、鉴定单位等表。请注意及时备份此数据库。")
                         .arg(QDir::toNativeSeparators(ctx_.dataDir())));
    target_->setText(QDir::toNativeSeparators(SuggestedTarget()));
    updateAutoInfo();
    resize(560, sizeHint().height());
}

// A worker that is still running is joined so that the thread never outlives the members it
// writes.
FrmBackup::~FrmBackup() {
    if (worker_.joinable()) worker_.join();
}

FrmBackup* FrmBackup::Instance(AppContext& ctx) {
    if (!g_instance) g_instance = new FrmBackup(ctx);
    return g_instance;
}

bool FrmBackup::IsLoaded() { return !g_instance.isNull(); }

// Combines the remembered or default folder with a name built from the current time.
QString FrmBackup::SuggestedTarget() const {
    return QDir(LastFolder(ctx_.dataDir())).filePath(Backup::SuggestedName(platform().Now()));
}

void FrmBackup::updateAutoInfo() {
    const QDir dir(Backup::BackupFolder(ctx_.dataDir()));
    // The copies are sorted by name, and the last one in that order is shown as the newest.
    QStringList copies = dir.entryList({QStringLiteral("VURN-自动-*.MDB")}, QDir::Files, QDir::Name);
    QString text = QStringLiteral("每次启动程序时，若数据库自上次自动备份后有变化，就在%1中自动保存一份副本；"
                                  "保留最近 10 份，一年内每月保留 1 份。")
                       .arg(QDir::toNativeSeparators(dir.path()));
    if (!copies.isEmpty())
        text += QStringLiteral("现有自动副本 %1 份，最新：%2。").arg(copies.size()).arg(copies.last());
    autoInfo_->setText(text);
}

void FrmBackup::showEvent(QShowEvent* e) {
    Location::Set(ctx_.appTitle() + QStringLiteral("\\系统维护\\数据备份与还原"));
    QWidget::showEvent(e);
}

void FrmBackup::closeEvent(QCloseEvent* e) {
    // Closing is refused while a job runs, so the window, and the this pointer the worker uses,
    // stay alive until poll has joined it.
    if (Busy()) {
        e->ignore();
        return;
    }
    Location::Set(ctx_.appTitle());
    QWidget::closeEvent(e);
}

void FrmBackup::browse() {
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("备份到"), target_->text(),
                                                        QStringLiteral("数据库文件 (*.MDB *.mdb)"));
    if (!chosen.isEmpty()) target_->setText(QDir::toNativeSeparators(chosen));
}

void FrmBackup::setBusy(bool busy) {
    // openFolder_ stays enabled while a job runs. Every other control that could start or end a
    // job is disabled.
    for (QWidget* w : {static_cast<QWidget*>(target_), static_cast<QWidget*>(browse_),
                       static_cast<QWidget*>(backup_), static_cast<QWidget*>(restore_),
                       static_cast<QWidget*>(close_)})
        w->setEnabled(!busy);
    if (busy) {
        progress_->setValue(0);
        timer_->start();
    } else {
        timer_->stop();
    }
}

// The counters and finished_ are reset before the thread starts, so poll never sees the previous
// job's state. The worker writes result_ before it sets finished_, and poll reads result_ only
// after the join.
void FrmBackup::start(Job job, std::function<Backup::Result(const Backup::ProgressFn&)> work) {
    job_ = job;
    done_ = 0;
    total_ = 0;
    finished_ = false;
    setBusy(true);
    worker_ = std::thread([this, work = std::move(work)] {
        // The progress callback stores the total before the done count, so poll never divides by a
        // total of zero once it has seen work done.
        result_ = work([this](qint64 done, qint64 total) {
            total_ = total;
            done_ = done;
        });
        finished_ = true;
    });
}

void FrmBackup::poll() {
    const qint64 total = total_.load();
    if (total > 0) {
        progress_->setRange(0, 1000);
        // Example: done 250 of total 1000 gives 250 * 1000 / 1000 = 250, a quarter of the bar. The
        // product is computed in qint64.
        progress_->setValue(int(done_.load() * 1000 / total));
    } else {
        progress_->setRange(0, 0);  // a step without a measure: the bar only shows that work goes on
    }
    // While the job runs, poll only updates the bar and returns until the next tick.
    if (!finished_.load()) return;
    progress_->setRange(0, 1000);
    // This join returns at once, because finished_ is the last thing the thread function sets.
    worker_.join();
    setBusy(false);
    // job_ is cleared before the message box, which waits for the user, so the window no longer
    // counts as running a job.
    const Job job = std::exchange(job_, Job::None);
    progress_->setValue(result_.ok ? 1000 : 0);
    if (job == Job::Restore && result_.replaced) {
        // The file was replaced (even when the folder could not be synced): reopen everything on it.
        Backup::ReopenAfterRestore(ctx_);
    }
    status_->setText(result_.ok ? (job == Job::Backup ? QStringLiteral("备份完成。") : QStringLiteral("还原完成。"))
                                : (job == Job::Backup ? QStringLiteral("备份失败。") : QStringLiteral("还原失败。")));
    // The folder of the path actually written is remembered, not the text in the edit box.
    if (job == Job::Backup && result_.ok) RememberFolder(ctx_.dataDir(), QFileInfo(result_.path).absolutePath());
    updateAutoInfo();
    platform().MsgBox(result_.message, MsgButtons::Ok, result_.ok ? MsgIcon::Information : MsgIcon::Critical,
                      windowTitle(), this);
    // After a success a fresh name is suggested, so the next backup does not overwrite this one.
    if (job == Job::Backup && result_.ok) target_->setText(QDir::toNativeSeparators(SuggestedTarget()));
    emit finished(result_.ok);
}

void FrmBackup::BackupNow() {
    if (Busy()) return;
    const QString target = QDir::fromNativeSeparators(target_->text().trimmed());
    if (target.isEmpty()) {
        platform().MsgBox(QStringLiteral("请输入备份文件的名称。"), MsgButtons::Ok, MsgIcon::Exclamation,
                          windowTitle(), this);
        return;
    }
    const QFileInfo fi(target);
    // Only the default backup folder is created here. Any other folder must already exist.
    if (fi.absolutePath() == Backup::BackupFolder(ctx_.dataDir())) QDir().mkpath(fi.absolutePath());
    // Replacing an existing file needs a Yes. A path that is a directory is passed on to BackupTo
    // without asking.
    if (fi.exists() && !fi.isDir() &&
        platform().MsgBox(QStringLiteral("%1 已存在，要替换它吗？").arg(QDir::toNativeSeparators(target)),
                          MsgButtons::YesNo, MsgIcon::Question, windowTitle(), this) != MsgAnswer::Yes)
        return;
    status_->setText(QStringLiteral("正在备份…"));
    // The worker gets copies of the paths and never touches ctx_.
    const QString dbPath = ctx_.databasePath();
    start(Job::Backup, [dbPath, target](const Backup::ProgressFn& p) { return Backup::BackupTo(dbPath, target, p); });
}

void FrmBackup::RestoreFrom() {
    if (Busy()) return;
    const QString file = platform().OpenFileDialog(QStringLiteral("选择备份文件"),
                                                   QStringLiteral("数据库文件 (*.MDB)|*.MDB;*.mdb|所有文件 (*.*)|*.*"),
                                                   1, this);
    if (file.isEmpty()) return;
    RestoreFile(file);
}

// Can be called directly with a file, without the open-file dialog. The file is inspected first,
// and its summary is shown in the question. A non-empty refusal string from RefusalBeforeRestore
// stops the restore before anything changes.
void FrmBackup::RestoreFile(const QString& file) {
    if (Busy()) return;
    const Backup::Inspection in = Backup::Inspect(file);
    if (!in.ok) {
        platform().MsgBox(QStringLiteral("不能用这个文件还原：\n%1").arg(in.message), MsgButtons::Ok,
                          MsgIcon::Critical, windowTitle(), this);
        return;
    }
    const QString question =
        QStringLiteral("备份文件：%1\n%2\n\n还原将用它替换当前数据库，当前数据库另存到%3中。要还原吗？")
            .arg(QDir::toNativeSeparators(file), in.summary(),
                 QDir::toNativeSeparators(Backup::BackupFolder(ctx_.dataDir())));
    if (platform().MsgBox(question, MsgButtons::YesNo, MsgIcon::Question, windowTitle(), this) != MsgAnswer::Yes)
        return;
    const QString refusal = Backup::RefusalBeforeRestore(ctx_);
    if (!refusal.isEmpty()) {
        platform().MsgBox(refusal, MsgButtons::Ok, MsgIcon::Exclamation, windowTitle(), this);
        return;
    }
    status_->setText(QStringLiteral("正在还原…"));
    const QString dataDir = ctx_.dataDir();
    // The time is taken on the GUI thread and passed to Restore. The window's note says the
    // current database is saved under a name with a date and time.
    const QDateTime when = platform().Now();
    start(Job::Restore, [dataDir, file, when](const Backup::ProgressFn& p) {
        return Backup::Restore(dataDir, file, when, p);
    });
}
