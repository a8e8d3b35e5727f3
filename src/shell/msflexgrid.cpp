/*
 * Implements a grid widget on QTableView whose cells live in a FlexModel; the model's indexes
 * cover only the non-fixed cells, while fixed row 0 and fixed column 0 are drawn by two FlexHeader
 * views and a FlexCorner. Impl holds the grid's own current cell, selection corner, colours,
 * widths and alignments, and the delegate, the headers and the corner all draw through
 * Impl::paintCell so every cell looks alike. Mouse input from the view, the headers and the corner
 * goes into pressCell, dragTo and release, which emit MouseUp and Click. Keys and the Row/Col
 * setters move the current cell through moveTo, which emits LeaveCell and queues a scroll. Grid
 * coordinates include the fixed area, so turning them into model indexes subtracts fixedRows() and
 * fixedCols().
 */
#include "msflexgrid.h"

#include "datacontrol.h"
#include "flexmodel.h"
#include "vb.h"

#include <QAbstractItemDelegate>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {
constexpr int DefaultColPx = 64;  // 960 twips
// Line colour between fixed cells; gridColor serves the other cells, and this one cannot be set.
constexpr quint32 GridColorFixed = 0x00808080;

// Alignment codes: 0..8 = left/centre/right × top/centre/bottom; 9 general (text left, numbers
// right, vertically centred).
Qt::Alignment AlignmentOf(int code, const QString& text) {
    // Codes outside 0..8, including 9 and negatives, take the general rule: " 12.5 " parses as a
    // number after trimming and goes right, "abc" goes left.
    if (code < 0 || code > 8) {
        bool number = false;
        text.trimmed().toDouble(&number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // The code divided by 3 picks the horizontal part and the remainder the vertical: 4 gives
    // HCenter|VCenter, 7 gives Right|VCenter.
    return h[code / 3] | v[code % 3];
}

// Bit values for MouseUp's button argument; any other button reports 0.
int ButtonCode(Qt::MouseButton b) {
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

// Modifier bits for MouseUp: Shift 1, Ctrl 2, Alt 4, so Shift+Alt gives 5.
int ShiftCode(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) |
           (m & Qt::AltModifier ? 4 : 0);
}
}  // namespace

// ---------------------------------------------------------------------------------------------

struct MSFlexGrid::Impl {
    MSFlexGrid* q;
    FlexModel* model = nullptr;
    QHeaderView* hh = nullptr;  // fixed row 0
    QHeaderView* vh = nullptr;  // fixed column 0
    QWidget* corner = nullptr;  // where they meet

    // Grid coordinates including the fixed area. (row, col) is the current cell and the
    // selection's anchor, and (rowSel, colSel) is the opposite corner. clampState pulls all four
    // into range.
    int row = 1, col = 1, rowSel = 1, colSel = 1;
    int selMode = SelFree, fill = FillSingle, scrollBars = ScrollBoth;
    // Colours are kept as raw quint32 values and become QColor only through Vb::Color at paint
    // time.
    quint32 back = 0x80000005, fore = 0x80000008;
    quint32 backFixed = 0x8000000F, foreFixed = 0x80000012;
    quint32 backSel = 0x8000000D, foreSel = 0x8000000E;
    quint32 backBkg = 0x8000000C, gridColor = 0x00C0C0C0;

    std::vector<int> widthPx;   // pixel width of every grid column
    std::vector<int> colTwips;  // width last given in twips (-1 none), read back while it still holds
    std::vector<int> colAlign, fixedAlign;  // -1 = not given
    // Set while applyWidths resizes header sections, so the sectionResized handler does not write
    // into widthPx during the loop.
    bool applyingWidths = false;
    // Set during syncView so that currentChanged does not call syncView again from inside it.
    bool syncing = false;
    bool clickPending = false;  // a left press on this grid waits for its release
    // Set by a left press that starts a selection, and read by dragTo. A press on a header in free
    // mode leaves it false.
    bool dragging = false;
    // Makes sure at most one queued ensureVisible is pending from moveTo.
    bool scrollQueued = false;

    explicit Impl(MSFlexGrid* grid) : q(grid) {}

    int rows() const { return model->rows(); }
    int cols() const { return model->cols(); }
    int fixedRows() const { return model->fixedRows(); }
    int fixedCols() const { return model->fixedCols(); }
    int rowHeightTwips = -1;  // given height of every row; -1 follows the font
    int rowHeightPx() const {
        // rowHeightTwips is at least 15 once set, and the max(1, ...) keeps the pixel height from
        // becoming zero. Without a given height, the row is the font height plus 4 px.
        return rowHeightTwips >= 0 ? std::max(1, Vb::Px(rowHeightTwips)) : q->fontMetrics().height() + 4;
    }

    struct Sel {
        int r1, r2, c1, c2;
    };
    // The selected rectangle as the selection mode makes it.
    Sel selection() const {
        // Normalises the corners, so row 5 with rowSel 2 gives r1 2 and r2 5.
        Sel s{std::min(row, rowSel), std::max(row, rowSel), std::min(col, colSel), std::max(col, colSel)};
        // In by-row mode the selection always spans every non-fixed column, whatever col and
        // colSel hold. By-column mode does the same for rows.
        if (selMode == SelByRow) s.c1 = fixedCols(), s.c2 = cols() - 1;
        if (selMode == SelByColumn) s.r1 = fixedRows(), s.r2 = rows() - 1;
        return s;
    }
    bool isSelected(int r, int c) const {
        const Sel s = selection();
        return r >= s.r1 && r <= s.r2 && c >= s.c1 && c <= s.c2;
    }

    quint32 backOf(int r, int c) const {
        // A colour set on the cell in the backColors layer wins over the grid-wide fixed or normal
        // colour.
        if (auto v = model->backColors().get(r, c)) return *v;
        return (r < fixedRows() || c < fixedCols()) ? backFixed : back;
    }
    int alignCodeOf(int r, int c) const {
        // Order of precedence: cell alignment, then FixedAlignment for cells in fixed rows, then
        // ColAlignment, then 9 (general).
        if (auto v = model->alignments().get(r, c)) return int(*v);
        if (r < fixedRows() && c < int(fixedAlign.size()) && fixedAlign[c] >= 0) return fixedAlign[c];
        if (c < int(colAlign.size()) && colAlign[c] >= 0) return colAlign[c];
        return 9;
    }

    void paintCell(QPainter* p, const QRect& rect, int r, int c) const {
        const bool fixed = r < fixedRows() || c < fixedCols();
        // Fixed cells never show the selection colours.
        const bool sel = !fixed && isSelected(r, c);
        p->fillRect(rect, Vb::Color(sel ? backSel : backOf(r, c)));
        p->setPen(Vb::Color(fixed ? GridColorFixed : gridColor));
        // Each cell draws only its right and bottom edges, so neighbouring cells share one line.
        p->drawLine(rect.topRight(), rect.bottomRight());
        p->drawLine(rect.bottomLeft(), rect.bottomRight());
        const QString text = model->text(r, c);
        if (text.isEmpty()) return;
        p->save();
        // Clips to the area inside the grid lines, so long text cannot run into the neighbouring
        // cell or over the lines.
        p->setClipRect(rect.adjusted(0, 0, -1, -1), Qt::IntersectClip);
        p->setPen(Vb::Color(sel ? foreSel : (fixed ? foreFixed : fore)));
        p->setFont(q->font());
        // 3 px padding on the left and 4 on the right; text never wraps.
        p->drawText(rect.adjusted(3, 1, -4, -2),
                    int(AlignmentOf(alignCodeOf(r, c), text)) | Qt::TextSingleLine, text);
        p->restore();
    }

    // Keeps the current cell and the selection inside the grid, off the fixed area where possible.
    void clampState() {
        // With no rows, lastR is 0 rather than -1, so std::clamp always gets lo <= hi.
        const int lastR = std::max(rows() - 1, 0), lastC = std::max(cols() - 1, 0);
        // With no data rows, the lower bound becomes lastR, so the current cell sits on the last
        // fixed row. For example, rows 1 with fixedRows 1 gives row 0.
        const int lowR = rows() > fixedRows() ? fixedRows() : lastR;
        const int lowC = cols() > fixedCols() ? fixedCols() : lastC;
        row = std::clamp(row, lowR, lastR);
        rowSel = std::clamp(rowSel, lowR, lastR);
        col = std::clamp(col, lowC, lastC);
        colSel = std::clamp(colSel, lowC, lastC);
    }

    // Keeps the view's own current index on our current cell, so that it never picks one itself.
    void syncView() {
        // A current cell in the fixed area has no model index and is not mirrored.
        const int r = row - fixedRows(), c = col - fixedCols();
        if (r < 0 || c < 0 || r >= model->rowCount() || c >= model->columnCount()) return;
        syncing = true;
        // NoUpdate moves only the view's current index and leaves QTableView's own selection
        // alone; the grid does not use that selection.
        q->selectionModel()->setCurrentIndex(model->index(r, c), QItemSelectionModel::NoUpdate);
        syncing = false;
    }

    // Fixed cells are drawn by the headers and the corner, so all four widgets need updating.
    void repaint() {
        q->viewport()->update();
        if (hh) hh->viewport()->update();
        if (vh) vh->viewport()->update();
        if (corner) corner->update();
    }

    void ensureVisible(int r, int c) {
        // Fixed coordinates map to the first data row or column, so asking for a fixed cell
        // scrolls to the model's edge.
        const int mr = std::max(r - fixedRows(), 0), mc = std::max(c - fixedCols(), 0);
        if (mr < model->rowCount() && mc < model->columnCount()) q->scrollTo(model->index(mr, mc));
    }

    // Moves the current cell (LeaveCell first) and collapses the selection to it. The view follows
    // the current cell once the caller is done, so that a handler moving it through several cells
    // in a row scrolls only to the last one (and not at all when that one is in sight).
    void moveTo(int r, int c) {
        // An out-of-range target is ignored without a LeaveCell.
        if (r < 0 || c < 0 || r >= rows() || c >= cols()) return;
        // LeaveCell is emitted before the state changes, so a handler still reads the old Row and
        // Col. Moving to the same cell emits nothing but still collapses the selection.
        if (r != row || c != col) emit q->LeaveCell();
        row = rowSel = r;
        col = colSel = c;
        syncView();
        repaint();
        // The lambda reads row and col when it runs, so after several moveTo calls in one handler
        // it scrolls only to the last cell, and it skips a current cell in the fixed area.
        if (!scrollQueued) {
            scrollQueued = true;
            QMetaObject::invokeMethod(
                q,
                [this] {
                    scrollQueued = false;
                    if (row >= fixedRows() && col >= fixedCols()) ensureVisible(row, col);
                },
                Qt::QueuedConnection);
        }
    }

    void pressCell(int r, int c, Qt::MouseButton button, Qt::KeyboardModifiers mods) {
        // Any button gives focus; only the left button goes on to select.
        if (!q->hasFocus() && q->focusPolicy() != Qt::NoFocus) q->setFocus(Qt::MouseFocusReason);
        if (button != Qt::LeftButton) return;
        // clickPending is set even for a press outside the cells (r or c negative), so the release
        // still emits Click.
        clickPending = true;
        dragging = false;
        if (r < 0 || c < 0 || r >= rows() || c >= cols()) return;
        const bool fixedRow = r < fixedRows(), fixedCol = c < fixedCols();
        const bool hasDataRows = rows() > fixedRows(), hasDataCols = cols() > fixedCols();
        const bool extend = (mods & Qt::ShiftModifier) != 0;
        switch (selMode) {
            case SelByRow:
                // In by-row mode a press on the fixed row does nothing, while a press on the fixed
                // column still picks the row, because only r is used.
                if (fixedRow || !hasDataCols) return;
                // Shift moves only the far corner and keeps the anchor, so the rows between the
                // anchor and r become selected.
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
                // A press on the corner cell selects nothing.
                if (fixedRow && fixedCol) return;
                if (fixedRow) {  // a header click selects the whole column
                    if (!hasDataRows) return;
                    // The current cell goes to the first data row of column c, and rowSel to the
                    // last row, so the whole column from fixedRows() down is selected.
                    moveTo(fixedRows(), c);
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
        // Scrolls now for data cells, in addition to the scroll that moveTo queues.
        if (!fixedRow && !fixedCol) ensureVisible(r, c);
        repaint();
    }

    void dragTo(int r, int c) {
        // Dragging works only after a press that set dragging, and only over data cells.
        if (!dragging || r < fixedRows() || c < fixedCols() || r >= rows() || c >= cols()) return;
        // By-column mode keeps rowSel and by-row mode keeps colSel, because selection() overrides
        // those edges anyway.
        if (selMode != SelByColumn) rowSel = r;
        if (selMode != SelByRow) colSel = c;
        repaint();
    }

    void release(Qt::MouseButton button, Qt::KeyboardModifiers mods, QPoint gridPos) {
        dragging = false;
        // MouseUp goes out for every button, with the position in grid-widget pixels converted by
        // Vb::Twips. Click follows it only for a left press that this grid saw.
        emit q->MouseUp(ButtonCode(button), ShiftCode(mods), int(Vb::Twips(gridPos.x())),
                        int(Vb::Twips(gridPos.y())));
        if (button == Qt::LeftButton && clickPending) {
            clickPending = false;
            emit q->Click();
        }
    }

    // Column widths: every grid column has a pixel width; column 0 of a grid with a fixed column
    // is the vertical header's width, the others are the horizontal header's sections.
    void resizeWidthVectors() {
        // A negative column count counts as 0. New columns get DefaultColPx and no twips value,
        // and shrinking drops the tail.
        const size_t n = size_t(std::max(cols(), 0));
        widthPx.resize(n, DefaultColPx);
        colTwips.resize(n, -1);
    }
    void applyWidths();
    void applyRowHeight();
    void layoutHeaders();
    QRect cellRectPx(int r, int c) const;
};

// ---------------------------------------------------------------------------------------------
// Fixed row / fixed column, drawn like the cells, with clicks turned into grid clicks.

class FlexHeader : public QHeaderView {
  public:
    FlexHeader(Qt::Orientation o, MSFlexGrid* grid) : QHeaderView(o, grid), grid_(grid) {
        // Sections do not react to clicks by themselves; presses go through pressCell instead. A
        // minimum size of 0 allows zero-width columns.
        setSectionsClickable(false);
        setHighlightSections(false);
        setMinimumSectionSize(0);
    }

    QSize sizeHint() const override {
        const MSFlexGrid::Impl* d = grid_->d.get();
        if (orientation() == Qt::Horizontal) return QSize(length(), d->rowHeightPx());
        // The horizontal header is one row high; the vertical header is as wide as grid column 0.
        return QSize(d->widthPx.empty() ? DefaultColPx : d->widthPx[0], length());
    }

  protected:
    // Contents are not measured, so every section reports the default section size.
    QSize sectionSizeFromContents(int) const override {
        return QSize(defaultSectionSize(), defaultSectionSize());
    }

    // Horizontal section k is row 0, column k + fixedCols(); vertical section k is row k +
    // fixedRows(), column 0. With fixedCols 1, horizontal section 2 is column 3.
    void cellOf(int section, int* r, int* c) const {
        const MSFlexGrid::Impl* d = grid_->d.get();
        if (orientation() == Qt::Horizontal) {
            *r = 0, *c = section + d->fixedCols();
        } else {
            *r = section + d->fixedRows(), *c = 0;
        }
    }

    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        int r, c;
        cellOf(logicalIndex, &r, &c);
        grid_->d->paintCell(painter, rect, r, c);
    }

    void paintEvent(QPaintEvent* e) override {
        QPainter p(viewport());
        const QRect area = e->rect();
        // Replaces QHeaderView's painting entirely. The backBkg fill shows in the space past the
        // last section.
        p.fillRect(area, Vb::Color(grid_->d->backBkg));
        if (count() == 0) return;
        const bool h = orientation() == Qt::Horizontal;
        int start = visualIndexAt(h ? area.left() : area.top());
        int end = visualIndexAt(h ? area.right() : area.bottom());
        // visualIndexAt gives -1 outside the sections: a start before the first section becomes 0,
        // and an end past the last becomes count() - 1.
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
        // The grip margin is at least 3 px, whatever the style reports.
        const int margin = std::max(3, style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this));
        int s = logicalIndexAt(pos.x());
        // Past the last section, the last section is tested, so its right border can still be
        // grabbed.
        if (s < 0) s = logicalIndex(count() - 1);
        if (sectionResizeMode(s) != QHeaderView::Interactive) return false;
        const int left = sectionViewportPosition(s), right = left + sectionSize(s);
        // The left edge counts for every section except the first visual one, which has no section
        // before it to resize.
        return std::abs(pos.x() - right) <= margin ||
               (visualIndex(s) > 0 && std::abs(pos.x() - left) <= margin);
    }

    void mousePressEvent(QMouseEvent* e) override {
        const QPoint pos = e->position().toPoint();
        // A left press on a border goes to QHeaderView, which does the resize; any other press
        // becomes a grid press.
        if (e->button() == Qt::LeftButton && onHandle(pos)) {
            resizing_ = true;
            QHeaderView::mousePressEvent(e);
            return;
        }
        resizing_ = false;
        const int s = logicalIndexAt(orientation() == Qt::Horizontal ? pos.x() : pos.y());
        int r = -1, c = -1;
        if (s >= 0) cellOf(s, &r, &c);
        // A press past the sections gives r = c = -1, which pressCell treats as outside: focus and
        // a pending Click only.
        grid_->d->pressCell(r, c, e->button(), e->modifiers());
    }
    // A double click acts as a second press, so its release emits a second Click.
    void mouseDoubleClickEvent(QMouseEvent* e) override { mousePressEvent(e); }

    void mouseMoveEvent(QMouseEvent* e) override {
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
        const MSFlexGrid::Impl* d = grid_->d.get();
        if (orientation() == Qt::Horizontal)
            grid_->d->dragTo(d->selMode == MSFlexGrid::SelByColumn ? d->rowSel : d->rows() - 1, c);
        else
            grid_->d->dragTo(r, d->selMode == MSFlexGrid::SelByRow ? d->colSel : d->cols() - 1);
    }

    void mouseReleaseEvent(QMouseEvent* e) override {
        // The base class sees the release only when it handled the press as a resize.
        if (resizing_) QHeaderView::mouseReleaseEvent(e);
        resizing_ = false;
        // The position is mapped into grid-widget coordinates, so MouseUp reports the same frame
        // from every part of the grid.
        grid_->d->release(e->button(), e->modifiers(), viewport()->mapTo(grid_, e->position().toPoint()));
    }

  private:
    MSFlexGrid* grid_;
    bool resizing_ = false;
};

// The cell where the fixed row and the fixed column meet.
class FlexCorner : public QWidget {
  public:
    explicit FlexCorner(MSFlexGrid* grid) : QWidget(grid), grid_(grid) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        grid_->d->paintCell(&p, rect(), 0, 0);
    }
    // The corner is cell (0,0), which is fixed in both directions, so the press never changes the
    // selection but still focuses the grid and arms a Click.
    void mousePressEvent(QMouseEvent* e) override { grid_->d->pressCell(0, 0, e->button(), e->modifiers()); }
    void mouseReleaseEvent(QMouseEvent* e) override {
        grid_->d->release(e->button(), e->modifiers(), mapTo(grid_, e->position().toPoint()));
    }

  private:
    MSFlexGrid* grid_;
};

