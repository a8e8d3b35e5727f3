#include "checkprogress.h"

#include <QProgressDialog>

#include <algorithm>

const QString CheckProgress::Caption = QStringLiteral("数据库检查");
const QString CheckProgress::Text = QStringLiteral("正在为数据库建立检索索引，请稍候……");

namespace {
constexpr int kSteps = 1000;  // the bar's range: totals beyond int are scaled to it
}

CheckProgress::CheckProgress(QWidget* parent) : parent_(parent) {}
CheckProgress::~CheckProgress() = default;

std::function<void(qint64, qint64)> CheckProgress::callback() {
    return [this](qint64 done, qint64 total) { report(done, total); };
}

void CheckProgress::report(qint64 done, qint64 total) {
    if (!dialog_) {
        // No cancel button: the check runs in one transaction and is not to be broken off.
        dialog_ = std::make_unique<QProgressDialog>(Text, QString(), 0, kSteps, parent_);
        dialog_->setCancelButton(nullptr);
        dialog_->setWindowTitle(Caption);
        dialog_->setWindowModality(Qt::ApplicationModal);
        dialog_->setMinimumDuration(500);
        dialog_->setAutoClose(true);
        dialog_->setAutoReset(true);
        dialog_->setValue(0);
    }
    const int value = total > 0 ? int(std::min(done, total) * kSteps / total) : kSteps;
    // Reaching the end closes the window (autoClose); a modal window keeps painting meanwhile.
    dialog_->setValue(value);
}
