// Private parts of GridControl: its state (Impl), the fixed row and column drawn as cells
// (GridHeader), the cell where they meet (GridCorner) and the cell painter (GridDelegate).
// Only the grid's own sources include this header.
#pragma once

#include "gridcontrol.h"
#include "gridmodel.h"
#include "vb.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QStyle>

#include <algorithm>

namespace GridDetail {
// Width of every new column and of the vertical header when no width is known.
inline constexpr int DefaultColPx = 64;  // 960 twips
// Border colour of fixed cells; other cells use gridColor.
inline constexpr quint32 GridColorFixed = 0x00808080;

// Alignment codes: 0..8 = left/centre/right × top/centre/bottom; 9 general (text left, numbers
// right, vertically centred).
inline Qt::Alignment AlignmentOf(int code, const QString& text) {
    // Codes outside 0..8 mean general: trimmed text that parses as a number goes right, anything
    // else left, e.g. " 12.5" right and "abc" left.
    if (code < 0 || code > 8) {
        bool number = false;
        text.trimmed().toDouble(&number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    // code / 3 picks the horizontal part and code % 3 the vertical one: code 3 gives h[1] | v[0],
    // centred across and at the top.
    static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return h[code / 3] | v[code % 3];
}

// Button values reported by MouseUp: 1 left, 2 right, 4 middle, 0 for any other button.
inline int ButtonCode(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton:
            return 1;
        case Qt::RightButton:
            return 2;
        case Qt::MiddleButton:
            return 4;
        default:
            return 0;
    }
}

// Modifier bit mask for MouseUp: Shift 1, Ctrl 2, Alt 4, so Shift+Ctrl reports 3.
inline int ShiftCode(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}
}  // namespace GridDetail

// ---------------------------------------------------------------------------------------------

struct GridControl::Impl {
    // Owning grid, used for the widget, its font and its signals.
    GridControl* q;
    GridModel* model = nullptr;
    QHeaderView* hh = nullptr;  // fixed row 0
    QHeaderView* vh = nullptr;  // fixed column 0
    QWidget* corner = nullptr;  // where they meet

    // Current cell (row, col) and far selection corner (rowSel, colSel), in grid coordinates that
    // include the fixed rows and columns.
    int row = 1, col = 1, rowSel = 1, colSel = 1;
    int selMode = SelFree, fill = FillSingle, scrollBars = ScrollBoth;
    // The 0x800000nn values are system colour codes; the others are plain BGR values.
    quint32 back = 0x80000005, fore = 0x80000008;
    quint32 backFixed = 0x8000000F, foreFixed = 0x80000012;
    quint32 backSel = 0x8000000D, foreSel = 0x8000000E;
    quint32 backBkg = 0x8000000C, gridColor = 0x00C0C0C0;

    // Indexed by grid column, fixed columns included; resizeWidthVectors keeps both vectors as
    // long as the column count.
    std::vector<int> widthPx;   // pixel width of every grid column
    std::vector<int> colTwips;  // width last given in twips (-1 none), read back while it still holds
    std::vector<int> colAlign, fixedAlign;  // -1 = not given
    // Set while applyWidths resizes sections, so sectionResized is not taken as a user resize.
    bool applyingWidths = false;
    // Set while syncView moves the view's current index, so currentChanged does not sync again.
    bool syncing = false;
    bool clickPending = false;  // a left press on this grid waits for its release
    bool dragging = false;
    // True while a deferred scroll from moveTo is waiting, so several moves in one event loop turn
    // queue one scroll.
    bool scrollQueued = false;

    explicit Impl(GridControl* grid) : q(grid) {}

    int rows() const { return model->rows(); }
    int cols() const { return model->cols(); }
    int fixedRows() const { return model->fixedRows(); }
    int fixedCols() const { return model->fixedCols(); }
    int rowHeightTwips = -1;  // given height of every row; -1 follows the font
    // A given height is converted to pixels, at least 1; otherwise the font's line height plus 4
    // pixels.
    int rowHeightPx() const {
        return rowHeightTwips >= 0 ? std::max(1, Vb::Px(rowHeightTwips)) : q->fontMetrics().height() + 4;
    }