class FlexDelegate : public QAbstractItemDelegate {
  public:
    explicit FlexDelegate(MSFlexGrid* grid) : QAbstractItemDelegate(grid), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const MSFlexGrid::Impl* d = grid_->d.get();
        // Model indexes cover only data cells, so the fixed counts are added back to get grid
        // coordinates.
        d->paintCell(painter, option.rect, index.row() + d->fixedRows(), index.column() + d->fixedCols());
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(DefaultColPx, grid_->d->rowHeightPx());
    }

  private:
    MSFlexGrid* grid_;
};

// ---------------------------------------------------------------------------------------------

void MSFlexGrid::Impl::applyWidths() {
    // Sizes the vectors first so that widthPx[c] is valid for every column.
    resizeWidthVectors();
    applyingWidths = true;
    const int fc = fixedCols();
    // Only non-fixed columns are header sections. Column 0's width reaches the vertical header
    // through layoutHeaders.
    for (int c = fc; c < cols(); ++c)
        if (hh->sectionSize(c - fc) != widthPx[c]) hh->resizeSection(c - fc, widthPx[c]);
    applyingWidths = false;
    layoutHeaders();
}

void MSFlexGrid::Impl::applyRowHeight() {
    const int h = rowHeightPx();
    // A minimum of 1 lets heights below the header's usual minimum take effect.
    vh->setMinimumSectionSize(1);
    vh->setDefaultSectionSize(h);
    layoutHeaders();
}

