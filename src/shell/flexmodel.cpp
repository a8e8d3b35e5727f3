/*
 * Implements a compact per-cell value layer and a Qt table model of a grid whose cells show
 * written texts over values read from a bound recordset. FlexLayer keeps row runs per starting
 * column plus single cells; a single cell wins over runs, and among runs the newest sequence
 * number wins. FlexModel maps grid coordinates to model indexes by subtracting the fixed row and
 * column, which appear as headers, and gathers changes into one dirty rectangle announced in one
 * queued flush. Binding reads field names and the record count at each refill and pulls record
 * texts through a page cache keyed by generation. Sorting moves written texts, the row-to-record
 * map and both layers together.
 */
#include "flexmodel.h"

#include "datacontrol.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <climits>
#include <numeric>

// ---------------------------------------------------------------------------------------------
// FlexLayer

const FlexLayer::Run* FlexLayer::find(const RunMap& m, int row) {
    // upper_bound gives the first run starting after row; only the one before it can cover row,
    // since runs of one map never overlap. Example: runs 0..4 and 10..20, row 12: the run before
    // end is 10..20, which covers 12.
    auto it = m.upper_bound(row);
    if (it == m.begin()) return nullptr;
    --it;
    return it->second.last >= row ? &it->second : nullptr;
}

std::optional<quint32> FlexLayer::get(int row, int col) const {
    // A single cell wins over any run without comparing sequence numbers, so setRows must erase
    // the cells it covers for its later value to show.
    if (!cells_.empty()) {
        auto c = cells_.find(key(row, col));
        if (c != cells_.end()) return c->second;
    }
    const Run* best = nullptr;
    // runs_ is ordered by starting column, so the loop stops at the first map starting right of
    // col; every map before it reaches col.
    for (const auto& [colFirst, m] : runs_) {
        if (colFirst > col) break;
        const Run* r = find(m, row);
        if (r && (!best || r->seq > best->seq)) best = r;
    }
    if (best) return best->value;
    return std::nullopt;
}

void FlexLayer::eraseRows(RunMap& m, int r1, int r2) {
    if (r1 > r2) return;
    // A run that starts before r1 and reaches into the range keeps its head (and its tail).
    auto it = m.upper_bound(r1);
    if (it != m.begin()) {
        auto prev = std::prev(it);
        // Example: run 2..9, erasing 4..6: the run becomes 2..3 and a new run 7..9 with the same
        // value and sequence is added.
        if (prev->second.last >= r1) {
            const Run old = prev->second;
            prev->second.last = r1 - 1;
            if (old.last > r2) m[r2 + 1] = Run{old.last, old.value, old.seq};
        }
    }
    // Runs starting inside the range are erased; only the last can reach past r2, and its tail is
    // kept from r2 + 1 before the loop ends.
    it = m.lower_bound(r1);
    while (it != m.end() && it->first <= r2) {
        const Run old = it->second;
        it = m.erase(it);
        if (old.last > r2) {
            m[r2 + 1] = Run{old.last, old.value, old.seq};
            break;
        }
    }
}

void FlexLayer::eraseCells(int r1, int r2, int colFirst) {
    if (cells_.empty() || r1 > r2) return;
    // Keys hold the row in the high 32 bits, so for rows and columns that are not negative the map
    // is ordered by row, then column, and the walk can start at (r1, 0) and stop past r2.
    auto it = cells_.lower_bound(key(r1, 0));
    while (it != cells_.end() && int(it->first >> 32) <= r2) {
        // Cells left of colFirst stay, because a row run only covers columns from colFirst on.
        if (int(quint32(it->first & 0xffffffffu)) >= colFirst)
            it = cells_.erase(it);
        else
            ++it;
    }
}

