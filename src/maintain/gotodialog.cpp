/*
 * Runs the go-to-record dialog as one shared instance: Ask loads it with the record count, runs it
 * modally and returns the confirmed target, then deletes it. The user enters either a search text
 * or a record number. The number box and its spinner mirror each other, and key presses in the
 * number box pass through NumericKey::Check. 确 定 stores the answer and only hides the dialog. 取 消
 * and Esc clear the answer, drop the shared pointer and schedule deletion, so Ask reads the answer
 * through a guarded pointer.
 */
#include "gotodialog.h"

#include "datacontrol.h"
#include "datedialog.h"
#include "numbers.h"
#include "numerickey.h"
#include "vb.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <cmath>

GoToDialog* GoToDialog::instance_ = nullptr;

namespace {
// The pictures of the two buttons: a tick and a cross, drawn here.
QIcon DrawIcon(bool tick) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(
        QPen(tick ? QColor(0, 140, 0) : QColor(200, 0, 0), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    if (tick) {
        p.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(8, 16), QPointF(17, 4)}));
    } else {
        p.drawLine(QPointF(4, 4), QPointF(16, 16));
        p.drawLine(QPointF(16, 4), QPointF(4, 16));
    }
    return QIcon(pm);
}
}  // namespace

GoToDialog* GoToDialog::Instance() {
    if (!instance_) {
        instance_ = new GoToDialog;
        // Load(0) gives the boxes a valid state until Ask loads them again with the real count.
        instance_->Load(0);
    }
    return instance_;
}

std::optional<GoToTarget> GoToDialog::Ask(int recordCount, QWidget* parent) {
    Q_UNUSED(parent);
    // The QPointer turns null if the dialog is destroyed during exec, so the answer is read only
    // from a live dialog.
    QPointer<GoToDialog> d = Instance();
    d->Load(recordCount);
    d->answer_.reset();
    d->exec();
    // 取 消 has unloaded the dialog already.
    std::optional<GoToTarget> answer = d ? d->answer_ : std::nullopt;
    // After 确 定 the instance is still registered and is deleted here; after 取 消 instance_ is
    // already null and this does nothing.
    Unload();
    return answer;
}

bool GoToDialog::IsLoaded() { return instance_ != nullptr; }

void GoToDialog::Unload() {
    GoToDialog* d = instance_;
    instance_ = nullptr;
    delete d;
}

