/*
 * Converts values between SQLite column storage and the engine's typed fields. On the read side,
 * ReadColumnValue picks a representation by the field's declared type first and the column's
 * storage class second. It decodes text through DecodeUtf8, a fast path for ASCII and three-byte
 * UTF-8 that hands any other input to QString::fromUtf8. On the write side, ToStoredForm turns an
 * assigned value into the text, number or byte array kept in the edit buffer, throwing an engine
 * error when the value does not suit the field. BufferValueAsRead turns that stored form back into
 * what a reader expects, so a date buffered as text reads back as a QDate.
 */
#include "fieldvalues.h"

#include "convert.h"

#include <QLocale>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// True for the integer and floating-point meta types, which ToStoredForm converts as numbers
// rather than through their text; Bool is not among them and has its own cases.
bool IsNumberType(int id) {
    switch (id) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
            return true;
        default:
            return false;
    }
}

// The shortest decimal text that reads back as the same single-precision value.
QString SingleText(float f) {
    // 32 bytes is more than the shortest form of any float needs, so to_chars does not run out of
    // room and r.ptr marks the end of the written text.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    return QString::fromLatin1(buf, r.ptr - buf);
}

// Integral types go through a 64-bit integer: unsigned long long on its own, so values above
// LLONG_MAX stay exact, and every other integer type through toLongLong.
QString NumberText(const QVariant& v) {
    const int id = v.metaType().id();
    if (id == QMetaType::Float) return SingleText(v.toFloat());
    if (id == QMetaType::Double) {
        // A single-precision amount reaches here widened to a double: written out as a double it
        // would show digits the single never held (0.1 as 0.10000000149011612).
        const double d = v.toDouble();
        // A double takes the single-precision text only when it converts to float and back
        // unchanged, so 0.1f widened prints "0.1" while a true double 0.1 fails the round trip and
        // keeps its own shortest form. The FLT_MAX test keeps the float cast within range.
        if (std::isfinite(d) && std::fabs(d) <= FLT_MAX && double(float(d)) == d) return SingleText(float(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    if (id == QMetaType::ULongLong) return QString::number(v.toULongLong());
    return QString::number(v.toLongLong());
}

}  // namespace

// Decodes into a per-thread buffer that is reused and only ever grown; each input byte yields at
// most one UTF-16 unit on the fast path, so n units always suffice. An n of 0 returns an empty
// string without reading p.
QString DecodeUtf8(const char* p, int n) {
    thread_local std::vector<char16_t> buf;
    if (int(buf.size()) < n) buf.resize(n);
    const auto* u = reinterpret_cast<const uchar*>(p);
    const uchar* const end = u + n;
    char16_t* o = buf.data();
    // The three-byte path runs only while three bytes remain; a tail of one or two bytes is
    // handled by the loop below, which accepts ASCII only.
    while (end - u >= 3) {
        const uint c0 = u[0];
        if (c0 < 0x80) {
            *o++ = char16_t(c0);
            ++u;
            continue;
        }
        const uint c1 = u[1], c2 = u[2];
        // The lead byte must be 1110xxxx and both continuation bytes 10xxxxxx: XOR with 0x80
        // clears the top bit of a valid continuation byte, so any bit left in 0xC0 marks a bad
        // one. Two- and four-byte sequences also fail here, and the whole input is decoded again
        // by fromUtf8.
        if ((c0 & 0xF0) != 0xE0 || (((c1 ^ 0x80) | (c2 ^ 0x80)) & 0xC0)) return QString::fromUtf8(p, n);
        const uint v = ((c0 & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F);
        // Rejects overlong forms (below 0x800, so E0 80 80 would be 0) and surrogates: as unsigned
        // arithmetic, v - 0xD800 < 0x800 holds only for 0xD800 to 0xDFFF.
        if (v < 0x800 || v - 0xD800 < 0x800) return QString::fromUtf8(p, n);
        *o++ = char16_t(v);
        u += 3;
    }
    for (; u < end; ++u) {
        if (*u >= 0x80) return QString::fromUtf8(p, n);
        *o++ = *u;
    }
    // The QString copies the units out of the thread-local buffer, so the next call on this thread
    // may reuse the buffer.
    return QString(reinterpret_cast<const QChar*>(buf.data()), o - buf.data());
}

// sqlite3_column_text is called before sqlite3_column_bytes so that the byte count is that of the
// UTF-8 form; a NULL column gives a null pointer and 0 bytes, hence an empty string.
QString ColumnText(sqlite3_stmt* st, int c) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
    return DecodeUtf8(p, sqlite3_column_bytes(st, c));
}

// NULL reads as an invalid QVariant for every field type. Text and Memo fields always read as
// text, so a number stored in a text column comes back as its text.
QVariant ReadColumnValue(const FieldDef& f, sqlite3_stmt* st, int c) {
    const int type = sqlite3_column_type(st, c);
    if (type == SQLITE_NULL) return QVariant();
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo:
            return ColumnText(st, c);
        case FieldType::Date: {
            // The usual stored form, yyyy-MM-dd (maybe with a time), read without building a text.
            const auto* b = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            const int n = sqlite3_column_bytes(st, c);
            // Reads len ASCII digits starting at offset at, or -1 as soon as one is not a digit.
            auto digits = [&](int at, int len) {
                int v = 0;
                for (int i = at; i < at + len; ++i) {
                    if (b[i] < '0' || b[i] > '9') return -1;
                    v = v * 10 + (b[i] - '0');
                }
                return v;
            };
            // Only a 10-byte date or a 19-byte date and time with a space at offset 10 qualifies;
            // the length test also keeps every digit read within the n bytes. A value with a time
            // returns its date alone.
            if ((n == 10 || (n == 19 && b[10] == ' ')) && b[4] == '-' && b[7] == '-') {
                const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
                const QDate date(y, m, d);
                // A digit run that failed gives -1, which QDate rejects. Years below 100 and
                // impossible days, such as month 13, fall through to the general parser.
                if (y >= 100 && date.isValid()) return date;
            }
            const QString s = ColumnText(st, c);
            // Text that ParseDate cannot read comes back as the text itself instead of failing.
            if (const auto d = Convert::ParseDate(s)) return *d;
            return s;
        }
        case FieldType::Single:
            // A Single stored as a number reads as a double, integers included; stored as text it
            // reads as text.
            if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) return sqlite3_column_double(st, c);
            return ColumnText(st, c);
        // Image and Other fields take the storage class as it is: integers as qlonglong, reals as
        // double, blobs as bytes, anything else as text.
        case FieldType::Image:
        case FieldType::Other:
            break;
    }
    switch (type) {
        case SQLITE_INTEGER:
            return qlonglong(sqlite3_column_int64(st, c));
        case SQLITE_FLOAT:
            return sqlite3_column_double(st, c);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)),
                              sqlite3_column_bytes(st, c));
        default:
            return ColumnText(st, c);
    }
}

