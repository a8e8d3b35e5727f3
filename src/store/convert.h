// Conversions between values and the texts the windows show and type.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

namespace Convert {
// Reads yyyy-MM-dd, also yyyy-M-d, with - or / (optionally followed by a time hh:mm[:ss]);
// only dates that exist. Nothing else.
std::optional<QDate> ParseDate(const QString& text);
// The same, keeping the time of day (midnight when none is given).
std::optional<QDateTime> ParseDateTime(const QString& text);
// How a date is kept in a DATE column: yyyy-MM-dd, followed by " HH:mm:ss" only when a time is present.
QString StorageDateText(const QDateTime& dt);
// yyyy-mm-dd, zero padded.
QString FormatDate(const QDate& d);
// The number's shortest plain decimal form with at most 7 significant digits (1500, 12.5).
QString FormatAmount(double v);
// Rounds to the nearest single-precision value.
double ToSingle(double v);
// A field value as the grids and reports show it: dates yyyy-mm-dd, amounts by FormatAmount,
// texts unchanged, pictures and Null as "".
QString DisplayText(const QVariant& v);
}  // namespace Convert