void MSFlexGrid::Impl::layoutHeaders() {
    const bool fr = fixedRows() > 0, fc = fixedCols() > 0;
    // The horizontal header is hidden when there is no fixed row and the vertical one when there
    // is no fixed column; the corner shows only when both exist. updateGeometries then lays out
    // the viewport and the corner again.
    hh->setFixedHeight(rowHeightPx());
    hh->setVisible(fr);
    if (fc) vh->setFixedWidth(widthPx.empty() ? DefaultColPx : widthPx[0]);
    vh->setVisible(fc);
    corner->setVisible(fr && fc);
    q->updateGeometries();
}

QRect MSFlexGrid::Impl::cellRectPx(int r, int c) const {
    // A hidden grid may have stale geometry, so it is refreshed before positions are read.
    if (!q->isVisible()) q->updateGeometries();
    int x, w, y, h;
    // Every fixed column reports the vertical header's position and width.
    if (c < fixedCols()) {
        x = vh->x(), w = vh->width();
    } else {
        // Positions are relative to the grid widget: the viewport's offset plus the scrolled
        // position inside it.
        x = q->viewport()->x() + q->columnViewportPosition(c - fixedCols());
        w = q->columnWidth(c - fixedCols());
    }
    if (r < fixedRows()) {
        y = hh->y(), h = hh->height();
    } else {
        y = q->viewport()->y() + q->rowViewportPosition(r - fixedRows());
        h = q->rowHeight(r - fixedRows());
    }
    return QRect(x, y, w, h);
}

