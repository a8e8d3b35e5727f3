/*
 * Builds and runs one shared date-picking dialog: a month calendar above a year box with arrows
 * and a box holding today's date. Instance creates the dialog on first use and instance_ tracks
 * it. Pick clears the last choice, titles and places the dialog, and runs it modally. A day click
 * stores the date in picked_ and accepts, so the dialog stays loaded. The close box rejects,
 * clears instance_ and schedules deletion, so the next Pick builds a fresh dialog at InitialDate.
 */
#include "datedialog.h"

#include "platform.h"
#include "vb.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>

#include <algorithm>

DateDialog* DateDialog::instance_ = nullptr;
const QDate DateDialog::InitialDate(2003, 5, 29);

UpDownSpin::UpDownSpin(QWidget* parent) : QSpinBox(parent) {
    // Only the arrows show; the buddy box beside it shows the number.
    lineEdit()->hide();
    lineEdit()->setReadOnly(true);
    setFocusPolicy(Qt::NoFocus);
}

DateDialog* DateDialog::Instance() {
    if (!instance_) instance_ = new DateDialog;
    return instance_;
}

bool DateDialog::IsLoaded() { return instance_ != nullptr; }

void DateDialog::Unload() {
    // instance_ is cleared before the delete, so the destructor finds nothing to reset and
    // Instance cannot hand out the object being destroyed.
    DateDialog* d = instance_;
    instance_ = nullptr;
    delete d;
}

std::optional<QDate> DateDialog::Pick(const QString& caption, int leftTwips, int topTwips, QWidget* caller) {
    // The QPointer turns null if the dialog is destroyed while exec runs; the check after exec
    // guards the read of picked_.
    QPointer<DateDialog> d = Instance();
    // Reset so that a date from an earlier Pick cannot be returned.
    d->picked_.reset();
    d->setWindowTitle(caption.isEmpty() ? QStringLiteral("输入日期") : caption);
    d->move(Vb::Px(leftTwips), Vb::Px(topTwips));
    Q_UNUSED(caller);
    d->setWindowModality(Qt::ApplicationModal);
    // The close box unloads the dialog: nothing was picked then.
    if (d->exec() != QDialog::Accepted || !d) return std::nullopt;
    return d->picked_;
}

DateDialog::DateDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmCalendar"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("输入日期"));
    const QLocale chinese(QLocale::Chinese, QLocale::China);

    const QFont bold = Vb::Font(QStringLiteral("宋体"), 10.5, true);
    constexpr quint32 yellow = 0x0000FFFF, darkCyan = 0x00808000;

    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setLocale(chinese);
    // 4110 x 2880 twips, grown where the month calendar needs more room to show a whole month.
    const QSize hint = MonthView1->sizeHint();
    const int calendarHeight = std::max(122, hint.height());
    // The 74 extra pixels hold the frames below the calendar. For example, a hint height of 150
    // needs at least 224 pixels of height.
    setFixedSize(std::max(Vb::Px(4110), hint.width() + 8), std::max(Vb::Px(2880), calendarHeight + 74));
    MonthView1->setGeometry(4, 4, width() - 8, calendarHeight);
    MonthView1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    MonthView1->setSelectedDate(InitialDate);
    MonthView1->setCurrentPage(InitialDate.year(), InitialDate.month());
    connect(MonthView1, &QCalendarWidget::clicked, this, &DateDialog::MonthView1_DateClick);

    auto frame = [&](const QString& caption, const QString& name, const QRect& r) {
        auto* g = new QGroupBox(caption, this);
        g->setObjectName(name);
        g->setGeometry(r);
        g->setStyleSheet(QStringLiteral("QGroupBox#%1 { color: red; }").arg(name));
        return g;
    };
    // Three 4-pixel gaps split the width. For example, a width of 300 gives half 144, so Frame1
    // spans 4–148 and Frame2 spans 152–296.
    const int top = calendarHeight + 8, h = height() - top - 4, half = (width() - 12) / 2;
    Frame1 = frame(QStringLiteral("更改年号"), QStringLiteral("Frame1"), QRect(4, top, half, h));
    Frame2 = frame(QStringLiteral("当前日期"), QStringLiteral("Frame2"), QRect(8 + half, top, half, h));

    auto box = [&](QWidget* frameBox, const QString& name) {
        auto* t = new QLineEdit(frameBox);
        t->setObjectName(name);
        t->setReadOnly(true);
        t->setAlignment(Qt::AlignCenter);
        t->setFont(bold);
        Vb::SetColors(t, darkCyan, yellow);
        return t;
    };
    Text1 = box(Frame1, QStringLiteral("Text1"));
    Text1->setMaxLength(4);
    Text1->setGeometry(14, 22, half - 48, 28);
    Text1->setText(QStringLiteral("2003"));
    UpDown1 = new UpDownSpin(Frame1);
    UpDown1->setObjectName(QStringLiteral("UpDown1"));
    // The arrows sit right where Text1 ends.
    UpDown1->setGeometry(14 + half - 48, 22, 20, 28);
    UpDown1->setRange(1900, 2100);
    UpDown1->setSingleStep(1);
    UpDown1->setValue(2003);
    // Connected only after setValue(2003), so the initial value does not run UpDown1_Change.
    connect(UpDown1, &QSpinBox::valueChanged, this, &DateDialog::UpDown1_Change);

    Text2 = box(Frame2, QStringLiteral("Text2"));
    Text2->setGeometry(8, 22, half - 16, 28);
    Text2->setText(platform().Now().date().toString(QStringLiteral("yyyy-MM-dd")));
}

DateDialog::~DateDialog() {
    // Cleared only if it still names this dialog, so a newer dialog made after reject stays
    // registered.
    if (instance_ == this) instance_ = nullptr;
}

void DateDialog::UpDown1_Change(int year) {
    Text1->setText(QString::number(year));
    // The calendar moves to that year, keeping its month and day (29 February becomes the 28th).
    const QDate d = MonthView1->selectedDate();
    // With no valid selection, the shown month and day 1 are used.
    const int month = d.isValid() ? d.month() : MonthView1->monthShown();
    const int day = d.isValid() ? d.day() : 1;
    // For example, 2004-02-29 moved to 2005 gives min(29, 28), which is 2005-02-28.
    const QDate target(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
    MonthView1->setSelectedDate(target);
    MonthView1->setCurrentPage(year, month);
}

void DateDialog::MonthView1_DateClick(const QDate& date) {
    // An invalid date leaves picked_ untouched and the dialog open.
    if (!date.isValid()) return;
    MonthView1->setSelectedDate(date);
    picked_ = date;
    // Hidden, not unloaded: the next opening shows this month again.
    accept();
}

void DateDialog::reject() {
    // The close box unloads the dialog; the target box keeps its text.
    QDialog::reject();
    // Cleared at once, not at the deferred deletion, so a Pick before then builds a new dialog
    // instead of reusing this one.
    if (instance_ == this) instance_ = nullptr;
    deleteLater();
}
