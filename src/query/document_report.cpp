// 单项输出: the award sheet of the query window's current record.
#include "document.h"

#include "engine.h"
#include "appcontext.h"
#include "querywindow.h"
#include "gridcontrol.h"
#include "platform.h"

#include <QTextEdit>

void WriteRecordDocument(QueryWindow* form) {
    Recordset* rs = form ? form->records() : nullptr;
    if (!rs || rs->RecordCount() == 0 || rs->Bof() || rs->Eof()) {
        MsgBox(QStringLiteral("没有可输出的记录！"), MsgIcon::Critical, QueryWindow::Caption, form);
        return;
    }

    // The current record's row: the window keeps the grid's selection on it.
    GridControl* grid = form->grid_;
    const int s = rs->AbsolutePosition() + 1;
    AwardSheet sheet;
    sheet.name = grid->TextMatrix(s, 1).trimmed();
    const int lastCol = std::min(13, grid->Cols() - 1);
    for (int c = lastCol; c >= 0; --c) {  // the first column with a header wins
        const QString header = grid->TextMatrix(0, c);
        sheet.values[header] = grid->TextMatrix(s, c).trimmed();
    }
    sheet.summary = form->summaryBox_->toPlainText();
    sheet.picture = form->shownPictureBytes();
    sheet.unit = form->context().unitName();
    sheet.date = platform().Now().date();

    const QString path = AwardDocument::NewDocumentPath(sheet.name);
    QString error;
    if (!AwardDocument::Write(sheet, path, &error)) {
        MsgBox(error, MsgIcon::Critical, AppContext::ProductName, form);
        return;
    }
    if (!platform().OpenDocument(path))
        MsgBox(QStringLiteral("无法打开文档，文档已保存在：") + path, MsgIcon::Critical, AppContext::ProductName,
               form);
}