    struct Sel {
        int r1, r2, c1, c2;
    };
    // The selected rectangle as the selection mode makes it.
    Sel selection() const {
        // Normalises the two corners: row 5 with rowSel 2 gives r1 2, r2 5.
        Sel s{std::min(row, rowSel), std::max(row, rowSel), std::min(col, colSel), std::max(col, colSel)};
        // Row mode spans from the first non-fixed column to the last, column mode from the first
        // non-fixed row to the last, whatever the stored corners say.
        if (selMode == SelByRow) s.c1 = fixedCols(), s.c2 = cols() - 1;
        if (selMode == SelByColumn) s.r1 = fixedRows(), s.r2 = rows() - 1;
        return s;
    }
    bool isSelected(int r, int c) const {
        const Sel s = selection();
        return r >= s.r1 && r <= s.r2 && c >= s.c1 && c <= s.c2;
    }

    // A colour set in the back colour layer wins; otherwise fixed cells take backFixed and the
    // rest back.
    quint32 backOf(int r, int c) const {
        if (auto v = model->backColors().get(r, c)) return *v;
        return (r < fixedRows() || c < fixedCols()) ? backFixed : back;
    }
    // Precedence: the per-cell layer, then the fixed alignment for cells in fixed rows, then the
    // column alignment, else 9 (general).
    int alignCodeOf(int r, int c) const {
        if (auto v = model->alignments().get(r, c)) return int(*v);
        if (r < fixedRows() && c < int(fixedAlign.size()) && fixedAlign[c] >= 0) return fixedAlign[c];
        if (c < int(colAlign.size()) && colAlign[c] >= 0) return colAlign[c];
        return 9;
    }

    void paintCell(QPainter* p, const QRect& rect, int r, int c) const {
        // Fixed cells are never drawn as selected. Each cell draws only its right and bottom
        // lines, so neighbouring cells share one border line.
        const bool fixed = r < fixedRows() || c < fixedCols();
        const bool sel = !fixed && isSelected(r, c);
        p->fillRect(rect, Vb::Color(sel ? backSel : backOf(r, c)));
        p->setPen(Vb::Color(fixed ? GridDetail::GridColorFixed : gridColor));
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        const QString text = model->text(r, c);
        if (text.isEmpty()) return;
        p->save();
        // The clip leaves out the right and bottom grid lines, and the text rectangle is inset so
        // text does not touch the borders.
        p->setClipRect(rect.adjusted(0, 0, -1, -1), Qt::IntersectClip);
        p->setPen(Vb::Color(sel ? foreSel : (fixed ? foreFixed : fore)));
        p->setFont(q->font());
        p->drawText(rect.adjusted(3, 1, -4, -2),
                    int(GridDetail::AlignmentOf(alignCodeOf(r, c), text)) | Qt::TextSingleLine, text);
        p->restore();
    }

    // Keeps the current cell and the selection inside the grid, off the fixed area where possible.
    void clampState() {
        // When no non-fixed rows remain, the lower bound falls back to the last row: with 1 row
        // and 1 fixed row both bounds are 0. An empty grid also clamps to 0.
        const int lastR = std::max(rows() - 1, 0), lastC = std::max(cols() - 1, 0);
        const int lowR = rows() > fixedRows() ? fixedRows() : lastR;
        const int lowC = cols() > fixedCols() ? fixedCols() : lastC;
        row = std::clamp(row, lowR, lastR);
        rowSel = std::clamp(rowSel, lowR, lastR);
        col = std::clamp(col, lowC, lastC);
        colSel = std::clamp(colSel, lowC, lastC);
    }

    // Keeps the view's own current index on our current cell, so that it never picks one itself.
    void syncView() {
        // Only a current cell inside the non-fixed area has a view index. NoUpdate moves the
        // view's current index without touching its selection.
        const int r = row - fixedRows(), c = col - fixedCols();
        if (r < 0 || c < 0 || r >= model->rowCount() || c >= model->columnCount()) return;
        syncing = true;
        q->selectionModel()->setCurrentIndex(model->index(r, c), QItemSelectionModel::NoUpdate);
        syncing = false;
    }

