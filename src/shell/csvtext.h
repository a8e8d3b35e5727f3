// Fields of the CSV files the program writes (exports, statistics, the import summary).
#pragma once

#include <QString>

namespace Csv {
// A text as one CSV field: quoted (with " doubled) when it holds a comma, a quote or a line end.
// With guardFormula, a text that starts like a formula (= + - @, tab, carriage return) gets a
// leading apostrophe, so that a spreadsheet program shows it instead of computing it.
QString Field(const QString& text, bool guardFormula);
}  // namespace Csv
