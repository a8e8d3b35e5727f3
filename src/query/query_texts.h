// Texts the query windows share.
#pragma once

#include <QString>

namespace Texts {
// A list asked to take a value it does not hold (a code name no longer in its code table).
inline const QString ListValueMissing = QStringLiteral("“Text”属性为只读");
}  // namespace Texts
