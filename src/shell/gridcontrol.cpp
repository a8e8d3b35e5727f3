/*
 * Implements GridControl's public properties and event handlers on top of Impl, the GridModel and
 * the custom headers. Every grid coordinate includes the fixed rows and columns; view indexes
 * cover only the non-fixed area, so each crossing between them adds or subtracts fixedRows() and
 * fixedCols(). Property setters change the model or Impl state, then run clampState, applyWidths
 * and syncView as needed, and finally repaint. Mouse events from the view, the headers and the
 * corner all go through Impl::pressCell, dragTo and release, so Click and MouseUp come out the
 * same wherever the press landed.
 */
#include "datacontrol.h"
#include "gridcontrol_p.h"

#include "engine.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMetaObject>

// ---------------------------------------------------------------------------------------------

void GridControl::Impl::applyWidths() {
    // widthPx is sized to the column count first so every column has an entry. applyingWidths
    // stops the sectionResized handler from storing these sizes as user resizes. Grid column c is
    // header section c minus the fixed count: with one fixed column, column 3 is section 2. Fixed
    // columns are not sections; layoutHeaders sizes the vertical header from widthPx[0].
    resizeWidthVectors();
    applyingWidths = true;
    const int fc = fixedCols();
    for (int c = fc; c < cols(); ++c)
        if (hh->sectionSize(c - fc) != widthPx[c]) hh->resizeSection(c - fc, widthPx[c]);
    applyingWidths = false;
    layoutHeaders();
}

void GridControl::Impl::applyRowHeight() {
    const int h = rowHeightPx();
    // A minimum of 1 lets a small given height take effect instead of being raised to the header's
    // own minimum section size.
    vh->setMinimumSectionSize(1);
    vh->setDefaultSectionSize(h);
    layoutHeaders();
}

void GridControl::Impl::layoutHeaders() {
    // The horizontal header draws the fixed row, so its height follows the row height. Each header
    // shows only while the grid has that fixed part, and the corner only when it has both;
    // updateGeometries then places the corner.
    const bool fr = fixedRows() > 0, fc = fixedCols() > 0;
    hh->setFixedHeight(rowHeightPx());
    hh->setVisible(fr);
    if (fc) vh->setFixedWidth(widthPx.empty() ? GridDetail::DefaultColPx : widthPx[0]);
    vh->setVisible(fc);
    corner->setVisible(fr && fc);
    q->updateGeometries();
}

