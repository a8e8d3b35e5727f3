// Number texts: reading the number a user typed (as a desktop BASIC reads it) and writing numbers as
// the code tables and text columns keep them.
#pragma once

#include <QString>

namespace Numbers {
// The numeric value at the start of a text, as a desktop BASIC's Val reads it: blanks, tabs and
// line feeds are skipped anywhere, then an optional sign, digits, a decimal point and an exponent
// (E or D); "&H" and "&O" start hexadecimal and octal numbers. Text without a leading number is 0.
double Val(const QString& text);
// A number as it is stored in a text column: integral values without a decimal point ("3"),
// others in their shortest decimal form ("1.5").
QString NumberText(double v);
// A number in the "000" format: rounded to a whole number, at least three digits ("003", "-005").
QString Format000(double v);
}  // namespace Numbers
