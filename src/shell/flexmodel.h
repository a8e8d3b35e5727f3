// The cell store behind MSFlexGrid: texts the program writes, per-cell colours and alignments, the
// rows of a bound record source (fetched lazily in pages), and sorting of whole rows.
//
// Coordinates here are grid coordinates (fixed rows/columns included). As an item model it shows
// the non-fixed area; the fixed row and column are its header data.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include "datacontrol.h"

#include <map>
#include <optional>
#include <vector>

// One value per cell, kept compactly: a value given to whole rows (from some column to the last)
// is one run in a row map, values of single cells are kept one by one. The later assignment always
// wins, so a selection of 100,000 rows costs one run, not a million cells.
class FlexLayer {
  public:
    std::optional<quint32> get(int row, int col) const;
    // Rows r1..r2, columns colFirst..(last).
    void setRows(int r1, int r2, int colFirst, quint32 value);
    void setCell(int row, int col, quint32 value);
    void truncateRows(int rows);
    void truncateCols(int cols);
    // Row first + i takes what row first + from[i] had, for i over from.
    void permute(int first, const std::vector<int>& from);
    void clear();
    bool empty() const { return runs_.empty() && cells_.empty(); }

  private:
    struct Run {
        int last;
        quint32 value;
        quint64 seq;  // order of assignment: among runs covering a cell, the latest wins
    };
    using RunMap = std::map<int, Run>;  // first row -> run; runs of one map never overlap
    static quint64 key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
    static const Run* find(const RunMap& m, int row);
    static void eraseRows(RunMap& m, int r1, int r2);
    void eraseCells(int r1, int r2, int colFirst);
    std::map<int, RunMap> runs_;  // first column -> runs reaching from it to the last column
    std::map<quint64, quint32> cells_;
    quint64 seq_ = 0;
};

class FlexModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit FlexModel(QObject* parent = nullptr);
    ~FlexModel() override;

    // QAbstractItemModel: the non-fixed area; header data are the fixed row and column.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    int fixedRows() const { return fixedRows_; }
    int fixedCols() const { return fixedCols_; }
    void setRows(int n);
    void setCols(int n);
    void setFixedRows(int n);
    void setFixedCols(int n);

    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);

    FlexLayer& backColors() { return back_; }
    const FlexLayer& backColors() const { return back_; }
    FlexLayer& alignments() { return align_; }
    const FlexLayer& alignments() const { return align_; }
    // Repaint request for a rectangle of cells (coalesced into one change signal per event loop turn).
    void touch(int r1, int c1, int r2, int c2);
    void touchAll();

    // Sorts rows fixedRows..rows-1 keyed on columns c1..c2; texts that both read as numbers compare
    // as numbers, otherwise by Chinese (pinyin) collation. Stable.
    void sortRows(int c1, int c2, bool descending);

    // Binding.
    void setSource(DataControl* source);
    DataControl* source() const { return source_; }
    // Refills from the source's current recordset (called on every refreshed()).
    void refill();
    quint64 generation() const { return generation_; }
    bool bound() const { return boundRs_ != nullptr; }
    int boundRecordCount() const { return recordCount_; }

    // Rows a page holds; pages kept in the cache.
    static constexpr int PageRows = 128;
    static constexpr int MaxPages = 32;
    // Sources up to this many records are read whole at refill and kept (a snapshot).
    static constexpr int SnapshotRows = 2048;

  signals:
    // Before/after a refill: the grid keeps its column widths across the reset.
    void aboutToRefill();
    void refilled();
    // The cell where the fixed row and column meet changed (it is neither header's data).
    void cornerChanged();

  private:
    struct Page {
        quint64 generation = 0;
        int index = -1;
        quint64 lastUse = 0;
        bool pinned = false;
        std::vector<QStringList> rows;
    };
    // Texts of record rec (nullptr when unavailable).
    const QStringList* recordTexts(int rec) const;
    Recordset* liveRecordset() const;
    QString boundText(int row, int col) const;
    // Field texts of every record for the given fields (index = record), for sorting.
    std::vector<std::vector<QString>> readFieldColumns(const std::vector<int>& fields) const;
    void flush();
    void clearCells();

    int rows_ = 2, cols_ = 2, fixedRows_ = 1, fixedCols_ = 1;
    // Texts the program wrote, per column (lazily allocated, sized on demand); a null QString is
    // "not written", so bound values show through.
    std::vector<std::vector<QString>> cells_;
    FlexLayer back_, align_;

    // Binding state.
    QPointer<DataControl> source_;
    Recordset* boundRs_ = nullptr;
    int recordCount_ = 0;
    int colOffset_ = 0;  // grid column of field 0
    int boundCols_ = 0;  // fields still mapped to columns
    QStringList fieldNames_;
    // Grid row -> -2 header (field names), -1 nothing bound, >= 0 record index. Empty when unbound.
    std::vector<int> rowRecord_;
    quint64 generation_ = 0;
    mutable std::vector<Page> pages_;
    mutable quint64 useClock_ = 0;

    // Pending change notification.
    bool flushQueued_ = false;
    int dirtyR1_ = 0, dirtyC1_ = 0, dirtyR2_ = -1, dirtyC2_ = -1;
};