QRect GridControl::Impl::cellRectPx(int r, int c) const {
    // A hidden widget may not have laid out its headers yet, so geometry is refreshed first. Every
    // fixed column maps to the vertical header's rectangle and every fixed row to the horizontal
    // header's; other cells come from the view, offset by the viewport's position so the result is
    // in grid coordinates.
    if (!q->isVisible()) q->updateGeometries();
    int x, w, y, h;
    if (c < fixedCols()) {
        x = vh->x(), w = vh->width();
    } else {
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

GridControl::GridControl(QWidget* parent) : QTableView(parent), d(std::make_unique<Impl>(this)) {
    // The custom headers and the delegate send all painting through Impl::paintCell; the corner
    // widget is created last and is raised over the headers in updateGeometries.
    d->model = new GridModel(this);
    d->hh = new GridHeader(Qt::Horizontal, this);
    d->vh = new GridHeader(Qt::Vertical, this);
    setHorizontalHeader(d->hh);
    setVerticalHeader(d->vh);
    setItemDelegate(new GridDelegate(this));
    setModel(d->model);
    d->corner = new GridCorner(this);

    // The view's own selection, editing, tab navigation and grid lines are off: Impl keeps the
    // current cell and selection itself and paintCell draws the cell borders.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    d->hh->setSectionResizeMode(QHeaderView::Fixed);
    d->hh->setDefaultSectionSize(GridDetail::DefaultColPx);
    d->vh->setSectionResizeMode(QHeaderView::Fixed);
    // Applying the background, row height and widths once here puts the viewport palette and
    // header sizes in their starting state before any property is set.
    SetBackColorBkg(d->backBkg);
    d->applyRowHeight();
    d->applyWidths();

    // A user resize of section s is stored as the width of grid column s plus the fixed count;
    // sizes set by applyWidths are skipped through applyingWidths.
    connect(d->hh, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (d->applyingWidths) return;
        const int c = section + d->fixedCols();
        d->resizeWidthVectors();
        if (c < int(d->widthPx.size())) d->widthPx[c] = size;
    });
    // After a reset the current cell is clamped into the new size; widths and the view's current
    // index are reapplied only when the model has at least one non-fixed cell.
    connect(d->model, &QAbstractItemModel::modelReset, this, [this] {
        d->clampState();
        if (!d->model->rowCount() || !d->model->columnCount()) return;
        d->applyWidths();
        d->syncView();
    });
    connect(d->model, &GridModel::refilled, this, [this] {
        // A refill starts on the first record's first field.
        d->row = d->rowSel = d->fixedRows();
        d->col = d->colSel = d->fixedCols();
        d->clampState();
        d->applyWidths();
        d->syncView();
        d->repaint();
    });
    connect(d->model, &QAbstractItemModel::columnsInserted, this, [this] { d->applyWidths(); });
    connect(d->model, &GridModel::cornerChanged, this, [this] { d->corner->update(); });
    d->syncView();
}

GridControl::~GridControl() {
    // No refill from the source while the grid is being taken apart.
    if (DataControl* source = d->model->source()) disconnect(source, nullptr, d->model, nullptr);
}

int GridControl::Rows() const { return d->rows(); }

void GridControl::SetRows(int n) {
    // Negative counts become 0, and an unchanged count does nothing. LeaveCell fires only when the
    // current row is cut off and some rows remain: with row 5 and n = 3 it fires, and clampState
    // then moves the current row to 2.
    n = std::max(0, n);
    if (n == d->rows()) return;
    if (d->row >= n && n > 0) emit LeaveCell();  // the current cell is dropped with its row
    d->model->setRows(n);
    d->clampState();
    d->syncView();
    d->repaint();
}

int GridControl::Cols() const { return d->cols(); }

void GridControl::SetCols(int n) {
    n = std::max(0, n);
    if (n == d->cols()) return;
    // Same order as SetRows; the width vectors are resized before clampState and applyWidths so
    // every remaining column keeps a width entry.
    if (d->col >= n && n > 0) emit LeaveCell();
    d->model->setCols(n);
    d->resizeWidthVectors();
    d->clampState();
    d->applyWidths();
    d->syncView();
    d->repaint();
}

int GridControl::FixedRows() const { return d->fixedRows(); }

void GridControl::SetFixedRows(int n) {
    d->model->setFixedRows(n);
    // Re-clamping moves a current cell that has become fixed to the first non-fixed row or column
    // where one exists.
    d->clampState();
    d->applyWidths();
    d->syncView();
    d->repaint();
}

int GridControl::FixedCols() const { return d->fixedCols(); }

void GridControl::SetFixedCols(int n) {
    d->model->setFixedCols(n);
    d->clampState();
    d->applyWidths();
    d->syncView();
    d->repaint();
}

QString GridControl::TextMatrix(int row, int col) const { return d->model->text(row, col); }
void GridControl::SetTextMatrix(int row, int col, const QString& text) { d->model->setText(row, col, text); }

int GridControl::Row() const { return d->row; }
void GridControl::SetRow(int r) { d->moveTo(r, d->col); }
int GridControl::Col() const { return d->col; }
void GridControl::SetCol(int c) { d->moveTo(d->row, c); }
QString GridControl::Text() const { return d->model->text(d->row, d->col); }
void GridControl::SetText(const QString& text) { d->model->setText(d->row, d->col, text); }

// Under SelByColumn the selection spans every row, so the far row reads as the last row whatever
// rowSel holds; ColSel does the same under SelByRow.
int GridControl::RowSel() const { return d->selMode == SelByColumn ? d->rows() - 1 : d->rowSel; }

void GridControl::SetRowSel(int r) {
    // Out-of-range values are ignored; the current cell and the view stay where they are.
    if (r < 0 || r >= d->rows()) return;
    d->rowSel = r;
    d->repaint();
}

int GridControl::ColSel() const { return d->selMode == SelByRow ? d->cols() - 1 : d->colSel; }

void GridControl::SetColSel(int c) {
    if (c < 0 || c >= d->cols()) return;
    d->colSel = c;
    d->repaint();
}

// cellRectPx is in pixels relative to the grid widget; each property converts one side to twips.
int GridControl::CellLeft() const { return int(Vb::Twips(d->cellRectPx(d->row, d->col).x())); }
int GridControl::CellTop() const { return int(Vb::Twips(d->cellRectPx(d->row, d->col).y())); }
int GridControl::CellWidth() const { return int(Vb::Twips(d->cellRectPx(d->row, d->col).width())); }
int GridControl::CellHeight() const { return int(Vb::Twips(d->cellRectPx(d->row, d->col).height())); }

void GridControl::SetCellBackColor(quint32 color) {
    CellLayer& layer = d->model->backColors();
    // With FillRepeat the whole selection is coloured. A selection reaching the last column and
    // holding more than one cell becomes a single layer run from c1 on; otherwise each cell is
    // set, so rows 2..4 by columns 1..3 of a five-column grid makes nine setCell calls.
    if (d->fill == FillRepeat) {
        const Impl::Sel s = d->selection();
        if (s.c2 >= d->cols() - 1 && (s.r2 > s.r1 || s.c2 > s.c1)) {
            layer.setRows(s.r1, s.r2, s.c1, color);  // whole rows from c1 on: one run
        } else {
            for (int r = s.r1; r <= s.r2; ++r)
                for (int c = s.c1; c <= s.c2; ++c) layer.setCell(r, c, color);
        }
        d->model->touch(s.r1, s.c1, s.r2, s.c2);
    } else {
        layer.setCell(d->row, d->col, color);
        d->model->touch(d->row, d->col, d->row, d->col);
    }
    d->repaint();
}

quint32 GridControl::CellBackColor(int row, int col) const { return d->backOf(row, col); }

void GridControl::SetCellAlignment(int code) {
    CellLayer& layer = d->model->alignments();
    // Same fill rule as SetCellBackColor; only a repaint follows, with no touch on the model.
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

void GridControl::SetColAlignment(int col, int code) {
    if (col < 0 || col >= d->cols()) return;
    // The vector grows to the column count on first use, with -1 (not given) in every other slot.
    if (int(d->colAlign.size()) <= col) d->colAlign.resize(d->cols(), -1);
    d->colAlign[col] = code;
    d->repaint();
}

int GridControl::ColAlignment(int col) const {
    // Columns without an entry, or with -1, read as 9, the general alignment.
    return col >= 0 && col < int(d->colAlign.size()) && d->colAlign[col] >= 0 ? d->colAlign[col] : 9;
}

void GridControl::SetFixedAlignment(int col, int code) {
    if (col < 0 || col >= d->cols()) return;
    if (int(d->fixedAlign.size()) <= col) d->fixedAlign.resize(d->cols(), -1);
    d->fixedAlign[col] = code;
    d->repaint();
}

void GridControl::SetColWidth(int col, int twips) {
    if (col < 0 || col >= d->cols()) return;
    d->resizeWidthVectors();
    // Negative widths become 0. Both the twips value and its pixel form are kept, so ColWidth can
    // return exactly what was given.
    twips = std::max(twips, 0);
    d->colTwips[col] = twips;
    d->widthPx[col] = Vb::Px(twips);
    d->applyWidths();
}

int GridControl::ColWidth(int col) const {
    if (col < 0 || col >= d->cols()) return 0;
    d->resizeWidthVectors();
    const int px = d->widthPx[col];
    const int tw = d->colTwips[col];
    // The given twips are returned only while they still convert to the current pixel width; once
    // a user drag changes the pixels, the width is converted from pixels instead.
    return tw >= 0 && Vb::Px(tw) == px ? tw : int(Vb::Twips(px));
}

void GridControl::SetRowHeight(int twips) {
    // Heights below 15 twips are raised to 15.
    d->rowHeightTwips = std::max(twips, 15);
    d->applyRowHeight();
}

int GridControl::RowHeight() const {
    // Same round-trip rule as ColWidth; when no height was given, the font-based pixel height is
    // converted to twips.
    return d->rowHeightTwips >= 0 && Vb::Px(d->rowHeightTwips) == d->rowHeightPx()
               ? d->rowHeightTwips
               : int(Vb::Twips(d->rowHeightPx()));
}

int GridControl::Width() const { return int(Vb::Twips(width())); }

void GridControl::SetScrollBars(int code) {
    d->scrollBars = code;
    // Bit 1 enables the horizontal bar and bit 2 the vertical one, so ScrollBoth (3) enables both;
    // a bar that is enabled shows only when needed.
    setHorizontalScrollBarPolicy(code & ScrollHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(code & ScrollVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int GridControl::ScrollBars() const { return d->scrollBars; }

void GridControl::SetSelectionMode(int code) {
    d->selMode = code;
    d->repaint();
}

void GridControl::SetFillStyle(int code) { d->fill = code; }

void GridControl::SetAllowUserResizing(bool on) {
    // Only column widths become user-resizable; the vertical header keeps fixed row heights.
    d->hh->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void GridControl::SetSort(int code) {
    // Codes 1..8 sort; even codes sort descending and odd ones ascending. The key columns run
    // between Col and ColSel in either order: Col 4 with ColSel 2 sorts on columns 2..4.
    if (code <= SortNone || code > 8) return;
    const int c1 = std::min(d->col, ColSel()), c2 = std::max(d->col, ColSel());
    d->model->sortRows(c1, c2, code % 2 == 0);
    // syncView puts the view's current index back on the current cell's position after rows have
    // moved.
    d->syncView();
    d->repaint();
}

void GridControl::SetBackColor(quint32 c) { d->back = c, d->repaint(); }
void GridControl::SetForeColor(quint32 c) { d->fore = c, d->repaint(); }
void GridControl::SetBackColorFixed(quint32 c) { d->backFixed = c, d->repaint(); }
void GridControl::SetForeColorFixed(quint32 c) { d->foreFixed = c, d->repaint(); }
void GridControl::SetBackColorSel(quint32 c) { d->backSel = c, d->repaint(); }
void GridControl::SetForeColorSel(quint32 c) { d->foreSel = c, d->repaint(); }

void GridControl::SetBackColorBkg(quint32 c) {
    d->backBkg = c;
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Base, Vb::Color(c));
    pal.setColor(QPalette::Window, Vb::Color(c));
    viewport()->setPalette(pal);
    d->repaint();
}

void GridControl::SetGridColor(quint32 c) { d->gridColor = c, d->repaint(); }

QString GridControl::FontName() const { return font().family(); }
double GridControl::FontSize() const { return font().pointSizeF(); }

void GridControl::Refresh() { d->repaint(); }

void GridControl::SetDataSource(DataControl* source) { d->model->setSource(source); }
DataControl* GridControl::DataSource() const { return d->model->source(); }

// ---------------------------------------------------------------------------------------------
// Events

void GridControl::mousePressEvent(QMouseEvent* e) {
    // Fixed counts are added to turn the view index into grid coordinates. A press outside any
    // cell still goes through pressCell, so focus is taken and the pending click is set.
    const QModelIndex ix = indexAt(e->position().toPoint());
    if (ix.isValid())
        d->pressCell(ix.row() + d->fixedRows(), ix.column() + d->fixedCols(), e->button(), e->modifiers());
    else
        d->pressCell(-1, -1, e->button(), e->modifiers());
    e->accept();
}

// A double click is handled as another press, so its release emits a second Click.
void GridControl::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void GridControl::mouseMoveEvent(QMouseEvent* e) {
    // Only a held left button drags the selection.
    if (!(e->buttons() & Qt::LeftButton)) return;
    const QModelIndex ix = indexAt(e->position().toPoint());
    if (ix.isValid()) d->dragTo(ix.row() + d->fixedRows(), ix.column() + d->fixedCols());
}

void GridControl::mouseReleaseEvent(QMouseEvent* e) {
    // The release point is mapped from the viewport to the grid so MouseUp reports twips from the
    // grid's own corner.
    d->release(e->button(), e->modifiers(), viewport()->mapTo(this, e->position().toPoint()));
    e->accept();
}

void GridControl::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    const bool shift = (e->modifiers() & Qt::ShiftModifier) != 0;
    const int fr = d->fixedRows(), fc = d->fixedCols();
    const int lastR = d->rows() - 1, lastC = d->cols() - 1;
    // A page is one row less than the rows that fit in the viewport, and at least 1: a 200 px
    // viewport with 20 px rows moves 9 rows.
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
        // With no non-fixed row or column there is no cell to move to, so a navigation key does
        // nothing.
        if (lastR < fr || lastC < fc) return;
        r = std::clamp(r, fr, lastR);
        c = std::clamp(c, fc, lastC);
        // Row and column modes pin the other coordinate to the first non-fixed one.
        if (d->selMode == SelByRow) c = fc;
        if (d->selMode == SelByColumn) r = fr;
        // Shift moves only the far corner: both coordinates in free mode, rowSel alone in row
        // mode, colSel alone in column mode. Without Shift the current cell moves and the
        // selection collapses onto it.
        if (shift && d->selMode != SelByRow && d->selMode != SelByColumn) {
            d->rowSel = r, d->colSel = c;
        } else if (shift && d->selMode == SelByRow) {
            d->rowSel = r;
        } else if (shift && d->selMode == SelByColumn) {
            d->colSel = c;
        } else {
            d->moveTo(r, c);
        }
        // Scrolls to the moving corner right away, including while Shift extends the selection,
        // where moveTo is not called.
        d->ensureVisible(r, c);
        d->repaint();
        e->accept();
        return;
    }
    const QString text = e->text();
    // Any other key that produces text emits KeyPress with the code of its first UTF-16 unit; Tab
    // and Backtab are left unhandled.
    if (!text.isEmpty() && key != Qt::Key_Tab && key != Qt::Key_Backtab) {
        int code = text.at(0).unicode();
        emit KeyPress(code);
        e->accept();
        return;
    }
    e->ignore();
}

void GridControl::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    emit GotFocus();
}

void GridControl::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The current cell is ours: the view's own idea of it is only kept in step, never followed.
    if (!d->syncing && current.isValid()) d->syncView();
}

void GridControl::changeEvent(QEvent* e) {
    QTableView::changeEvent(e);
    // The row height follows the font unless one was given, so a font change recomputes it and the
    // header sizes.
    if (e->type() == QEvent::FontChange && d->vh) d->applyRowHeight();
}

void GridControl::updateGeometries() {
    QTableView::updateGeometries();
    // The check covers calls made while the grid is still being built. The corner is set over the
    // point where the two headers meet and raised above them.
    if (!d || !d->corner) return;
    QWidget* corner = d->corner;
    if (d->fixedRows() > 0 && d->fixedCols() > 0) {
        corner->setGeometry(d->vh->x(), d->hh->y(), d->vh->width(), d->hh->height());
        corner->raise();
    }
}
