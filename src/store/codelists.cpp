/*
 * Reads every row of a code table by absolute position and collects its name column, which shares
 * the table's name, in stored order.
 */
#include "codelists.h"

#include "engine.h"

namespace CodeLists {

QStringList Load(Database& db, Catalog::CodeTable table) {
    const QString& name = Catalog::Code(table).name;
    auto rs = db.OpenRecordset(name);
    QStringList names;
    names.reserve(rs->RecordCount());
    for (int r = 0; r < rs->RecordCount(); ++r) {
        rs->SetAbsolutePosition(r);
        names << rs->Fields(name).Value().toString();
    }
    return names;
}

}  // namespace CodeLists
