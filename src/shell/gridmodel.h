// The item model behind GridControl: the cells the program writes (CellAttributes) over the rows
// of a bound record source (read lazily through a RecordPageCache), and sorting of whole rows.
//
// Coordinates here are grid coordinates (fixed rows/columns included). As an item model it shows
// the non-fixed area; the fixed row and column are its header data.
#pragma once

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

#include "cellattributes.h"
#include "datacontrol.h"
#include "engine.h"
#include "recordpagecache.h"

#include <vector>

class GridModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit GridModel(QObject* parent = nullptr);
    ~GridModel() override;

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

    CellLayer& backColors() { return written_.backColors(); }
    const CellLayer& backColors() const { return written_.backColors(); }
    CellLayer& alignments() { return written_.alignments(); }
    const CellLayer& alignments() const { return written_.alignments(); }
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

    static constexpr int PageRows = RecordPageCache::PageRows;
    // Sources up to this many records are read whole at refill and kept (a snapshot).
    static constexpr int SnapshotRows = 2048;

  signals:
    // Before/after a refill: the grid keeps its column widths across the reset.
    void aboutToRefill();
    void refilled();
    // The cell where the fixed row and column meet changed (it is neither header's data).
    void cornerChanged();

  private:
    // Texts of record rec (nullptr when unavailable).
    const QStringList* recordTexts(int rec) const;
    Recordset* liveRecordset() const;
    QString boundText(int row, int col) const;
    // Field texts of every record for the given fields (index = record), for sorting.
    std::vector<std::vector<QString>> readFieldColumns(const std::vector<int>& fields) const;
    void flush();
    void clearCells();

    int rows_ = 2, cols_ = 2, fixedRows_ = 1, fixedCols_ = 1;
    // What the program wrote; where it wrote nothing, bound values show through.
    CellAttributes written_;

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
    mutable RecordPageCache pages_;

    // Pending change notification.
    bool flushQueued_ = false;
    int dirtyR1_ = 0, dirtyC1_ = 0, dirtyR2_ = -1, dirtyC2_ = -1;
};