// ---------------------------------------------------------------------------------------------

MSFlexGrid::MSFlexGrid(QWidget* parent) : QTableView(parent), d(std::make_unique<Impl>(this)) {
    // The model, headers and delegate are created with the grid as parent. The headers are
    // installed before setModel so that they take the model with the view.
    d->model = new FlexModel(this);
    d->hh = new FlexHeader(Qt::Horizontal, this);
    d->vh = new FlexHeader(Qt::Vertical, this);
    setHorizontalHeader(d->hh);
    setVerticalHeader(d->vh);
    setItemDelegate(new FlexDelegate(this));
    setModel(d->model);
    d->corner = new FlexCorner(this);

    // QTableView's own selection and editing are switched off; the grid paints its own selection
    // and keeps its own current cell.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab is not used for cell movement, and keyPressEvent ignores Tab, so focus moves on.
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Horizontal scrolling is per pixel and vertical scrolling is per row.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    d->hh->setSectionResizeMode(QHeaderView::Fixed);
    d->hh->setDefaultSectionSize(DefaultColPx);
    d->vh->setSectionResizeMode(QHeaderView::Fixed);
    // Applies the initial background to the viewport palette and then lays out row height and
    // widths once.
    SetBackColorBkg(d->backBkg);
    d->applyRowHeight();
    d->applyWidths();

    connect(d->hh, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Only a resize by the user is recorded; resizes made by applyWidths are skipped.
        if (d->applyingWidths) return;
        const int c = section + d->fixedCols();
        d->resizeWidthVectors();
        if (c < int(d->widthPx.size())) d->widthPx[c] = size;
    });
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] {
        d->clampState();
        // With no data cells there are no sections or indexes to update, so only the clamp is
        // kept.
        if (!d->model->rowCount() || !d->model->columnCount()) return;
        d->applyWidths();
        d->syncView();
    });
    connect(d->model, &FlexModel::refilled, this, [this] {
        // A refill starts on the first record's first field.
        d->row = d->rowSel = d->fixedRows();
        // Reads the counts after the refill, so a refill that changes the fixed counts still lands
        // on the first data cell.
        d->col = d->colSel = d->fixedCols();
        d->clampState();
        d->applyWidths();
        d->syncView();
        d->repaint();
    });
    // Inserted columns become header sections at the default size, so applyWidths puts the stored
    // widths back on them.
    connect(d->model, &QAbstractItemModel::columnsInserted, this, [this] { d->applyWidths(); });
    connect(d->model, &FlexModel::cornerChanged, this, [this] { d->corner->update(); });
    d->syncView();
}

