/*
 * Keeps a grid of texts in which cells the program wrote override values read from a bound record
 * source, and exposes the non-fixed area as a Qt table model with the fixed row and column served
 * as header data. Grid coordinates include the fixed row and column, so data() and headerData()
 * shift model indexes by fixedRows_/fixedCols_ before calling text(). refill() maps each grid row
 * to a record index in rowRecord_ and preloads record pages, and boundText() resolves unwritten
 * cells through that map and the page cache. Edits and resizes call touch(), which widens one
 * dirty rectangle and queues a single flush() that splits it into body, header and corner signals.
 * sortRows() permutes written cells and rowRecord_ together, so bound rows move with their written
 * texts.
 */
#include "gridmodel.h"

#include "datacontrol.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QMetaObject>

#include <algorithm>
#include <numeric>

namespace {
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
    // The number is stored only on success, so on a failed read the caller's value keeps its
    // default (Key.number stays 0).
    if (ok && value) *value = v;
    return ok;
}
}  // namespace

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}
GridModel::~GridModel() = default;

int GridModel::rowCount(const QModelIndex& parent) const {
    // rows_ counts the fixed row too: rows_ 5 with fixedRows_ 1 gives 4 model rows; the max covers
    // rows_ 0 with one fixed row. A valid parent gives 0 because a table has no children.
    return parent.isValid() ? 0 : std::max(0, rows_ - fixedRows_);
}

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : std::max(0, cols_ - fixedCols_);
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole) return QVariant();
    // Model index (0,0) is grid cell (fixedRows_, fixedCols_).
    return text(index.row() + fixedRows_, index.column() + fixedCols_);
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || section < 0) return QVariant();
    if (orientation == Qt::Horizontal) {
        // Horizontal section s is the fixed row's cell in grid column s + fixedCols_; with no
        // fixed row there is no header text.
        if (fixedRows_ == 0 || section >= columnCount()) return QVariant();
        return text(0, section + fixedCols_);
    }
    // Vertical section s is the fixed column's cell in grid row s + fixedRows_.
    if (fixedCols_ == 0 || section >= rowCount()) return QVariant();
    return text(section + fixedRows_, 0);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    // Cells are enabled but not selectable or editable through the model; texts change only
    // through setText().
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void GridModel::setRows(int n) {
    n = std::max(0, n);
    if (n == rows_) return;
    // oldM/newM are model row counts. With fixedRows_ 1, shrinking rows_ from 5 to 3 gives oldM 4,
    // newM 2, so model rows 2..3 are removed between the begin and end calls.
    const int oldM = rowCount(), newM = std::max(0, n - fixedRows_);
    if (newM > oldM) beginInsertRows(QModelIndex(), oldM, newM - 1);
    if (newM < oldM) beginRemoveRows(QModelIndex(), newM, oldM - 1);
    if (n < rows_) {
        // Written cells past the new size are dropped, so they do not come back if the grid grows
        // again.
        written_.truncateRows(n);
    }
    if (!rowRecord_.empty()) rowRecord_.resize(n, -1);  // appended rows are empty, also in a bound grid
    rows_ = n;
    if (newM > oldM) endInsertRows();
    if (newM < oldM) endRemoveRows();
    // Every size change repaints the whole grid, headers included.
    touchAll();
}

void GridModel::setCols(int n) {
    n = std::max(0, n);
    if (n == cols_) return;
    const int oldM = columnCount(), newM = std::max(0, n - fixedCols_);
    if (newM > oldM) beginInsertColumns(QModelIndex(), oldM, newM - 1);
    if (newM < oldM) beginRemoveColumns(QModelIndex(), newM, oldM - 1);
    if (n < cols_) {
        written_.truncateCols(n);
        // With colOffset_ 1 and 4 bound fields, shrinking to 3 columns leaves 2 mapped fields; the
        // clamp never raises boundCols_, so growing the grid again does not bring cut fields back.
        boundCols_ = std::clamp(n - colOffset_, 0, boundCols_);
    }
    cols_ = n;
    if (newM > oldM) endInsertColumns();
    if (newM < oldM) endRemoveColumns();
    touchAll();
}

void GridModel::setFixedRows(int n) {
    // At most one fixed row is kept; every model index shifts, hence a reset instead of insert or
    // remove signals.
    n = std::clamp(n, 0, 1);
    if (n == fixedRows_) return;
    beginResetModel();
    fixedRows_ = n;
    endResetModel();
}

void GridModel::setFixedCols(int n) {
    n = std::clamp(n, 0, 1);
    if (n == fixedCols_) return;
    beginResetModel();
    fixedCols_ = n;
    endResetModel();
}

QString GridModel::text(int row, int col) const {
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return QString();
    const QString written = written_.text(row, col);
    // Only a null text falls through to the bound value; any non-null written text, empty
    // included, is shown as written.
    return written.isNull() ? boundText(row, col) : written;
}

