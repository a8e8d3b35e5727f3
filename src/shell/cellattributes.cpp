/*
 * Stores per-cell attributes of a grid. A CellLayer keeps values set over row ranges from a column
 * rightwards as runs, plus single-cell values. CellAttributes pairs per-column cell texts with two
 * such layers, back_ and align_. In a layer, each run carries a sequence number from seq_. get
 * lets a single-cell value win; otherwise the covering run with the highest sequence number wins.
 * Truncating and permuting rows are passed to the texts and to both layers so they stay aligned
 * row for row.
 */
#include "cellattributes.h"

#include <algorithm>
#include <climits>

// ---------------------------------------------------------------------------------------------
// CellLayer

const CellLayer::Run* CellLayer::find(const RunMap& m, int row) {
    // upper_bound finds the first run starting after row. Runs in one map never overlap, so only
    // the run before it can cover row. With runs 0..4 and 10..12, row 3 gives 0..4 and row 7 gives
    // none.
    auto it = m.upper_bound(row);
    if (it == m.begin()) return nullptr;
    --it;
    return it->second.last >= row ? &it->second : nullptr;
}

std::optional<quint32> CellLayer::get(int row, int col) const {
    if (!cells_.empty()) {
        auto c = cells_.find(key(row, col));
        if (c != cells_.end()) return c->second;
    }
    const Run* best = nullptr;
    // runs_ is ordered by first column, so the loop stops at the first map that starts right of
    // col.
    for (const auto& [colFirst, m] : runs_) {
        if (colFirst > col) break;
        const Run* r = find(m, row);
        if (r && (!best || r->seq > best->seq)) best = r;
    }
    if (best) return best->value;
    return std::nullopt;
}

void CellLayer::eraseRows(RunMap& m, int r1, int r2) {
    if (r1 > r2) return;
    // A run that starts before r1 and reaches into the range keeps its head (and its tail).
    auto it = m.upper_bound(r1);
    if (it != m.begin()) {
        auto prev = std::prev(it);
        if (prev->second.last >= r1) {
            const Run old = prev->second;
            prev->second.last = r1 - 1;
            if (old.last > r2) m[r2 + 1] = Run{old.last, old.value, old.seq};
        }
    }
    it = m.lower_bound(r1);
    while (it != m.end() && it->first <= r2) {
        const Run old = it->second;
        it = m.erase(it);
        if (old.last > r2) {
            m[r2 + 1] = Run{old.last, old.value, old.seq};
            // Runs are disjoint, so any later run starts after this one's last row and lies
            // outside the range.
            break;
        }
    }
}

void CellLayer::eraseCells(int r1, int r2, int colFirst) {
    if (cells_.empty() || r1 > r2) return;
    auto it = cells_.lower_bound(key(r1, 0));
    // The key's upper 32 bits are read as the row and its lower bits as the column, so keys from
    // key(r1, 0) onwards come in row order.
    while (it != cells_.end() && int(it->first >> 32) <= r2) {
        if (int(quint32(it->first & 0xffffffffu)) >= colFirst)
            it = cells_.erase(it);
        else
            ++it;
    }
}

void CellLayer::setRows(int r1, int r2, int colFirst, quint32 value) {
    if (r1 > r2) std::swap(r1, r2);
    colFirst = std::max(colFirst, 0);
    // Runs starting at this column or later are wholly covered in these rows; runs reaching
    // further left keep their rows and lose only by their older sequence number.
    for (auto& [cf, m] : runs_)
        if (cf >= colFirst) eraseRows(m, r1, r2);
    // Single-cell values would win over the new run in get, so the ones it covers are dropped;
    // those left of colFirst stay.
    eraseCells(r1, r2, colFirst);
    // Incrementing seq_ first makes the new run outrank every earlier run of other first columns
    // that still covers these rows.
    runs_[colFirst][r1] = Run{r2, value, ++seq_};
}

