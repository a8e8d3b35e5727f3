/*
 * Converts between stored values and the texts the windows show. Parsing goes through ReadNumber
 * and Parse, which accept only a four-digit year, a month and a day joined by one repeated
 * separator, and an optional time, each checked against the calendar. ParseDate and ParseDateTime
 * differ only in whether the time is kept. FormatDate writes zero-padded dates, StorageDateText
 * adds a time only when it is not midnight, FormatAmount writes at most seven significant digits
 * without an exponent, and DisplayText picks among these by the value's type.
 */
#include "convert.h"

#include <QByteArray>
#include <QDateTime>
#include <cmath>

namespace Convert {

namespace {

// Reads an unsigned decimal of 1..maxDigits ASCII digits at s[i]; advances i.
bool ReadNumber(const QString& s, int& i, int maxDigits, int& out) {
    int n = 0, v = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && n < maxDigits) {
        v = v * 10 + (s[i].unicode() - u'0');
        ++i;
        ++n;
    }
    if (n == 0) return false;
    if (i < s.size() && s[i] >= u'0' && s[i] <= u'9') return false;  // too many digits
    out = v;
    return true;
}

}  // namespace

namespace {
struct Parsed {
    QDate date;
    QTime time;
};

// yyyy-M-d with - or /, optionally followed by blanks and hh:mm[:ss]; only real dates and times.
std::optional<Parsed> Parse(const QString& text) {
    const QString s = text.trimmed();
    int i = 0, y = 0, m = 0, d = 0;
    // i starts at 0 on the trimmed text, so the year must be exactly four digits: "24-3-5" fails
    // here.
    if (!ReadNumber(s, i, 4, y) || i != 4) return std::nullopt;
    if (i >= s.size() || (s[i] != u'-' && s[i] != u'/')) return std::nullopt;
    // The separator after the year must be repeated after the month, so 2024-3/5 is refused.
    const QChar sep = s[i++];
    if (!ReadNumber(s, i, 2, m)) return std::nullopt;
    if (i >= s.size() || s[i] != sep) return std::nullopt;
    ++i;
    if (!ReadNumber(s, i, 2, d)) return std::nullopt;
    const QDate date(y, m, d);
    // y < 100 refuses years written like 0099, and QDate refuses dates that don't exist, such as
    // 2023-2-30.
    if (y < 100 || !date.isValid() || date.month() != m || date.day() != d) return std::nullopt;
    if (i == s.size()) return Parsed{date, QTime(0, 0)};
    // An optional time: blanks, then hh:mm or hh:mm:ss.
    if (!s[i].isSpace()) return std::nullopt;
    while (i < s.size() && s[i].isSpace()) ++i;
    int hh = 0, mm = 0, ss = 0;
    if (!ReadNumber(s, i, 2, hh)) return std::nullopt;
    if (i >= s.size() || s[i] != u':') return std::nullopt;
    ++i;
    if (!ReadNumber(s, i, 2, mm)) return std::nullopt;
    if (i < s.size() && s[i] == u':') {
        ++i;
        if (!ReadNumber(s, i, 2, ss)) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // QTime refuses hours over 23 and minutes or seconds over 59, so 24:00 fails.
    const QTime t(hh, mm, ss);
    if (!t.isValid()) return std::nullopt;
    return Parsed{date, t};
}
}  // namespace

std::optional<QDateTime> ParseDateTime(const QString& text) {
    const auto p = Parse(text);
    if (!p) return std::nullopt;
    // UTC: a plain calendar value, without any time zone lookup.
    return QDateTime(p->date, p->time, Qt::UTC);
}

std::optional<QDate> ParseDate(const QString& text) {
    const auto p = Parse(text);
    if (!p) return std::nullopt;
    return p->date;
}

QString FormatDate(const QDate& d) {
    if (!d.isValid()) return QString();
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (y >= 0 && y <= 9999) {
        // Builds the text digit by digit: 2024-3-5 becomes 2024-03-05.
        const char16_t text[10] = {char16_t(u'0' + y / 1000),      char16_t(u'0' + y / 100 % 10),
                                   char16_t(u'0' + y / 10 % 10),   char16_t(u'0' + y % 10),
                                   u'-',                           char16_t(u'0' + m / 10),
                                   char16_t(u'0' + m % 10),        u'-',
                                   char16_t(u'0' + day / 10),      char16_t(u'0' + day % 10)};
        return QString(reinterpret_cast<const QChar*>(text), 10);
    }
    // Years outside 0..9999 go through arg with a four-character minimum field.
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString StorageDateText(const QDateTime& dt) {
    const QString date = FormatDate(dt.date());
    // Midnight cannot be told apart from no time, so 2024-03-05 00:00 is stored as the date alone.
    if (dt.time() == QTime(0, 0) || !dt.time().isValid()) return date;
    return date + dt.time().toString(QStringLiteral(" HH:mm:ss"));
}

QString FormatAmount(double v) {
    if (!std::isfinite(v)) return QString();
    if (v == 0) return QStringLiteral("0");
    // A whole number of at most seven digits is its digits.
    if (std::fabs(v) < 1e7 && v == std::trunc(v)) return QString::number(qint64(v));
    // Seven significant digits, then written out plainly (no exponent), trailing zeros dropped.
    const QByteArray e = QByteArray::number(std::fabs(v), 'e', 6);  // d.dddddde[+-]xx
    const int ePos = e.indexOf('e');
    QByteArray digits = e.left(ePos);
    digits.remove(1, 1);  // the decimal point
    int exp = e.mid(ePos + 1).toInt();
    while (digits.size() > 1 && digits.endsWith('0')) digits.chop(1);
    QByteArray out;
    const int len = digits.size();
    // Worked cases: 12.5 gives digits 125 and exponent 1, so the text is 12.5. 0.00125 gives 125
    // and -3, so the text is 0.00125. 12345678 rounds to 1234568 with exponent 7, so the text is
    // 12345680.
    if (exp >= len - 1) {
        out = digits + QByteArray(exp - (len - 1), '0');
    } else if (exp >= 0) {
        out = digits.left(exp + 1) + '.' + digits.mid(exp + 1);
    } else {
        out = "0." + QByteArray(-exp - 1, '0') + digits;
    }
    if (v < 0) out.prepend('-');
    return QString::fromLatin1(out);
}

double ToSingle(double v) {
    if (!std::isfinite(v)) return v;
    // Casting through float rounds to the nearest single-precision value; infinities and NaN are
    // returned untouched.
    return static_cast<double>(static_cast<float>(v));
}

QString DisplayText(const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QString();
    switch (v.metaType().id()) {
        case QMetaType::QDate:
            return FormatDate(v.toDate());
        case QMetaType::QDateTime:
            // Date-and-time values show only their date.
            return FormatDate(v.toDateTime().date());
        case QMetaType::Double:
        case QMetaType::Float:
            return FormatAmount(v.toDouble());
        case QMetaType::QByteArray:
            return QString();
        case QMetaType::QString:
            return v.toString();
        default:
            return v.toString();
    }
}

}  // namespace Convert
