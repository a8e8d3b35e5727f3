// Registers the query module's window openers (信息查询).
#pragma once

namespace Query {
void RegisterOpeners();
}
