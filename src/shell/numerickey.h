// Key-press filter of the boxes that take a number.
#pragma once

namespace NumericKey {
// Codes up to 32 pass; any other non-digit shows "只能输入数字，其它字符无效！" and becomes 0.
void Check(int& keyAscii);
}  // namespace NumericKey