MSFlexGrid::~MSFlexGrid() {
    // No refill from the source while the grid is being taken apart.
    if (DataControl* source = d->model->source()) disconnect(source, nullptr, d->model, nullptr);
}

int MSFlexGrid::Rows() const { return d->rows(); }

void MSFlexGrid::SetRows(int n) {
    // A negative count counts as 0, and an unchanged count returns before any event or repaint.
    n = std::max(0, n);
    if (n == d->rows()) return;
    // For example, with row 7, SetRows(5) emits LeaveCell and clampState moves the current cell to
    // row 4. Dropping to 0 rows emits nothing.
    if (d->row >= n && n > 0) emit LeaveCell();  // the current cell is dropped with its row
    d->model->setRows(n);
    d->clampState();
    d->syncView();
    d->repaint();
}

int MSFlexGrid::Cols() const { return d->cols(); }

void MSFlexGrid::SetCols(int n) {
    n = std::max(0, n);
    if (n == d->cols()) return;
    if (d->col >= n && n > 0) emit LeaveCell();
    d->model->setCols(n);
    // The width vectors follow the new count before clampState and applyWidths use them.
    d->resizeWidthVectors();
    d->clampState();
    d->applyWidths();
    d->syncView();
    d->repaint();
}

int MSFlexGrid::FixedRows() const { return d->fixedRows(); }

