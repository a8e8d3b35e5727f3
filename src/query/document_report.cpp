// 单项输出: the award sheet of the query window's current record.
#include "document.h"

#include "engine.h"
#include "appcontext.h"
#include "awardprint.h"
#include "printout.h"
#include "querywindow.h"
#include "gridcontrol.h"
#include "platform.h"

#include <QTextEdit>

#include <optional>

namespace {
// The sheet of the query window's current record; none (after saying so) without one.
std::optional<AwardSheet> CurrentSheet(QueryWindow* form) {
    Recordset* rs = form ? form->records() : nullptr;
    if (!rs || rs->RecordCount() == 0 || rs->Bof() || rs->Eof()) {
        MsgBox(QStringLiteral("没有可输出的记录！"), MsgIcon::Critical, QueryWindow::Caption, form);
        return std::nullopt;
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
    return sheet;
}

void Preview(const AwardSheet& sheet, QWidget* parent) {
    PrintOut::Preview(sheet.name + QStringLiteral("获奖情况表"),
                      [&sheet](QPagedPaintDevice* d) { return AwardPrint::Paint(d, sheet); }, parent);
}
}  // namespace

void PreviewRecordDocument(QueryWindow* form) {
    if (const std::optional<AwardSheet> sheet = CurrentSheet(form)) Preview(*sheet, form);
}

void WriteRecordDocument(QueryWindow* form) {
    const std::optional<AwardSheet> current = CurrentSheet(form);
    if (!current) return;
    const AwardSheet& sheet = *current;
    const QString path = AwardDocument::NewDocumentPath(sheet.name);
    QString error;
    if (!AwardDocument::Write(sheet, path, &error)) {
        MsgBox(error, MsgIcon::Critical, AppContext::ProductName, form);
        return;
    }
    // No word processor: say where the document is and offer the program's own preview.
    if (!platform().OpenDocument(path) &&
        platform().MsgBox(QStringLiteral("无法打开文档，文档已保存在：") + path +
                              QStringLiteral("\n\n是否在本程序中打印预览？（预览中可以打印，或打印到PDF文件）"),
                          MsgButtons::YesNo, MsgIcon::Critical, AppContext::ProductName, form) == MsgAnswer::Yes)
        Preview(sheet, form);
}