void GridModel::setText(int row, int col, const QString& text) {
    // Writes outside the grid are ignored.
    if (row < 0 || col < 0 || row >= rows_ || col >= cols_) return;
    written_.setText(row, col, text);
    touch(row, col, row, col);
}

void GridModel::touch(int r1, int c1, int r2, int c2) {
    // The corners may come in either order.
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    // dirtyR2_ < dirtyR1_ marks no pending rectangle (flush resets to 0,-1), so the first touch
    // replaces it instead of merging with row 0.
    if (dirtyR2_ < dirtyR1_) {
        dirtyR1_ = r1, dirtyR2_ = r2, dirtyC1_ = c1, dirtyC2_ = c2;
    } else {
        dirtyR1_ = std::min(dirtyR1_, r1), dirtyR2_ = std::max(dirtyR2_, r2);
        dirtyC1_ = std::min(dirtyC1_, c1), dirtyC2_ = std::max(dirtyC2_, c2);
    }
    // One queued flush serves every touch before the event loop runs: touch(2,1,2,1) then
    // touch(5,3,5,3) becomes one change for rows 2..5, columns 1..3.
    if (!flushQueued_) {
        flushQueued_ = true;
        QMetaObject::invokeMethod(this, &GridModel::flush, Qt::QueuedConnection);
    }
}

void GridModel::touchAll() { touch(0, 0, std::max(rows_ - 1, 0), std::max(cols_ - 1, 0)); }

void GridModel::flush() {
    flushQueued_ = false;
    // The grid may have shrunk since the touch, so the rectangle is clipped to the current size.
    const int r1 = std::max(dirtyR1_, 0), r2 = std::min(dirtyR2_, rows_ - 1);
    const int c1 = std::max(dirtyC1_, 0), c2 = std::min(dirtyC2_, cols_ - 1);
    // Pending state is cleared before the early return, so an empty clip still ends the batch.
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
    if (r1 < fixedRows_ && c1 < fixedCols_) emit cornerChanged();
}

// ---------------------------------------------------------------------------------------------
// Binding

void GridModel::setSource(DataControl* source) {
    if (source_ == source) return;
    // Drops every connection from the old source to this model.
    if (source_) disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &DataControl::refreshed, this, &GridModel::refill);
        // Without a recordset the grid keeps its current content until the first refreshed().
        if (source_->recordset()) refill();
    } else if (!rowRecord_.empty()) {
        // Unbinding keeps what the program wrote and drops the bound values.
        beginResetModel();
        rowRecord_.clear();
        boundRs_ = nullptr;
        recordCount_ = 0;
        boundCols_ = 0;
        fieldNames_.clear();
        // generation_ changes whenever bound content is discarded, so callers comparing
        // generation() can tell.
        ++generation_;
        pages_.clear();
        endResetModel();
    }
}

void GridModel::clearCells() {
    written_.clear();
    pages_.clear();
}

