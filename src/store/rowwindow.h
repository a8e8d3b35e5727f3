// The two pieces of a recordset's position that need no database (internal to the store):
// the ordered list of its rows' ids, and the window of rows read around the current one.
#pragma once

#include <QVariant>
#include <QtGlobal>

#include <vector>

// The row ids of a recordset in record order. The list starts in rowid order; it stays ascending
// as long as every appended id is larger than the last, and lookups then use binary search.
class RowIdList {
  public:
    RowIdList() = default;
    // Sorts the ids into rowid order.
    explicit RowIdList(std::vector<qint64> ids);

    int size() const { return int(ids_.size()); }
    qint64 operator[](int index) const { return ids_[size_t(index)]; }
    const qint64* data() const { return ids_.data(); }
    bool ascending() const { return ascending_; }
    // The index of a row id, -1 when it is not in the list.
    int indexOf(qint64 id) const;
    // Appends the id of a row just added (it becomes the last record).
    void append(qint64 id);
    void erase(int index);

  private:
    std::vector<qint64> ids_;
    bool ascending_ = true;
};

// The presented values of a run of consecutive records: moving reads RunLength records at once,
// forwards from the record asked for, or ending at it when the move went backwards. A row of the
// run that was not found (deleted meanwhile) has no values.
class RowWindow {
  public:
    static constexpr int RunLength = 64;

    bool holds(int index) const { return index >= start_ && index < start_ + rows_; }
    // The first record of the run to read so that record `index` is in it.
    int runStartFor(int index) const;
    // How many records a run from `start` covers among `count` records.
    static int runLengthFrom(int start, int count);

    // Starts reading a run of `rows` records from `start`, `columns` values each. The window holds
    // nothing until finishRun(), so a read that fails half-way leaves nothing behind.
    void beginRun(int start, int rows, int columns);
    // The values of the run's k-th row, to fill; marks it found.
    QVariant* fillRow(int k);
    void finishRun() { rows_ = pending_; }

    // The values of record `index` (which holds() must be true for); null when its row was not found.
    const QVariant* row(int index) const;
    void clear() { rows_ = 0; }

  private:
    int start_ = 0, rows_ = 0, pending_ = 0, columns_ = 0;
    std::vector<QVariant> cells_;
    std::vector<char> found_;
};