void MSFlexGrid::SetFixedRows(int n) {
    // The value goes to the model as given; the clamp, widths, view and repaint then follow
    // whatever count the model keeps.
    d->model->setFixedRows(n);
    d->clampState();
    d->applyWidths();
    d->syncView();
    d->repaint();
}

int MSFlexGrid::FixedCols() const { return d->fixedCols(); }

void MSFlexGrid::SetFixedCols(int n) {
    d->model->setFixedCols(n);
    d->clampState();
    d->applyWidths();
    d->syncView();
    d->repaint();
}

QString MSFlexGrid::TextMatrix(int row, int col) const { return d->model->text(row, col); }
void MSFlexGrid::SetTextMatrix(int row, int col, const QString& text) { d->model->setText(row, col, text); }

int MSFlexGrid::Row() const { return d->row; }
// Goes through moveTo, so an out-of-range value is ignored, a real move emits LeaveCell, and the
// selection collapses to the new cell.
void MSFlexGrid::SetRow(int r) { d->moveTo(r, d->col); }
int MSFlexGrid::Col() const { return d->col; }
void MSFlexGrid::SetCol(int c) { d->moveTo(d->row, c); }
QString MSFlexGrid::Text() const { return d->model->text(d->row, d->col); }
void MSFlexGrid::SetText(const QString& text) { d->model->setText(d->row, d->col, text); }

// In by-column mode the selection spans every row, so the last row is reported instead of the
// stored corner.
int MSFlexGrid::RowSel() const { return d->selMode == SelByColumn ? d->rows() - 1 : d->rowSel; }

void MSFlexGrid::SetRowSel(int r) {
    // Changes only the far corner: no LeaveCell, and the anchor stays where it is.
    if (r < 0 || r >= d->rows()) return;
    d->rowSel = r;
    d->repaint();
}

int MSFlexGrid::ColSel() const { return d->selMode == SelByRow ? d->cols() - 1 : d->colSel; }

void MSFlexGrid::SetColSel(int c) {
    if (c < 0 || c >= d->cols()) return;
    d->colSel = c;
    d->repaint();
}

// The Cell* getters report the current cell relative to the grid widget, header offset included,
// converted from pixels by Vb::Twips.
int MSFlexGrid::CellLeft() const { return int(Vb::Twips(d->cellRectPx(d->row, d->col).x())); }
int MSFlexGrid::CellTop() const { return int(Vb::Twips(d->cellRectPx(d->row, d->col).y())); }
int MSFlexGrid::CellWidth() const { return int(Vb::Twips(d->cellRectPx(d->row, d->col).width())); }
int MSFlexGrid::CellHeight() const { return int(Vb::Twips(d->cellRectPx(d->row, d->col).height())); }

void MSFlexGrid::SetCellBackColor(quint32 color) {
    FlexLayer& layer = d->model->backColors();
    // With FillRepeat the colour covers the whole selection; otherwise it covers only the current
    // cell.
    if (d->fill == FillRepeat) {
        const Impl::Sel s = d->selection();
        // When a selection of more than one cell reaches the last column, each row is set from c1
        // to its end in one run. For example, rows 2..4 from column 3 to the last column become
        // setRows(2, 4, 3, color).
        if (s.c2 >= d->cols() - 1 && (s.r2 > s.r1 || s.c2 > s.c1)) {
            layer.setRows(s.r1, s.r2, s.c1, color);  // whole rows from c1 on: one run
        } else {
            for (int r = s.r1; r <= s.r2; ++r)
                for (int c = s.c1; c <= s.c2; ++c) layer.setCell(r, c, color);
        }
        // Tells the model which cells changed.
        d->model->touch(s.r1, s.c1, s.r2, s.c2);
    } else {
        layer.setCell(d->row, d->col, color);
        d->model->touch(d->row, d->col, d->row, d->col);
    }
    d->repaint();
}

quint32 MSFlexGrid::CellBackColor(int row, int col) const { return d->backOf(row, col); }

void MSFlexGrid::SetCellAlignment(int code) {
    FlexLayer& layer = d->model->alignments();
    if (d->fill == FillRepeat) {
        const Impl::Sel s = d->selection();
        if (s.c2 >= d->cols() - 1 && (s.r2 > s.r1 || s.c2 > s.c1)) {
            layer.setRows(s.r1, s.r2, s.c1, quint32(code));
        } else {
            for (int r = s.r1; r <= s.r2; ++r)
                for (int c = s.c1; c <= s.c2; ++c) layer.setCell(r, c, quint32(code));
        }
    } else {
        layer.setCell(d->row, d->col, quint32(code));
    }
    d->repaint();
}