    void repaint() {
        // The four widgets paint separately, so each is asked to update.
        q->viewport()->update();
        if (hh) hh->viewport()->update();
        if (vh) vh->viewport()->update();
        if (corner) corner->update();
    }

    void ensureVisible(int r, int c) {
        // Fixed coordinates are clamped to the first non-fixed row or column before scrolling.
        const int mr = std::max(r - fixedRows(), 0), mc = std::max(c - fixedCols(), 0);
        if (mr < model->rowCount() && mc < model->columnCount()) q->scrollTo(model->index(mr, mc));
    }

    // Moves the current cell (LeaveCell first) and collapses the selection to it. The view follows
    // the current cell once the caller is done, so that a handler moving it through several cells
    // in a row scrolls only to the last one (and not at all when that one is in sight).
    void moveTo(int r, int c) {
        // Moves outside the grid are ignored without LeaveCell, and LeaveCell fires only when the
        // cell really changes.
        if (r < 0 || c < 0 || r >= rows() || c >= cols()) return;
        if (r != row || c != col) emit q->LeaveCell();
        row = rowSel = r;
        col = colSel = c;
        syncView();
        repaint();
        if (!scrollQueued) {
            scrollQueued = true;
            QMetaObject::invokeMethod(
                q,
                [this] {
                    scrollQueued = false;
                    // Checked again when the queued call runs, since the current cell may have
                    // become fixed since it was queued.
                    if (row >= fixedRows() && col >= fixedCols()) ensureVisible(row, col);
                },
                Qt::QueuedConnection);
        }
    }

    void pressCell(int r, int c, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
        // Focus is taken for any button; only a left press goes on to set the pending click and
        // move the cell.
        if (!q->hasFocus() && q->focusPolicy() != Qt::NoFocus) q->setFocus(Qt::MouseFocusReason);
        if (button != Qt::LeftButton) return;
        clickPending = true;
        dragging = false;
        // clickPending is already set here, so a left press outside any cell still yields Click on
        // release.
        if (r < 0 || c < 0 || r >= rows() || c >= cols()) return;
        const bool fixedRow = r < fixedRows(), fixedCol = c < fixedCols();
        const bool hasDataRows = rows() > fixedRows(), hasDataCols = cols() > fixedCols();
        const bool extend = (mods & Qt::ShiftModifier) != 0;
        switch (selMode) {
            // In row mode a press on a non-fixed row selects that row from the first non-fixed
            // column, and Shift moves only rowSel.
            case SelByRow:
                if (fixedRow || !hasDataCols) return;
                if (extend) {
                    rowSel = r;
                } else {
                    moveTo(r, fixedCols());
                }
                dragging = true;
                break;
            case SelByColumn:
                if (fixedCol || !hasDataRows) return;
                if (extend) {
                    colSel = c;
                } else {
                    moveTo(fixedRows(), c);
                }
                dragging = true;
                break;
            default:
                // A press on a cell in both a fixed row and a fixed column selects nothing.
                if (fixedRow && fixedCol) return;
                if (fixedRow) {  // a header click selects the whole column
                    if (!hasDataRows) return;
                    moveTo(fixedRows(), c);
                    // Extends the selection from the first non-fixed row down to the last row,
                    // leaving the current cell at its top.
                    rowSel = rows() - 1;
                } else if (fixedCol) {  // a click on the fixed column selects the whole row
                    if (!hasDataCols) return;
                    moveTo(r, fixedCols());
                    colSel = cols() - 1;
                } else if (extend) {
                    rowSel = r, colSel = c;
                } else {
                    moveTo(r, c);
                    dragging = true;
                }
                break;
        }
        // Only non-fixed cells scroll into view; header clicks leave the scroll position alone.
        if (!fixedRow && !fixedCol) ensureVisible(r, c);
        repaint();
    }

    void dragTo(int r, int c) {
        // Dragging only follows a press that set dragging, and fixed or out-of-range cells are
        // ignored. Column mode changes only colSel and row mode only rowSel.
        if (!dragging || r < fixedRows() || c < fixedCols() || r >= rows() || c >= cols()) return;
        if (selMode != SelByColumn) rowSel = r;
        if (selMode != SelByRow) colSel = c;
        repaint();
    }