// An unassigned (invalid) buffer value stays invalid. A Date field buffers the text made by
// ToStoredForm, so that text is parsed back into a date; text that does not parse, and values of
// every other field type, are returned as stored.
QVariant BufferValueAsRead(const FieldDef& f, const QVariant& stored) {
    if (!stored.isValid()) return QVariant();
    if (f.type == FieldType::Date) {
        if (const auto d = Convert::ParseDate(stored.toString())) return *d;
    }
    return stored;
}

// Null and invalid inputs both become an invalid QVariant, whatever the field type.
QVariant ToStoredForm(const FieldDef& f, const QVariant& v) {
    if (!v.isValid() || v.isNull()) return QVariant();
    const int id = v.metaType().id();
    switch (f.type) {
        case FieldType::Text:
        case FieldType::Memo: {
            QString s;
            // Each source type has its own text form: numbers via NumberText (a double 3.0 gives
            // "3", a float 0.1 gives "0.1"), Bool as "True" or "False". Byte arrays, and types
            // with no string conversion, throw TypeConversion.
            if (id == QMetaType::QString)
                s = v.toString();
            else if (IsNumberType(id))
                s = NumberText(v);
            else if (id == QMetaType::QDate)
                s = Convert::FormatDate(v.toDate());
            else if (id == QMetaType::QDateTime)
                s = Convert::StorageDateText(v.toDateTime());
            else if (id == QMetaType::Bool)
                s = v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
            else if (id == QMetaType::QByteArray || !v.canConvert<QString>())
                ThrowEngineError(EngineErr::TypeConversion, f.name);
            else
                s = v.toString();
            // Only Text fields have a length limit, counted in UTF-16 units as QString::size
            // counts them; a size of 0 or less means no limit, and Memo is never checked.
            if (f.type == FieldType::Text && f.size > 0 && s.size() > f.size)
                ThrowEngineError(EngineErr::FieldTooSmall,
                                 QStringLiteral("字段“%1”最多 %2 个字符").arg(f.name).arg(f.size));
            return s;
        }
        case FieldType::Date:
            // Dates accept a valid QDate, a valid QDateTime, or a string that ParseDateTime reads;
            // invalid dates, numbers and every other value throw.
            if (id == QMetaType::QDate && v.toDate().isValid()) return Convert::FormatDate(v.toDate());
            if (id == QMetaType::QDateTime && v.toDateTime().isValid())
                return Convert::StorageDateText(v.toDateTime());
            if (id == QMetaType::QString) {
                if (const auto dt = Convert::ParseDateTime(v.toString()))
                    return Convert::StorageDateText(*dt);
            }
            ThrowEngineError(EngineErr::TypeConversion, f.name);
        case FieldType::Single: {
            double d = 0;
            bool ok = false;
            if (IsNumberType(id)) {
                d = v.toDouble();
                ok = true;
            } else if (id == QMetaType::QString) {
                d = v.toString().trimmed().toDouble(&ok);
            }
            // NaN, infinities and magnitudes beyond FLT_MAX throw instead of turning into a
            // single-precision infinity.
            if (!ok || !std::isfinite(d) || std::fabs(d) > FLT_MAX)
                ThrowEngineError(EngineErr::TypeConversion, f.name);
            return Convert::ToSingle(d);
        }
        case FieldType::Image:
            // Image fields accept byte arrays only.
            if (id == QMetaType::QByteArray) return v.toByteArray();
            ThrowEngineError(EngineErr::TypeConversion, f.name);
        case FieldType::Other:
            break;
    }
    // Other fields keep numbers, byte arrays and strings unchanged.
    if (IsNumberType(id) || id == QMetaType::QByteArray || id == QMetaType::QString) return v;
    // True is stored as the integer -1 and false as 0.
    if (id == QMetaType::Bool) return qlonglong(v.toBool() ? -1 : 0);
    if (id == QMetaType::QDate) return Convert::FormatDate(v.toDate());
    if (id == QMetaType::QDateTime) return Convert::StorageDateText(v.toDateTime());
    if (v.canConvert<QString>()) return v.toString();
    ThrowEngineError(EngineErr::TypeConversion, f.name);
}