void FlexLayer::setRows(int r1, int r2, int colFirst, quint32 value) {
    // Row bounds are accepted in either order; a negative column counts as column 0.
    if (r1 > r2) std::swap(r1, r2);
    colFirst = std::max(colFirst, 0);
    // Runs starting at this column or later are wholly covered in these rows; runs reaching
    // further left keep their rows and lose only by their older sequence number.
    for (auto& [cf, m] : runs_)
        if (cf >= colFirst) eraseRows(m, r1, r2);
    eraseCells(r1, r2, colFirst);
    // The new run takes the next sequence number, so it outranks older runs in maps starting
    // further left for the same cells.
    runs_[colFirst][r1] = Run{r2, value, ++seq_};
}

// No sequence number here: a written cell outranks every run, earlier or later, until a later
// setRows over it erases it.
void FlexLayer::setCell(int row, int col, quint32 value) { cells_[key(row, col)] = value; }

void FlexLayer::truncateRows(int rows) {
    rows = std::max(rows, 0);
    // INT_MAX as the upper bound drops every run tail from rows on; a run crossing rows keeps only
    // its head.
    for (auto& [cf, m] : runs_) eraseRows(m, rows, INT_MAX);
    eraseCells(rows, INT_MAX, 0);
}

void FlexLayer::truncateCols(int cols) {
    // Runs reach to the last column whatever the width, so only single cells are dropped when
    // columns are cut.
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (int(quint32(it->first & 0xffffffffu)) >= cols)
            it = cells_.erase(it);
        else
            ++it;
    }
}

void FlexLayer::permute(int first, const std::vector<int>& from) {
    // from must be a permutation of 0..n-1: its entries index rowValue and build the inverse table
    // below.
    if (empty() || from.empty()) return;
    const int n = int(from.size());
    const int last = first + n - 1;
    for (auto& [cf, m] : runs_) {
        if (m.empty()) continue;
        std::vector<std::optional<Run>> rowValue(n);  // copies: the map is rebuilt below
        for (int i = 0; i < n; ++i)
            if (const Run* r = find(m, first + i)) rowValue[i] = *r;
        eraseRows(m, first, last);
        // Rebuild in the new order, joining neighbours that came from the same assignment.
        int runStart = -1;
        Run cur{0, 0, 0};
        // The extra pass with i == n closes the last open run. Example: from = {2,0,1}, rows first
        // and first+1 from one run A, row first+2 empty: the new order is empty, A, A, giving one
        // run first+1..first+2.
        for (int i = 0; i <= n; ++i) {
            const std::optional<Run>& v = i < n ? rowValue[from[i]] : std::optional<Run>();
            if (runStart >= 0 && (!v || v->value != cur.value || v->seq != cur.seq)) {
                m[first + runStart] = Run{first + i - 1, cur.value, cur.seq};
                runStart = -1;
            }
            if (v && runStart < 0) {
                runStart = i;
                cur = *v;
            }
        }
    }
    struct Cell {
        int row, col;
        quint32 value;
    };
    std::vector<Cell> moved;
    // All cells of the permuted rows are copied out before any is erased, so a cell not yet moved
    // is never overwritten.
    for (auto it = cells_.lower_bound(key(first, 0)); it != cells_.end() && int(it->first >> 32) <= last;
         ++it)
        moved.push_back({int(it->first >> 32), int(quint32(it->first & 0xffffffffu)), it->second});
    if (!moved.empty()) {
        eraseCells(first, last, 0);
        std::vector<int> to(n);
        // to inverts from: the cell that was in row first + j goes to row first + to[j].
        for (int i = 0; i < n; ++i) to[from[i]] = i;
        for (const Cell& c : moved) cells_[key(first + to[c.row - first], c.col)] = c.value;
    }
}

// seq_ is not reset, so sequence numbers keep rising across clears.
void FlexLayer::clear() {
    runs_.clear();
    cells_.clear();
}

// ---------------------------------------------------------------------------------------------
// FlexModel