    void release(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint gridPos) {
        dragging = false;
        // MouseUp fires for every button; Click only for a left release after a left press on this
        // grid.
        emit q->MouseUp(GridDetail::ButtonCode(button), GridDetail::ShiftCode(mods), int(Vb::Twips(gridPos.x())),
                        int(Vb::Twips(gridPos.y())));
        if (button == Qt::LeftButton && clickPending) {
            clickPending = false;
            emit q->Click();
        }
    }

    // Column widths: every grid column has a pixel width; column 0 of a grid with a fixed column
    // is the vertical header's width, the others are the horizontal header's sections.
    void resizeWidthVectors() {
        // New columns get the default width and -1 twips (none given); shrinking drops trailing
        // entries.
        const size_t n = size_t(std::max(cols(), 0));
        widthPx.resize(n, GridDetail::DefaultColPx);
        colTwips.resize(n, -1);
    }
    void applyWidths();
    void applyRowHeight();
    void layoutHeaders();
    QRect cellRectPx(int r, int c) const;
};

// ---------------------------------------------------------------------------------------------
// Fixed row / fixed column, drawn like the cells, with clicks turned into grid clicks.

class GridHeader : public QHeaderView {
  public:
    GridHeader(Qt::Orientation o, GridControl* grid) : QHeaderView(o, grid), grid_(grid) {
        // Sections are not clickable, so header presses go only through mousePressEvent to
        // pressCell.
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(0);
    }

    QSize sizeHint() const override {
        const GridControl::Impl* d = grid_->d.get();
        // The horizontal header is one row high; the vertical header is as wide as grid column 0.
        if (orientation() == Qt::Horizontal) return QSize(length(), d->rowHeightPx());
        return QSize(d->widthPx.empty() ? GridDetail::DefaultColPx : d->widthPx[0], length());
    }

  protected:
    QSize sectionSizeFromContents(int) const override {
        // Section sizes never depend on contents, only on the default size.
        return QSize(defaultSectionSize(), defaultSectionSize());
    }

    // The horizontal header stands for grid row 0 and the vertical header for grid column 0;
    // sections are offset by the fixed count of the other axis.
    void cellOf(int section, int* r, int* c) const {
        const GridControl::Impl* d = grid_->d.get();
        if (orientation() == Qt::Horizontal) {
            *r = 0, *c = section + d->fixedCols();
        } else {
            *r = section + d->fixedRows(), *c = 0;
        }
    }

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        int r, c;
        cellOf(logicalIndex, &r, &c);
        // Header sections are painted as ordinary grid cells, so colours, alignment and selection
        // rules match the body.
        grid_->d->paintCell(painter, rect, r, c);
    }

    void paintEvent(QPaintEvent* e) override {
        QPainter p(viewport());
        const QRect area = e->rect();
        // The area beyond the last section shows the background colour.
        p.fillRect(area, Vb::Color(grid_->d->backBkg));
        if (count() == 0) return;
        const bool h = orientation() == Qt::Horizontal;
        int start = visualIndexAt(h ? area.left() : area.top());
        int end = visualIndexAt(h ? area.right() : area.bottom());
        // visualIndexAt returns -1 outside the sections; a dirty area running past the last
        // section paints up to count() - 1.
        if (start < 0) start = 0;
        if (end < 0) end = count() - 1;
        for (int v = start; v <= end; ++v) {
            const int li = logicalIndex(v);
            if (li < 0 || isSectionHidden(li)) continue;
            const int pos = sectionViewportPosition(li), size = sectionSize(li);
            const QRect rect =
                h ? QRect(pos, 0, size, viewport()->height()) : QRect(0, pos, viewport()->width(), size);
            paintSection(&p, rect, li);
        }
    }

