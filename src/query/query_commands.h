// The query module's commands (quelvar [--data-dir DIR] …):
//   export FILE [--where CLAUSE]   the summary table of all records, or of those the clause (the
//                                  query window's dialect) selects, as .xlsx, .pdf or .csv
//   award-sheet FILE --record N    the award sheet of the N-th record in table order, as .docx or .pdf
#pragma once

namespace Query {
void RegisterCommands();
}