void CellLayer::setCell(int row, int col, quint32 value) { cells_[key(row, col)] = value; }

void CellLayer::truncateRows(int rows) {
    rows = std::max(rows, 0);
    // Each run is cut to end at rows - 1, and a run that starts at or after rows is removed.
    for (auto& [cf, m] : runs_) eraseRows(m, rows, INT_MAX);
    eraseCells(rows, INT_MAX, 0);
}

void CellLayer::truncateCols(int cols) {
    for (auto it = cells_.begin(); it != cells_.end();) {
        if (int(quint32(it->first & 0xffffffffu)) >= cols)
            it = cells_.erase(it);
        else
            ++it;
    }
}

void CellLayer::permute(int first, const std::vector<int>& from) {
    if (empty() || from.empty()) return;
    // from[i] is the old offset, counted from first, of the row that moves to first + i. With
    // first 5 and from {2, 0, 1}, row 5 takes old row 7, row 6 takes old row 5, and row 7 takes
    // old row 6.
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
        // The extra pass at i == n flushes the last open run. Neighbours with the same value and
        // sequence number join again, so a run over 5..7 stays one run whatever the order of those
        // rows.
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
    for (auto it = cells_.lower_bound(key(first, 0)); it != cells_.end() && int(it->first >> 32) <= last;
         ++it)
        moved.push_back({int(it->first >> 32), int(quint32(it->first & 0xffffffffu)), it->second});
    if (!moved.empty()) {
        eraseCells(first, last, 0);
        std::vector<int> to(n);
        // to inverts from: with from {2, 0, 1}, to is {1, 2, 0}, so a cell on old row 7 lands on
        // row 5.
        for (int i = 0; i < n; ++i) to[from[i]] = i;
        for (const Cell& c : moved) cells_[key(first + to[c.row - first], c.col)] = c.value;
    }
}

void CellLayer::clear() {
    runs_.clear();
    cells_.clear();
}

// ---------------------------------------------------------------------------------------------
// CellAttributes

QString CellAttributes::text(int row, int col) const {
    // Anything never written reads as a null QString, which setText keeps apart from a written
    // empty text.
    if (row < 0 || col < 0 || col >= int(texts_.size())) return QString();
    const auto& c = texts_[col];
    return row < int(c.size()) ? c[row] : QString();
}

void CellAttributes::setText(int row, int col, const QString& text) {
    if (row < 0 || col < 0) return;
    if (int(texts_.size()) <= col) texts_.resize(col + 1);
    auto& c = texts_[col];
    if (int(c.size()) <= row) c.resize(row + 1);
    // A written empty text must differ from "not written" (a null QString).
    c[row] = text.isNull() ? QStringLiteral("") : text;
}

void CellAttributes::truncateRows(int rows) {
    rows = std::max(rows, 0);
    for (auto& col : texts_)
        if (int(col.size()) > rows) col.resize(rows);
    back_.truncateRows(rows);
    align_.truncateRows(rows);
}

void CellAttributes::truncateCols(int cols) {
    cols = std::max(cols, 0);
    if (int(texts_.size()) > cols) texts_.resize(cols);
    back_.truncateCols(cols);
    align_.truncateCols(cols);
}

void CellAttributes::permuteRows(int first, const std::vector<int>& from) {
    const int n = int(from.size());
    for (auto& col : texts_) {
        if (int(col.size()) <= first) continue;
        // Sizing the column to first + n makes every row of the permuted range exist, with missing
        // rows as null strings, before the rows are moved.
        col.resize(first + n);
        std::vector<QString> moved(n);
        for (int i = 0; i < n; ++i) moved[i] = std::move(col[first + from[i]]);
        std::move(moved.begin(), moved.end(), col.begin() + first);
    }
    back_.permute(first, from);
    align_.permute(first, from);
}

void CellAttributes::clear() {
    texts_.clear();
    back_.clear();
    align_.clear();
}