namespace {
// A written empty text must differ from "not written" (a null QString).
const QString& writtenEmpty() {
    static const QString s = QStringLiteral("");
    return s;
}

// A text reads as a number when, without surrounding blanks, it is a plain decimal number
// (sign, digits, point, exponent), as "12", "-3.5", "1e3".
bool ReadsAsNumber(const QString& text, double* value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    for (QChar ch : t) {
        const char16_t u = ch.unicode();
        if (!((u >= '0' && u <= '9') || u == '.' || u == '+' || u == '-' || u == 'e' || u == 'E'))
            return false;
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    // value is written only on success, so the caller's default stays for a text that is not a
    // number.
    if (ok && value) *value = v;
    return ok;
}
}  // namespace

FlexModel::FlexModel(QObject* parent) : QAbstractTableModel(parent) {}
FlexModel::~FlexModel() = default;

int FlexModel::rowCount(const QModelIndex& parent) const {
    // Model rows exclude the fixed row, which the view shows as its horizontal header; with rows_
    // 11 and one fixed row the view sees 10.
    return parent.isValid() ? 0 : std::max(0, rows_ - fixedRows_);
}

int FlexModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, cols_ - fixedCols_);
}

QVariant FlexModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return QVariant();
    // The model index is shifted back into grid coordinates before reading.
    return text(index.row() + fixedRows_, index.column() + fixedCols_);
}

QVariant FlexModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) return QVariant();
    if (orientation == Qt::Horizontal) {
        // The horizontal header is grid row 0 and exists only when there is a fixed row.
        if (fixedRows_ == 0 || section >= columnCount()) return QVariant();
        return text(0, section + fixedCols_);
    }
    if (fixedCols_ == 0 || section >= rowCount()) return QVariant();
    return text(section + fixedRows_, 0);
}

Qt::ItemFlags FlexModel::flags(const QModelIndex& index) const {
    // Only ItemIsEnabled: the view can neither select nor edit items itself.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void FlexModel::setRows(int n) {
    n = std::max(0, n);
    if (n == rows_) return;
    // Insertion or removal is announced only for the part beyond the fixed rows; each begin call
    // precedes the change of rows_ and the matching end call follows it.
    const int oldM = rowCount(), newM = std::max(0, n - fixedRows_);
    if (newM > oldM) beginInsertRows(QModelIndex(), oldM, newM - 1);
    if (newM < oldM) beginRemoveRows(QModelIndex(), newM, oldM - 1);
    if (n < rows_) {
        for (auto& col : cells_)
            if (int(col.size()) > n) col.resize(n);
        back_.truncateRows(n);
        align_.truncateRows(n);
    }
    // An unbound grid keeps an empty rowRecord_; a bound one gives new rows -1, which boundText
    // shows as nothing.
    if (!rowRecord_.empty()) rowRecord_.resize(n, -1);  // appended rows are empty, also in a bound grid
    rows_ = n;
    if (newM > oldM) endInsertRows();
    if (newM < oldM) endRemoveRows();
    touchAll();
}

void FlexModel::setCols(int n) {
    n = std::max(0, n);
    if (n == cols_) return;
    const int oldM = columnCount(), newM = std::max(0, n - fixedCols_);
    if (newM > oldM) beginInsertColumns(QModelIndex(), oldM, newM - 1);
    if (newM < oldM) beginRemoveColumns(QModelIndex(), newM, oldM - 1);
    if (n < cols_) {
        if (int(cells_.size()) > n) cells_.resize(n);
        back_.truncateCols(n);
        align_.truncateCols(n);
        // The bound field count shrinks when the cut falls inside the bound columns, e.g. offset
        // 1, 5 fields, n 4 gives 3; it never grows here.
        boundCols_ = std::clamp(n - colOffset_, 0, boundCols_);
    }
    cols_ = n;
    if (newM > oldM) endInsertColumns();
    if (newM < oldM) endRemoveColumns();
    touchAll();
}

void FlexModel::setFixedRows(int n) {
    // At most one fixed row is kept. A change shifts every model index by one, hence a model
    // reset.
    n = std::clamp(n, 0, 1);
    if (n == fixedRows_) return;
    beginResetModel();
    fixedRows_ = n;
    endResetModel();
}

