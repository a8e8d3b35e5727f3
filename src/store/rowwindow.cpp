/*
 * Implements the id list and the read window: RowIdList finds an index by binary search while its
 * ids stay ascending, and linearly after that; RowWindow stages a run through beginRun, fillRow
 * and finishRun, then row() serves its values.
 */
#include "rowwindow.h"

#include <algorithm>

RowIdList::RowIdList(std::vector<qint64> ids) : ids_(std::move(ids)) {
    if (!std::is_sorted(ids_.begin(), ids_.end())) std::sort(ids_.begin(), ids_.end());
}

int RowIdList::indexOf(qint64 id) const {
    if (ascending_) {
        auto it = std::lower_bound(ids_.begin(), ids_.end(), id);
        return (it != ids_.end() && *it == id) ? int(it - ids_.begin()) : -1;
    }
    auto it = std::find(ids_.begin(), ids_.end(), id);
    return it != ids_.end() ? int(it - ids_.begin()) : -1;
}

void RowIdList::append(qint64 id) {
    // An id not above the last one ends the ascending order for good, since nothing sets the flag
    // back.
    if (!ids_.empty() && id <= ids_.back()) ascending_ = false;
    ids_.push_back(id);
}

void RowIdList::erase(int index) { ids_.erase(ids_.begin() + index); }

int RowWindow::runStartFor(int index) const {
    // A record before the loaded run makes the new run end at it: with start_ 200 and index 100
    // this gives 37, covering records 37 to 100.
    if (rows_ > 0 && index < start_) return std::max(0, index - RunLength + 1);  // moving backwards
    return index;
}

int RowWindow::runLengthFrom(int start, int count) { return std::min(RunLength, count - start); }

void RowWindow::beginRun(int start, int rows, int columns) {
    rows_ = 0;
    start_ = start;
    pending_ = rows;
    columns_ = columns;
    cells_.resize(size_t(rows) * columns);
    found_.assign(rows, 0);
}

QVariant* RowWindow::fillRow(int k) {
    found_[k] = 1;
    return cells_.data() + size_t(k) * columns_;
}

const QVariant* RowWindow::row(int index) const {
    const int k = index - start_;
    return found_[k] ? cells_.data() + size_t(k) * columns_ : nullptr;
}
