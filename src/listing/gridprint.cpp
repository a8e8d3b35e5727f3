/*
 * Turns a listing grid into a PrintOut::Table and uses it for PrintOut's painting and preview.
 * TableOf reads headers and cells live from the grid through a lambda, so the grid must outlive
 * the table. Paint adds a cancellable progress dialog for long tables. Preview checks for data
 * rows before opening, and AddPreviewAction binds the preview to Ctrl+P and to the button's
 * context menu.
 */
#include "gridprint.h"

#include "appcontext.h"
#include "catalog.h"
#include "gridcontrol.h"
#include "platform.h"
#include "spreadsheet.h"

#include <QAction>
#include <QProgressDialog>
#include <QPushButton>

#include <memory>

namespace GridPrint {

PrintOut::Table TableOf(AppContext& ctx, GridControl* grid) {
    PrintOut::Table t;
    t.title = Spreadsheet::ReportTitle(ctx.appTitle());
    t.infoLine = Spreadsheet::InfoLine(ctx.unitName(), platform().Now().date(), ctx.userName());
    // cols maps each printed column to its grid column, with column 0 first. Example: grid columns
    // 1 to 4 with the memo column at 3 give {0, 1, 2, 4}, so printed column 3 reads grid column 4.
    QList<int> cols{0};
    for (int c = 1; c < grid->Cols(); ++c) {
        const QString h = grid->TextMatrix(0, c).trimmed();
        if (h != Catalog::MemoColumn && h != Catalog::PhotoColumn) cols << c;
    }
    t.headers << QStringLiteral("序号");
    for (int i = 1; i < cols.size(); ++i) t.headers << grid->TextMatrix(0, cols[i]);
    // Row 0 is the header, so a grid of n + 1 rows prints n rows; max keeps an empty grid at 0.
    t.rows = std::max(0, grid->Rows() - 1);
    t.text = [grid, cols](int r, int c) {
        // Column 0 prints the row number r, not the grid's text.
        return c == 0 ? QString::number(r) : grid->TextMatrix(r, cols.value(c));
    };
    return t;
}

bool Paint(QPagedPaintDevice* device, AppContext& ctx, GridControl* grid, QWidget* owner) {
    PrintOut::Table t = TableOf(ctx, grid);
    std::unique_ptr<QProgressDialog> progress;
    if (t.rows > 2000) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在准备打印……"), QStringLiteral("取消"),
                                                     0, 2 * t.rows, owner);
        progress->setWindowTitle(owner ? owner->windowTitle() : QString());
        progress->setWindowModality(Qt::ApplicationModal);
        progress->setMinimumDuration(500);
        // Captured by reference, which holds because PaintTable finishes before progress goes out
        // of scope; returning false cancels the painting.
        t.progress = [&progress](int done, int) {
            progress->setValue(done);
            return !progress->wasCanceled();
        };
    }
    return PrintOut::PaintTable(device, t);
}

void Preview(AppContext& ctx, GridControl* grid, QWidget* owner) {
    const QString caption = owner ? owner->windowTitle() : QString();
    // Fewer than two rows means the header row alone.
    if (!grid || grid->Rows() < 2) {
        MsgBox(QStringLiteral("没有可输出的记录！"), MsgIcon::Critical, caption, owner);
        return;
    }
    PrintOut::Preview(
        Spreadsheet::ReportTitle(ctx.appTitle()),
        [&ctx, grid, owner](QPagedPaintDevice* d) { return Paint(d, ctx, grid, owner); }, owner);
}

void AddPreviewAction(QWidget* window, QPushButton* button, const std::function<void()>& preview) {
    auto* action = new QAction(QStringLiteral("打印预览(&V)…"), window);
    action->setObjectName(QStringLiteral("printPreviewAction"));
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    action->setShortcutContext(Qt::WindowShortcut);
    // The window shortcut context makes Ctrl+P work anywhere in the window, and the window owns
    // the action.
    QObject::connect(action, &QAction::triggered, window, preview);
    window->addAction(action);
    if (button) {
        // The button's context menu lists its actions, so right-clicking the button offers 打印预览.
        button->setContextMenuPolicy(Qt::ActionsContextMenu);
        button->addAction(action);
    }
}

}  // namespace GridPrint