void FlexModel::setFixedCols(int n) {
    n = std::clamp(n, 0, 1);
    if (n == fixedCols_) return;
    beginResetModel();
    fixedCols_ = n;
    endResetModel();
}

QString FlexModel::text(int row, int col) const {
    // Outside the grid the result is a null QString, the same as an unwritten cell.
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return QString();
    if (col < int(cells_.size())) {
        const auto& c = cells_[col];
        // A non-null written text wins; a null entry means not written and falls through to the
        // bound value.
        if (row < int(c.size()) && !c[row].isNull()) return c[row];
    }
    return boundText(row, col);
}

void FlexModel::setText(int row, int col, const QString& text) {
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return;
    // The column vector is sized to all columns at once, each column's rows only up to the written
    // row.
    if (int(cells_.size()) <= col) cells_.resize(cols_);
    auto& c = cells_[col];
    if (int(c.size()) <= row) c.resize(row + 1);
    // A null text is stored as the written empty text, so writing it still hides the bound value.
    c[row] = text.isNull() ? writtenEmpty() : text;
    touch(row, col, row, col);
}

void FlexModel::touch(int r1, int c1, int r2, int c2) {
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    // dirtyR2_ < dirtyR1_ marks an empty region (flush leaves 0..-1), so the first touch takes its
    // rectangle as is and later ones widen it.
    if (dirtyR2_ < dirtyR1_) {
        dirtyR1_ = r1, dirtyR2_ = r2, dirtyC1_ = c1, dirtyC2_ = c2;
    } else {
        dirtyR1_ = std::min(dirtyR1_, r1), dirtyR2_ = std::max(dirtyR2_, r2);
        dirtyC1_ = std::min(dirtyC1_, c1), dirtyC2_ = std::max(dirtyC2_, c2);
    }
    if (!flushQueued_) {
        flushQueued_ = true;
        // Queued, so any number of touches before the event loop runs again lead to one flush.
        QMetaObject::invokeMethod(this, &FlexModel::flush, Qt::QueuedConnection);
    }
}

void FlexModel::touchAll() { touch(0, 0, std::max(rows_ - 1, 0), std::max(cols_ - 1, 0)); }

void FlexModel::flush() {
    flushQueued_ = false;
    // Clamped to the current size, which may have shrunk since the touches.
    const int r1 = std::max(dirtyR1_, 0), r2 = std::min(dirtyR2_, rows_ - 1);
    const int c1 = std::max(dirtyC1_, 0), c2 = std::min(dirtyC2_, cols_ - 1);
    // The region is emptied before emitting, so touches made by slots reacting to the signals
    // start a new region and a new flush.
    dirtyR1_ = 0, dirtyR2_ = -1;
    if (r1 > r2 || c1 > c2) return;
    // Body part.
    const int br1 = std::max(r1, fixedRows_), bc1 = std::max(c1, fixedCols_);
    if (br1 <= r2 && bc1 <= c2)
        emit dataChanged(index(br1 - fixedRows_, bc1 - fixedCols_), index(r2 - fixedRows_, c2 - fixedCols_));
    // Fixed row -> horizontal header; fixed column -> vertical header.
    if (fixedRows_ > 0 && r1 < fixedRows_ && bc1 <= c2)
        emit headerDataChanged(Qt::Horizontal, bc1 - fixedCols_, c2 - fixedCols_);
    if (fixedCols_ > 0 && c1 < fixedCols_ && br1 <= r2)
        emit headerDataChanged(Qt::Vertical, br1 - fixedRows_, r2 - fixedRows_);
    // The top-left fixed cell belongs to neither header, so it has its own signal.
    if (r1 < fixedRows_ && c1 < fixedCols_) emit cornerChanged();
}

// ---------------------------------------------------------------------------------------------
// Binding

