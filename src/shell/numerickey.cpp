/*
 * Lets codes up to 32 and digits through; any other key shows an error message and is set to 0.
 */
#include "numerickey.h"

#include "platform.h"

namespace NumericKey {

void Check(int& keyAscii) {
    // Space and control keys such as backspace (8) pass unchanged.
    if (keyAscii <= 32) return;
    if (keyAscii >= '0' && keyAscii <= '9') return;
    MsgBox(QStringLiteral("只能输入数字，其它字符无效！"), MsgIcon::Critical, QStringLiteral("数据输入错误"));
    keyAscii = 0;
}

}  // namespace NumericKey
