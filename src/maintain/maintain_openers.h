// Registers the maintenance module's window openers (信息维护).
#pragma once

namespace Maintain {
void RegisterOpeners();
}