void FlexModel::setSource(DataControl* source) {
    if (source_ == source) return;
    // Every connection from the old source to this model is dropped, so refill never answers two
    // sources.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataControl::refreshed, this, &FlexModel::refill);
        // A source that is already open fills the grid now; otherwise its first refreshed signal
        // does.
        if (source_->recordset()) refill();
    } else if (!rowRecord_.empty()) {
        // Unbinding keeps what the program wrote and drops the bound values.
        beginResetModel();
        rowRecord_.clear();
        boundRs_ = nullptr;
        recordCount_ = 0;
        boundCols_ = 0;
        fieldNames_.clear();
        ++generation_;
        pages_.clear();
        endResetModel();
    }
}

void FlexModel::clearCells() {
    cells_.clear();
    back_.clear();
    align_.clear();
    pages_.clear();
}

void FlexModel::refill() {
    // aboutToRefill comes before the reset, while the old contents can still be read.
    emit aboutToRefill();
    beginResetModel();
    // Every refill also drops what the program wrote, colours and alignments included.
    clearCells();
    ++generation_;
    Recordset* rs = source_ ? source_->recordset() : nullptr;
    QStringList names;
    int count = 0;
    if (rs) {
        try {
            // Names and count go into locals first, so a failure on either leaves the model as a
            // closed source rather than half bound.
            for (const FieldDef& f : rs->FieldDefs()) names << f.name;
            count = rs->RecordCount();
        } catch (const EngineError&) {
            rs = nullptr;
        }
    }
    boundRs_ = rs;
    if (rs) {
        fieldNames_ = names;
        recordCount_ = count;
        colOffset_ = fixedCols_;
        boundCols_ = int(names.size());
        // One grid row per record plus row 0 of field names; bound fields start after the fixed
        // column. Example: 3 fields, 100 records, one fixed column give 101 rows and 4 columns.
        rows_ = 1 + count;
        cols_ = std::max(1, colOffset_ + boundCols_);
        rowRecord_.resize(rows_);
        // -2 marks the names row; record k sits in grid row k + 1.
        rowRecord_[0] = -2;
        std::iota(rowRecord_.begin() + 1, rowRecord_.end(), 0);
    } else {
        // A closed source: nothing bound, only an empty header row.
        fieldNames_.clear();
        recordCount_ = 0;
        boundCols_ = 0;
        rowRecord_.clear();
        // At least one row; cols_ keeps its value.
        rows_ = std::max(fixedRows_, 1);
    }
    endResetModel();

    // Small sources are read whole now and kept, so that the grid shows a stable picture of the
    // records even if the source is written to afterwards; large ones start with their first page.
    if (rs && count > 0) {
        if (count <= SnapshotRows) {
            for (int first = 0; first < count; first += PageRows) recordTexts(first);
            // Pinned pages are passed over by eviction in recordTexts.
            for (Page& p : pages_) p.pinned = true;
        } else {
            recordTexts(0);
        }
    }
    emit refilled();
}

Recordset* FlexModel::liveRecordset() const {
    // Pages are read only from the recordset this model was filled from and only while the control
    // still holds it; afterwards only cached pages can answer.
    if (!boundRs_ || !source_ || source_->recordset() != boundRs_) return nullptr;
    return boundRs_;
}