void MSFlexGrid::SetColAlignment(int col, int code) {
    if (col < 0 || col >= d->cols()) return;
    // The vector grows to the column count, and the new entries are -1, so columns never given an
    // alignment stay general.
    if (int(d->colAlign.size()) <= col) d->colAlign.resize(d->cols(), -1);
    d->colAlign[col] = code;
    d->repaint();
}

int MSFlexGrid::ColAlignment(int col) const {
    // An unset or out-of-range column reports 9.
    return col >= 0 && col < int(d->colAlign.size()) && d->colAlign[col] >= 0 ? d->colAlign[col] : 9;
}

void MSFlexGrid::SetFixedAlignment(int col, int code) {
    if (col < 0 || col >= d->cols()) return;
    if (int(d->fixedAlign.size()) <= col) d->fixedAlign.resize(d->cols(), -1);
    d->fixedAlign[col] = code;
    d->repaint();
}

void MSFlexGrid::SetColWidth(int col, int twips) {
    if (col < 0 || col >= d->cols()) return;
    d->resizeWidthVectors();
    twips = std::max(twips, 0);
    // Keeping the given twips lets ColWidth return the exact value. A user resize changes widthPx,
    // and then ColWidth falls back to converting the pixels.
    d->colTwips[col] = twips;
    d->widthPx[col] = Vb::Px(twips);
    d->applyWidths();
}

int MSFlexGrid::ColWidth(int col) const {
    if (col < 0 || col >= d->cols()) return 0;
    d->resizeWidthVectors();
    const int px = d->widthPx[col];
    const int tw = d->colTwips[col];
    // The stored twips are used only while their pixel equivalent still equals the actual width.
    return tw >= 0 && Vb::Px(tw) == px ? tw : int(Vb::Twips(px));
}

void MSFlexGrid::SetRowHeight(int twips) {
    // Heights under 15 twips are raised to 15, and the font no longer sets the height.
    d->rowHeightTwips = std::max(twips, 15);
    d->applyRowHeight();
}

int MSFlexGrid::RowHeight() const {
    // Same read-back rule as ColWidth: the given twips while they still match the pixel height,
    // otherwise the pixel height converted.
    return d->rowHeightTwips >= 0 && Vb::Px(d->rowHeightTwips) == d->rowHeightPx()
               ? d->rowHeightTwips
               : int(Vb::Twips(d->rowHeightPx()));
}

int MSFlexGrid::Width() const { return int(Vb::Twips(width())); }