void GridModel::refill() {
    emit aboutToRefill();
    beginResetModel();
    // A refill also discards every text the program wrote.
    clearCells();
    ++generation_;
    Recordset* rs = source_ ? source_->recordset() : nullptr;
    QStringList names;
    int count = 0;
    if (rs) {
        // An EngineError while reading field definitions or the count treats the source as closed.
        try {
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
        // Field 0 goes to the first non-fixed column as of this refill; a later setFixedCols does
        // not move it.
        colOffset_ = fixedCols_;
        boundCols_ = int(names.size());
        // Row 0 holds the field names: 10 records, 3 fields and fixedCols_ 1 give rows_ 11, cols_
        // 4 and rowRecord_ -2,0,1,...,9.
        rows_ = 1 + count;
        cols_ = std::max(1, colOffset_ + boundCols_);
        rowRecord_.resize(rows_);
        rowRecord_[0] = -2;
        std::iota(rowRecord_.begin() + 1, rowRecord_.end(), 0);
    } else {
        // A closed source: nothing bound, only an empty header row.
        fieldNames_.clear();
        recordCount_ = 0;
        boundCols_ = 0;
        rowRecord_.clear();
        // Only the row count is reset here; cols_ keeps its previous value.
        rows_ = std::max(fixedRows_, 1);
    }
    endResetModel();

    // Small sources are read whole now and kept, so that the grid shows a stable picture of the
    // records even if the source is written to afterwards; large ones start with their first page.
    if (rs && count > 0) {
        // For up to SnapshotRows records, the first record of each page is asked for so every page
        // loads, then all are pinned; 5000 records load only the page holding record 0.
        if (count <= SnapshotRows) {
            for (int first = 0; first < count; first += PageRows) recordTexts(first);
            pages_.pinAll();
        } else {
            recordTexts(0);
        }
    }
    emit refilled();
}

Recordset* GridModel::liveRecordset() const {
    // The recordset counts as live only while the source still returns the same pointer; once the
    // source is gone or switched, reads come only from cached pages.
    if (!boundRs_ || !source_ || source_->recordset() != boundRs_) return nullptr;
    return boundRs_;
}

const QStringList* GridModel::recordTexts(int rec) const {
    // The loader returns no value when the source is not live and an engaged list otherwise.
    return pages_.record(rec, recordCount_, [this](int first, int count) {
        std::optional<std::vector<QStringList>> rows;
        Recordset* rs = liveRecordset();
        if (!rs) return rows;
        rows.emplace();
        try {
            *rows = rs->ReadRowTexts(first, count);
        } catch (const EngineError&) {
            rows->clear();  // the page stays empty
        }
        return rows;
    });
}

QString GridModel::boundText(int row, int col) const {
    // An unbound grid has an empty rowRecord_, so every row gets a null text here.
    if (row >= int(rowRecord_.size())) return QString();
    const int f = col - colOffset_;
    if (f < 0 || f >= boundCols_) return QString();
    const int rec = rowRecord_[row];
    if (rec == -2) return fieldNames_.value(f);
    if (rec < 0) return QString();
    const QStringList* t = recordTexts(rec);
    // value(f) yields an empty text when the record has fewer texts than fields.
    return t ? t->value(f) : QString();
}

std::vector<std::vector<QString>> GridModel::readFieldColumns(const std::vector<int>& fields) const {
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
        // Only a column with exactly recordCount_ entries is taken; otherwise it is rebuilt record
        // by record from the page cache, leaving empty texts where the cache has none.
        if (int(out[i].size()) == recordCount_) continue;
        // The source is gone or failed: what the page cache still holds (a snapshot).
        out[i].assign(recordCount_, QString());
        for (int k = 0; k < recordCount_; ++k)
            if (const QStringList* t = recordTexts(k)) out[i][k] = t->value(fields[i]);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Sorting

void GridModel::sortRows(int c1, int c2, bool descending) {
    // The fixed row stays put; only rows first..rows_-1 move.
    const int first = fixedRows_;
    const int n = rows_ - first;
    if (n < 2 || cols_ <= 0) return;
    if (c1 > c2) std::swap(c1, c2);
    c1 = std::clamp(c1, 0, cols_ - 1);
    c2 = std::clamp(c2, 0, cols_ - 1);

    // The key texts of every row, read once: written texts, else the bound values (all records of
    // a bound field in one pass rather than one page at a time).
    const int nk = c2 - c1 + 1;
    std::vector<int> boundFields;
    // fieldSlot maps a key column to its position in boundFields, -1 for a column with no bound
    // field.
    std::vector<int> fieldSlot(nk, -1);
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
    QCollator collator{QLocale(QLocale::Chinese, QLocale::China)};
    std::vector<std::vector<Key>> keys(nk, std::vector<Key>(n));
    for (int k = 0; k < nk; ++k) {
        const int c = c1 + k;
        for (int i = 0; i < n; ++i) {
            const int r = first + i;
            Key& key = keys[k][i];
            const QString written = written_.text(r, c);
            if (!written.isNull()) {
                key.text = written;
            } else if (fieldSlot[k] >= 0 && r < int(rowRecord_.size())) {
                const int rec = rowRecord_[r];
                if (rec >= 0 && rec < recordCount_)
                    key.text = fieldTexts[fieldSlot[k]][rec];
                else if (rec == -2)
                    key.text = fieldNames_.value(c - colOffset_);
            }
            key.isNumber = ReadsAsNumber(key.text, &key.number);
            // Collation keys are built up front only for non-numbers; a number compared with a
            // text gets its key lazily in compareCell.
            if (!key.isNumber) key.sortKey = collator.sortKey(key.text);
        }
    }
    auto compareCell = [&collator](Key& a, Key& b) -> int {
        // Two numbers compare by value, so "9" sorts before "10".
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
            // The first key column that differs decides; descending reverses its sign.
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
    });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // order[i] is the old body row that moves to position i; written cells and bound rows are
    // permuted by the same order.
    written_.permuteRows(first, order);
    // rowRecord_ covers every row only in a bound grid.
    if (int(rowRecord_.size()) == rows_) {
        std::vector<int> moved(n);
        for (int i = 0; i < n; ++i) moved[i] = rowRecord_[first + order[i]];
        std::copy(moved.begin(), moved.end(), rowRecord_.begin() + first);
    }
    // Persistent indexes follow their rows.
    std::vector<int> to(n);
    // to inverts order: order [2,0,1] gives to [1,2,0], the new position of each old row.
    for (int i = 0; i < n; ++i) to[order[i]] = i;
    const QModelIndexList from = persistentIndexList();
    QModelIndexList dest;
    // A model row equals its body position, so to[] applies directly.
    for (const QModelIndex& ix : from) dest << index(to[ix.row()], ix.column());
    changePersistentIndexList(from, dest);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    touchAll();
}