const QStringList* FlexModel::recordTexts(int rec) const {
    if (rec < 0 || rec >= recordCount_) return nullptr;
    // For a page size of 100, record 250 would be row 50 of page 2.
    const int page = rec / PageRows;
    const int offset = rec - page * PageRows;
    for (Page& p : pages_) {
        if (p.index == page && p.generation == generation_) {
            p.lastUse = ++useClock_;
            // A page shorter than asked for, after a failed or short read, gives null for its
            // missing rows.
            return offset < int(p.rows.size()) ? &p.rows[offset] : nullptr;
        }
    }
    Recordset* rs = liveRecordset();
    if (!rs) return nullptr;
    Page fresh;
    fresh.generation = generation_;
    fresh.index = page;
    fresh.lastUse = ++useClock_;
    try {
        const int first = page * PageRows;
        // The last page is read short: only the records left after first.
        fresh.rows = rs->ReadRowTexts(first, std::min(PageRows, recordCount_ - first));
    } catch (const EngineError&) {
        // The page stays empty (cells show nothing) rather than being read again on every paint.
    }
    // Drop pages of an earlier generation, then the least recently used one when full.
    pages_.erase(std::remove_if(pages_.begin(), pages_.end(),
                                [this](const Page& p) { return p.generation != generation_; }),
                 pages_.end());
    int unpinned = 0;
    for (const Page& p : pages_) unpinned += p.pinned ? 0 : 1;
    if (unpinned >= MaxPages) {
        auto victim = pages_.end();
        for (auto it = pages_.begin(); it != pages_.end(); ++it)
            if (!it->pinned && (victim == pages_.end() || it->lastUse < victim->lastUse)) victim = it;
        if (victim != pages_.end()) pages_.erase(victim);
    }
    // The returned pointer refers into pages_ as it now stands; a later push_back or erase can
    // move pages and leave it dangling.
    pages_.push_back(std::move(fresh));
    const Page& p = pages_.back();
    return offset < int(p.rows.size()) ? &p.rows[offset] : nullptr;
}

QString FlexModel::boundText(int row, int col) const {
    // Rows appended past the bound ones, and every row of an unbound grid, have no bound value.
    if (row >= int(rowRecord_.size())) return QString();
    const int f = col - colOffset_;
    if (f < 0 || f >= boundCols_) return QString();
    const int rec = rowRecord_[row];
    // fieldNames_.value gives a null QString for a field it lacks.
    if (rec == -2) return fieldNames_.value(f);
    if (rec < 0) return QString();
    const QStringList* t = recordTexts(rec);
    // t->value(f) gives a null QString when the record has fewer texts than fields.
    return t ? t->value(f) : QString();
}

