// What the program writes into a grid's cells: texts, background colours and alignments. They
// override the bound values of a grid bound to a record source and never flow back into it.
// Coordinates are grid coordinates (fixed rows/columns included). No widgets here.
#pragma once

#include <QString>

#include <map>
#include <optional>
#include <vector>

// One value per cell, kept compactly: a value given to whole rows (from some column to the last)
// is one run in a row map, values of single cells are kept one by one. The later assignment always
// wins, so a selection of 100,000 rows costs one run, not a million cells.
class CellLayer {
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

// The written texts with the colour and alignment layers, kept and moved together.
class CellAttributes {
  public:
    // The written text of a cell; a null QString when nothing was written there (a written empty
    // text is an empty, non-null QString).
    QString text(int row, int col) const;
    bool hasText(int row, int col) const { return !text(row, col).isNull(); }
    void setText(int row, int col, const QString& text);

    CellLayer& backColors() { return back_; }
    const CellLayer& backColors() const { return back_; }
    CellLayer& alignments() { return align_; }
    const CellLayer& alignments() const { return align_; }

    // Forget what lies in rows >= rows (columns >= cols).
    void truncateRows(int rows);
    void truncateCols(int cols);
    // Rows first..first+n-1 (n = from.size()) are reordered: row first + i takes what row
    // first + from[i] had.
    void permuteRows(int first, const std::vector<int>& from);
    void clear();

  private:
    // Per column (allocated on demand), per row; a null QString is "not written".
    std::vector<std::vector<QString>> texts_;
    CellLayer back_, align_;
};
