/*
 * Reads number texts the way a BASIC Val does and writes doubles in the forms used for storage.
 * Val first compacts the text to ASCII without blanks, turning every non-ASCII character into 0x7f
 * so that it ends any number. It then reads either an &H or &O literal or a decimal number with an
 * optional exponent, and returns 0 when no digit is found or the value overflows.
 */
#include "numbers.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace Numbers {

double Val(const QString& text) {
    std::string s;
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r') continue;
        s.push_back(c.unicode() < 128 ? char(c.unicode()) : '\x7f');
    }
    if (s.size() >= 2 && s[0] == '&' && (s[1] == 'H' || s[1] == 'h' || s[1] == 'O' || s[1] == 'o')) {
        const bool hex = s[1] == 'H' || s[1] == 'h';
        const int base = hex ? 16 : 8;
        long long v = 0;
        int digits = 0;
        // Hexadecimal reads at most 8 digits and octal 11; the read also ends at the first
        // character that is not a digit of the base.
        for (size_t i = 2; i < s.size() && digits < (hex ? 8 : 11); ++i) {
            const char c = s[i];
            int d = -1;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            if (d < 0 || d >= base) break;
            v = v * base + d;
            ++digits;
        }
        // Like the 16- and 32-bit integers these literals denote: the top bit makes them negative.
        if (v <= 0xFFFF && v > 0x7FFF && digits <= (hex ? 4 : 6))
            v -= 0x10000;
        else if (v > 0x7FFFFFFFLL && v <= 0xFFFFFFFFLL)
            v -= 0x100000000LL;
        return double(v);
    }
    std::string num;
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) num.push_back(s[i++]);
    bool mantissa = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') num.push_back(s[i++]), mantissa = true;
    if (i < s.size() && s[i] == '.') {
        num.push_back(s[i++]);
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') num.push_back(s[i++]), mantissa = true;
    }
    // No digit before or after the point: a lone sign, "." or a leading letter gives 0.
    if (!mantissa) return 0.0;
    // A D exponent is rewritten as e for strtod; an exponent letter without digits is dropped, so
    // "1E" reads as 1.
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        std::string exp = "e";
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp.push_back(s[j++]);
        bool expDigits = false;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') exp.push_back(s[j++]), expDigits = true;
        if (expDigits) num += exp;
    }
    const double v = std::strtod(num.c_str(), nullptr);
    // strtod turns an overflow such as 1e999 into infinity, which is returned as 0.
    return std::isfinite(v) ? v : 0.0;
}

QString NumberText(double v) {
    if (v == 0) return QStringLiteral("0");
    // Integral values below 1e15 print as integers; -0.0 compares equal to 0 and already printed
    // as "0". Other values get 15 significant digits, so 0.1 prints "0.1".
    if (std::floor(v) == v && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

QString Format000(double v) {
    // Infinite, NaN and huge values keep NumberText's form. llround rounds halves away from zero,
    // so 2.5 gives "003" and -4.5 gives "-005"; the sign goes before the padding, never after it.
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) return NumberText(v);
    const long long n = std::llround(v);
    QString digits = QString::number(n < 0 ? -n : n).rightJustified(3, u'0');
    return n < 0 ? QStringLiteral("-") + digits : digits;
}

}  // namespace Numbers