std::vector<std::vector<QString>> FlexModel::readFieldColumns(const std::vector<int>& fields) const {
    std::vector<std::vector<QString>> out(fields.size());
    Recordset* rs = liveRecordset();
    for (size_t i = 0; i < fields.size(); ++i) {
        if (rs) {
            try {
                out[i] = rs->ReadFieldTexts(fields[i]);  // one pass over the table, this field only
            } catch (const EngineError&) {
                out[i].clear();
            }
        }
        // A column is used only with exactly one text per record; any other length, or no live
        // source, falls back to the cache.
        if (int(out[i].size()) == recordCount_) continue;
        // The source is gone or failed: what the page cache still holds (a snapshot).
        out[i].assign(recordCount_, QString());
        // recordTexts can only answer from cached pages once the source is gone; the other records
        // stay null.
        for (int k = 0; k < recordCount_; ++k)
            if (const QStringList* t = recordTexts(k)) out[i][k] = t->value(fields[i]);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Sorting

void FlexModel::sortRows(int c1, int c2, bool descending) {
    // Only rows below the fixed row move; with no fixed row the names row in grid row 0 is sorted
    // with the records.
    const int first = fixedRows_;
    const int n = rows_ - first;
    if (n < 2 || cols_ <= 0) return;
    if (c1 > c2) std::swap(c1, c2);
    // Column bounds are taken in either order and clamped into the grid.
    c1 = std::clamp(c1, 0, cols_ - 1);
    c2 = std::clamp(c2, 0, cols_ - 1);

    // The key texts of every row, read once: written texts, else the bound values (all records of
    // a bound field in one pass rather than one page at a time).
    const int nk = c2 - c1 + 1;
    std::vector<int> boundFields;
    std::vector<int> fieldSlot(nk, -1);
    // fieldSlot gives a key column's place in boundFields, or -1 for columns outside the bound
    // fields and for an unbound grid.
    if (!rowRecord_.empty()) {
        for (int c = c1; c <= c2; ++c) {
            const int f = c - colOffset_;
            if (f >= 0 && f < boundCols_) {
                fieldSlot[c - c1] = int(boundFields.size());
                boundFields.push_back(f);
            }
        }
    }
    const auto fieldTexts =
        boundFields.empty() ? std::vector<std::vector<QString>>() : readFieldColumns(boundFields);

    struct Key {
        QString text;
        double number = 0;
        bool isNumber = false;
        std::optional<QCollatorSortKey> sortKey;
    };
    // Texts compare by Chinese collation.
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::vector<std::vector<Key>> keys(nk, std::vector<Key>(n));
    for (int k = 0; k < nk; ++k) {
        const int c = c1 + k;
        const std::vector<QString>* written = c < int(cells_.size()) ? &cells_[c] : nullptr;
        for (int i = 0; i < n; ++i) {
            const int r = first + i;
            Key& key = keys[k][i];
            // A written text wins even when empty, as in text().
            if (written && r < int(written->size()) && !(*written)[r].isNull()) {
                key.text = (*written)[r];
            } else if (fieldSlot[k] >= 0 && r < int(rowRecord_.size())) {
                const int rec = rowRecord_[r];
                if (rec >= 0 && rec < recordCount_)
                    key.text = fieldTexts[fieldSlot[k]][rec];
                else if (rec == -2)
                    key.text = fieldNames_.value(c - colOffset_);
            }
            // Numbers get no collation key up front; compareCell makes one when a number meets a
            // text.
            key.isNumber = ReadsAsNumber(key.text, &key.number);
            if (!key.isNumber) key.sortKey = collator.sortKey(key.text);
        }
    }
    auto compareCell = [&collator](Key& a, Key& b) -> int {
        // Two numbers compare by value, so "9" sorts before "10"; a number meeting a text compares
        // as text.
        if (a.isNumber && b.isNumber) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        if (!a.sortKey) a.sortKey = collator.sortKey(a.text);
        if (!b.sortKey) b.sortKey = collator.sortKey(b.text);
        return a.sortKey->compare(*b.sortKey);
    };
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    // A stable merge sort: rows with equal keys keep their order, and the mixed number/text
    // comparison (not a strict weak order in general) cannot make it run out of bounds.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int k = 0; k < nk; ++k) {
            const int c = compareCell(keys[k][a], keys[k][b]);
            // The first key column that differs decides; descending only inverts that result, so
            // equal rows keep their order either way.
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
    });

    // This must precede every row move, and layoutChanged must follow the move of the persistent
    // indexes.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    for (auto& col : cells_) {
        // A column not reaching past the fixed row holds nothing to move; the others are padded to
        // all rows so that order can index every row.
        if (int(col.size()) <= first) continue;
        col.resize(rows_);
        std::vector<QString> moved(n);
        // order[i] is the old position of the row that lands at position i, the same shape permute
        // takes as from.
        for (int i = 0; i < n; ++i) moved[i] = std::move(col[first + order[i]]);
        std::move(moved.begin(), moved.end(), col.begin() + first);
    }
    // The row-to-record map of a bound grid moves with its rows.
    if (int(rowRecord_.size()) == rows_) {
        std::vector<int> moved(n);
        for (int i = 0; i < n; ++i) moved[i] = rowRecord_[first + order[i]];
        std::copy(moved.begin(), moved.end(), rowRecord_.begin() + first);
    }
    back_.permute(first, order);
    align_.permute(first, order);
    // Persistent indexes follow their rows.
    std::vector<int> to(n);
    // to inverts order; persistent indexes count model rows from below the fixed row, matching the
    // offset first. Example: order {2,0,1} moves an index on model row 0 to row 1.
    for (int i = 0; i < n; ++i) to[order[i]] = i;
    const QModelIndexList from = persistentIndexList();
    QModelIndexList dest;
    for (const QModelIndex& ix : from) dest << index(to[ix.row()], ix.column());
    changePersistentIndexList(from, dest);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // touchAll then queues a repaint of every cell.
    touchAll();
}