void MSFlexGrid::SetScrollBars(int code) {
    d->scrollBars = code;
    // The code is a bit set: each bar is allowed as needed only when its bit is present.
    setHorizontalScrollBarPolicy(code & ScrollHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(code & ScrollVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int MSFlexGrid::ScrollBars() const { return d->scrollBars; }

void MSFlexGrid::SetSelectionMode(int code) {
    // The value is stored without checks; selection() and the input handlers read it each time.
    d->selMode = code;
    d->repaint();
}

// Takes effect only on later SetCellBackColor and SetCellAlignment calls.
void MSFlexGrid::SetFillStyle(int code) { d->fill = code; }

void MSFlexGrid::SetAllowUserResizing(bool on) {
    // Only the horizontal header can be resized; onHandle checks for the Interactive mode set
    // here.
    d->hh->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void MSFlexGrid::SetSort(int code) {
    // Only codes from 1 to 8 sort. An even code passes true as the third argument.
    if (code <= SortNone || code > 8) return;
    // The columns run from the current column to ColSel(), so in by-row mode they reach the last
    // column.
    const int c1 = std::min(d->col, ColSel()), c2 = std::max(d->col, ColSel());
    d->model->sortRows(c1, c2, code % 2 == 0);
    // The rows have moved under the current cell, so the view's current index and the painting are
    // brought back in step.
    d->syncView();
    d->repaint();
}

void MSFlexGrid::SetBackColor(quint32 c) { d->back = c, d->repaint(); }
void MSFlexGrid::SetForeColor(quint32 c) { d->fore = c, d->repaint(); }
void MSFlexGrid::SetBackColorFixed(quint32 c) { d->backFixed = c, d->repaint(); }
void MSFlexGrid::SetForeColorFixed(quint32 c) { d->foreFixed = c, d->repaint(); }
void MSFlexGrid::SetBackColorSel(quint32 c) { d->backSel = c, d->repaint(); }
void MSFlexGrid::SetForeColorSel(quint32 c) { d->foreSel = c, d->repaint(); }

void MSFlexGrid::SetBackColorBkg(quint32 c) {
    d->backBkg = c;
    QPalette pal = viewport()->palette();
    // Both roles are set so the empty area past the last cell shows the background colour.
    pal.setColor(QPalette::Base, Vb::Color(c));
    pal.setColor(QPalette::Window, Vb::Color(c));
    viewport()->setPalette(pal);
    d->repaint();
}

void MSFlexGrid::SetGridColor(quint32 c) { d->gridColor = c, d->repaint(); }

QString MSFlexGrid::FontName() const { return font().family(); }
double MSFlexGrid::FontSize() const { return font().pointSizeF(); }

void MSFlexGrid::Refresh() { d->repaint(); }

void MSFlexGrid::SetDataSource(DataControl* source) { d->model->setSource(source); }
DataControl* MSFlexGrid::DataSource() const { return d->model->source(); }

// ---------------------------------------------------------------------------------------------
// Events

void MSFlexGrid::mousePressEvent(QMouseEvent* e) {
    // A point outside the cells becomes (-1, -1), so focus and Click still work there.
    const QModelIndex ix = indexAt(e->position().toPoint());
    if (ix.isValid())
        d->pressCell(ix.row() + d->fixedRows(), ix.column() + d->fixedCols(), e->button(), e->modifiers());
    else
        d->pressCell(-1, -1, e->button(), e->modifiers());
    // Accepted without calling the base class, so QTableView never moves its current index or
    // selection by itself.
    e->accept();
}

void MSFlexGrid::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void MSFlexGrid::mouseMoveEvent(QMouseEvent* e) {
    // Only left-button drags extend the selection, and moves over empty space are ignored.
    if (!(e->buttons() & Qt::LeftButton)) return;
    const QModelIndex ix = indexAt(e->position().toPoint());
    if (ix.isValid()) d->dragTo(ix.row() + d->fixedRows(), ix.column() + d->fixedCols());
}

void MSFlexGrid::mouseReleaseEvent(QMouseEvent* e) {
    d->release(e->button(), e->modifiers(), viewport()->mapTo(this, e->position().toPoint()));
    e->accept();
}

void MSFlexGrid::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    const int fr = d->fixedRows(), fc = d->fixedCols();
    const int lastR = d->rows() - 1, lastC = d->cols() - 1;
    // One page is the number of whole rows in view minus one, at least 1. A 200 px viewport with
    // 20 px rows moves 9 rows.
    const int page = std::max(1, viewport()->height() / std::max(1, d->rowHeightPx()) - 1);
    // From the moving corner: the current cell, or the far corner while extending.
    int r = shift ? d->rowSel : d->row, c = shift ? d->colSel : d->col;
    bool nav = true;
    switch (key) {
        case Qt::Key_Up:
            r -= 1;
            break;
        case Qt::Key_Down:
            r += 1;
            break;
        case Qt::Key_Left:
            c -= 1;
            break;
        case Qt::Key_Right:
            c += 1;
            break;
        case Qt::Key_PageUp:
            r -= page;
            break;
        case Qt::Key_PageDown:
            r += page;
            break;
        case Qt::Key_Home:
            // Home goes to the first data column of the same row, and Ctrl+Home also goes to the
            // first data row. End works the same way toward the last cell.
            if (e->modifiers() & Qt::ControlModifier) r = fr;
            c = fc;
            break;
        case Qt::Key_End:
            if (e->modifiers() & Qt::ControlModifier) r = lastR;
            c = lastC;
            break;
        default:
            nav = false;
            break;
    }
    if (nav) {
        // Without any data cell nothing moves.
        if (lastR < fr || lastC < fc) return;
        r = std::clamp(r, fr, lastR);
        c = std::clamp(c, fc, lastC);
        // Row mode keeps the column at the first data column and column mode keeps the row at the
        // first data row, matching what pressCell does.
        if (d->selMode == SelByRow) c = fc;
        if (d->selMode == SelByColumn) r = fr;
        // With Shift, only the far corner moves and the anchor and the current cell stay; in row
        // or column mode only the corner edge that mode lets vary moves.
        if (shift && d->selMode != SelByRow && d->selMode != SelByColumn) {
            d->rowSel = r, d->colSel = c;
        } else if (shift && d->selMode == SelByRow) {
            d->rowSel = r;
        } else if (shift && d->selMode == SelByColumn) {
            d->colSel = c;
        } else {
            d->moveTo(r, c);
        }
        // Scrolls at once to the moved corner, which is not always the current cell.
        d->ensureVisible(r, c);
        d->repaint();
        e->accept();
        return;
    }
    const QString text = e->text();
    // Any other key that produces text emits KeyPress with its first UTF-16 code unit. Tab and
    // Backtab are left for focus movement.
    if (!text.isEmpty() && key != Qt::Key_Tab && key != Qt::Key_Backtab) {
        int code = text.at(0).unicode();
        emit KeyPress(code);
        e->accept();
        return;
    }
    // Ignored keys go on to the parent widget.
    e->ignore();
}

void MSFlexGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    emit GotFocus();
}

void MSFlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The current cell is ours: the view's own idea of it is only kept in step, never followed.
    if (!d->syncing && current.isValid()) d->syncView();
}

void MSFlexGrid::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    // rowHeightPx follows the font when no height was given, so a font change lays the rows out
    // again.
    if (e->type() == QEvent::FontChange && d->vh) d->applyRowHeight();
}

void MSFlexGrid::updateGeometries() {
    QTableView::updateGeometries();
    // Calls made while the constructor is still building the widgets come before the corner
    // exists, so they are skipped.
    if (!d || !d->corner) return;
    QWidget* corner = d->corner;
    if (d->fixedRows() > 0 && d->fixedCols() > 0) {
        // The corner covers the spot where the two headers meet and is raised above them so that
        // it stays visible.
        corner->setGeometry(d->vh->x(), d->hh->y(), d->vh->width(), d->hh->height());
        corner->raise();
    }
}