    // Near a section border of a resizable header: the press starts a column resize.
    bool onHandle(const QPoint& pos) const {
        if (orientation() != Qt::Horizontal || count() == 0) return false;
        // The grab margin is at least 3 pixels whatever the style reports.
        const int margin = std::max(3, style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this));
        int s = logicalIndexAt(pos.x());
        // A pointer past the last section tests against that last section's right border.
        if (s < 0) s = logicalIndex(count() - 1);
        if (sectionResizeMode(s) != QHeaderView::Interactive) return false;
        const int left = sectionViewportPosition(s), right = left + sectionSize(s);
        // Near a right border, or near the left border of any section but the first visible one.
        return std::abs(pos.x() - right) <= margin ||
               (visualIndex(s) > 0 && std::abs(pos.x() - left) <= margin);
    }

    void mousePressEvent(QMouseEvent* e) override {
        const QPoint pos = e->position().toPoint();
        // A press on a border is handed to QHeaderView to start the resize; resizing_ then routes
        // move and release there too.
        if (e->button() == Qt::LeftButton && onHandle(pos)) {
            resizing_ = true;
            QHeaderView::mousePressEvent(e);
            return;
        }
        resizing_ = false;
        const int s = logicalIndexAt(orientation() == Qt::Horizontal ? pos.x() : pos.y());
        int r = -1, c = -1;
        if (s >= 0) cellOf(s, &r, &c);
        // Any other press, including one outside all sections (r, c = -1), goes to the grid as a
        // cell press.
        grid_->d->pressCell(r, c, e->button(), e->modifiers());
    }
    // A double click is handled as another press, as in the grid itself.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }

    void mouseMoveEvent(QMouseEvent* e) override {
        // While resizing, or with no left button held, the base class handles the move, which also
        // sets the resize cursor over a border.
        if (resizing_ || !(e->buttons() & Qt::LeftButton)) {
            QHeaderView::mouseMoveEvent(e);  // resizing, or the resize cursor over a border
            return;
        }
        const QPoint pos = e->position().toPoint();
        const int s = logicalIndexAt(orientation() == Qt::Horizontal ? pos.x() : pos.y());
        if (s < 0) return;
        int r, c;
        cellOf(s, &r, &c);
        // Dragging along the header extends a column (row) selection.
        const GridControl::Impl* d = grid_->d.get();
        // Dragging along the horizontal header passes the last row (or rowSel in column mode), so
        // a column selection started by a header click keeps spanning all rows; the vertical
        // header does the same for rows.
        if (orientation() == Qt::Horizontal)
            grid_->d->dragTo(d->selMode == GridControl::SelByColumn ? d->rowSel : d->rows() - 1, c);
        else
            grid_->d->dragTo(r, d->selMode == GridControl::SelByRow ? d->colSel : d->cols() - 1);
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        // The base class sees the release only when it took the press; the grid always gets it,
        // for MouseUp and Click.
        if (resizing_) QHeaderView::mouseReleaseEvent(e);
        resizing_ = false;
        grid_->d->release(e->button(), e->modifiers(), viewport()->mapTo(grid_, e->position().toPoint()));
    }

  private:
    GridControl* grid_;
    bool resizing_ = false;
};

// The cell where the fixed row and the fixed column meet.
class GridCorner : public QWidget {
  public:
    explicit GridCorner(GridControl* grid) : QWidget(grid), grid_(grid) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Paints grid cell (0, 0) through the same cell painter as the headers.
        grid_->d->paintCell(&p, rect(), 0, 0);
    }
    // In free mode a press on (0, 0) selects nothing, but focus is still taken and a left release
    // still emits Click.
    void mousePressEvent(QMouseEvent* e) override { grid_->d->pressCell(0, 0, e->button(), e->modifiers()); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        grid_->d->release(e->button(), e->modifiers(), mapTo(grid_, e->position().toPoint()));
    }

  private:
    GridControl* grid_;
};

class GridDelegate : public QAbstractItemDelegate {
  public:
    explicit GridDelegate(GridControl* grid) : QAbstractItemDelegate(grid), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const GridControl::Impl* d = grid_->d.get();
        // View indexes are shifted by the fixed counts so paintCell gets grid coordinates.
        d->paintCell(painter, option.rect, index.row() + d->fixedRows(), index.column() + d->fixedCols());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        // Default column width by current row height.
        return QSize(GridDetail::DefaultColPx, grid_->d->rowHeightPx());
    }

  private:
    GridControl* grid_;
};