GoToDialog::GoToDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GoToDialog"));
    // Title bar only: no close box and no system menu; the two buttons close the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QString(24, QLatin1Char(' ')) + QStringLiteral("记 录 定 位"));
    setModal(true);
    setFixedSize(330, 168);

    const QFont song = Vb::Font(QStringLiteral("宋体"), 10.5);
    auto* frame = new QGroupBox(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(8, 4, 314, 104);

    const QString captions[2] = {QStringLiteral("定位到：字符串"), QStringLiteral("定位到：记录号")};
    // The record-number row sits on top at y 18 and the text row below it at y 60.
    const int rowY[2] = {60, 18};
    for (int i = 0; i < 2; ++i) {
        Option[i] = new QRadioButton(captions[i], frame);
        Option[i]->setObjectName(QStringLiteral("Option(%1)").arg(i));
        Option[i]->setFont(song);
        QPalette pal = Option[i]->palette();
        pal.setColor(QPalette::WindowText, Vb::Color(0x00FF0000));
        Option[i]->setPalette(pal);
        Option[i]->setGeometry(10, rowY[i], 130, 28);
        connect(Option[i], &QRadioButton::clicked, this, [this, i] { Option_Click(i); });

        Text[i] = new QLineEdit(frame);
        Text[i]->setObjectName(QStringLiteral("Text(%1)").arg(i));
        Text[i]->setFont(song);
        Text[i]->setAlignment(Qt::AlignCenter);
        Vb::SetColors(Text[i], 0x00C0FFC0, 0x00FF00FF);
    }
    Option[0]->setToolTip(QStringLiteral("定位到第一条包含此字符串的记录"));
    Option[1]->setChecked(true);
    Text[0]->setGeometry(146, 60, 158, 28);
    Text[0]->setMaxLength(30);
    Text[0]->setToolTip(QStringLiteral("定位到“成果名称”第一条包含此字符串的记录"));
    Text[1]->setGeometry(146, 18, 136, 28);
    Text[1]->setMaxLength(5);
    Text[1]->installEventFilter(this);

    UpDown1 = new UpDownSpin(frame);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    UpDown1->setGeometry(284, 18, 20, 28);
    UpDown1->setSingleStep(1);
    // setText does not emit textEdited, so this update does not feed back into the handler below.
    connect(UpDown1, &QSpinBox::valueChanged, this, [this](int v) { Text[1]->setText(QString::number(v)); });
    connect(Text[1], &QLineEdit::textEdited, this, [this](const QString& t) {
        bool ok = false;
        const int v = t.trimmed().toInt(&ok);
        // Text that is not a number or is out of range leaves the spinner where it was; confirm
        // clamps the number later.
        if (ok && v >= UpDown1->minimum() && v <= UpDown1->maximum()) {
            // Blocking signals keeps valueChanged from rewriting the text being typed, for example
            // turning "007" into "7".
            QSignalBlocker block(UpDown1);
            UpDown1->setValue(v);
        }
    });

    Command1 = new QPushButton(DrawIcon(true), QStringLiteral("确 定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(40, 120, 110, 36);
    Command1->setFont(song);
    Command1->setDefault(true);
    Command2 = new QPushButton(DrawIcon(false), QStringLiteral("取 消"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(180, 120, 110, 36);
    Command2->setFont(song);
    connect(Command1, &QPushButton::clicked, this, &GoToDialog::confirm);
    connect(Command2, &QPushButton::clicked, this, &GoToDialog::cancel);

    // Centres the dialog on the primary screen's available area; without a screen the dialog stays
    // where Qt places it.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

GoToDialog::~GoToDialog() {
    // Clears the shared pointer only while it still names this dialog, so a later Instance builds
    // a fresh one.
    if (instance_ == this) instance_ = nullptr;
}

void GoToDialog::Load(int recordCount) {
    Text[0]->setEnabled(false);
    Text[1]->setEnabled(true);
    total_ = recordCount;
    UpDown1->setMinimum(1);
    // With no records the range is 1 to 1, while the box still shows 0.
    UpDown1->setMaximum(std::max(total_, 1));
    {
        QSignalBlocker block(UpDown1);
        UpDown1->setValue(std::max(total_, 1));
    }
    UpDown1->setToolTip(QStringLiteral("记录数据调节范围为：1～%1").arg(total_));
    Text[1]->setToolTip(QStringLiteral("记录数据输入范围为：1～%1").arg(total_));
    // The box takes five digits, or as many as the count has.
    Text[1]->setMaxLength(std::max<int>(5, QString::number(total_).size()));
    Text[1]->setText(QString::number(total_));
}

void GoToDialog::Option_Click(int index) {
    Text[0]->setEnabled(index == 0);
    Text[1]->setEnabled(index == 1);
    UpDown1->setEnabled(index == 1);
}

bool GoToDialog::eventFilter(QObject* o, QEvent* e) {
    if (o == Text[1] && e->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(e)->text();
        if (!typed.isEmpty()) {
            int code = typed.at(0).unicode();
            // Check may set the code to zero to refuse the key. Only the first character of the
            // key's text is checked, and keys without text pass through.
            NumericKey::Check(code);
            if (code == 0) return true;  // refused
        }
    }
    return QDialog::eventFilter(o, e);
}

void GoToDialog::confirm() {
    if (Option[0]->isChecked()) {
        answer_ = GoToTarget{Text[0]->text().trimmed()};
    } else {
        const double n = Numbers::Val(Text[1]->text());
        // A number above the count becomes the count; any other is truncated and floored at 0.
        // With 50 records, 75 gives 50, 3.9 gives 3 and -2 gives 0.
        answer_ = GoToTarget{n > total_ ? total_ : std::max(0, int(std::trunc(n)))};
    }
    // Hidden, still loaded: Ask reads the answer, then unloads it.
    accept();
}

void GoToDialog::cancel() {
    answer_.reset();
    QDialog::reject();
    // Clearing instance_ here keeps Ask's Unload from deleting the dialog before deleteLater runs.
    if (instance_ == this) instance_ = nullptr;
    deleteLater();
}

void GoToDialog::reject() { cancel(); }
