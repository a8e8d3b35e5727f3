// The grid control every table on screen uses: text cells, fixed header rows/columns, a current
// cell and a selection, per-cell colours and alignment, sorting, and binding to a DataControl.
//
// Sizes are in twips, colours in &H00BBGGRR (or system &H800000nn) values.
// Bound to a data source, the grid shows row 0 = field names, then one row per record, fetched
// lazily in pages (never reading picture BLOBs); what the program writes into cells overrides the
// bound values and never flows back into the source.
#pragma once

#include <QTableView>
#include <memory>

class DataControl;
class GridModel;

class GridControl : public QTableView {
    Q_OBJECT
  public:
    enum SelectionModeCode { SelFree = 0, SelByRow = 1, SelByColumn = 2 };
    enum FillStyleCode { FillSingle = 0, FillRepeat = 1 };
    enum ScrollBarsCode { ScrollNone = 0, ScrollHorizontal = 1, ScrollVertical = 2, ScrollBoth = 3 };
    enum SortCode { SortNone = 0, SortAscending = 1, SortDescending = 2 };

    explicit GridControl(QWidget* parent = nullptr);
    ~GridControl() override;

    // Size. Counts include the fixed rows/columns. A larger Rows appends empty rows, a smaller
    // one drops rows from the end.
    int Rows() const;
    void SetRows(int n);
    int Cols() const;
    void SetCols(int n);
    int FixedRows() const;
    void SetFixedRows(int n);
    int FixedCols() const;
    void SetFixedCols(int n);

    // Any cell; the current cell does not move.
    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString& text);

    // Current cell. Setting Row or Col moves it and collapses the selection to it.
    int Row() const;
    void SetRow(int r);
    int Col() const;
    void SetCol(int c);
    QString Text() const;
    void SetText(const QString& text);
    // Far corner of the selection.
    int RowSel() const;
    void SetRowSel(int r);
    int ColSel() const;
    void SetColSel(int c);

    // Rectangle of the current cell in twips, from the grid's own top-left corner.
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;

    // Background of the current cell; with FillRepeat, of every selected cell.
    void SetCellBackColor(quint32 color);
    quint32 CellBackColor(int row, int col) const;  // the colour a cell is painted with (tests)
    // Alignment codes: only 3 (centred across, top) is used; 0 general.
    void SetCellAlignment(int code);
    void SetColAlignment(int col, int code);
    int ColAlignment(int col) const;
    void SetFixedAlignment(int col, int code);

    // Height of every row (the fixed row included) in twips; without it the rows follow the font.
    void SetRowHeight(int twips);
    int RowHeight() const;

    void SetColWidth(int col, int twips);
    int ColWidth(int col) const;
    // Width of the whole control in twips.
    int Width() const;

    void SetScrollBars(int code);
    int ScrollBars() const;
    void SetSelectionMode(int code);
    void SetFillStyle(int code);
    void SetAllowUserResizing(bool on);

    // Sorts whole non-fixed rows keyed on columns Col..ColSel left to right; two cells that both
    // read as numbers compare as numbers, else as text (locale collation).
    void SetSort(int code);

    // Colours of the design settings.
    void SetBackColor(quint32 c);  // normal cells
    void SetForeColor(quint32 c);
    void SetBackColorFixed(quint32 c);  // header cells
    void SetForeColorFixed(quint32 c);
    void SetBackColorSel(quint32 c);  // selected cells
    void SetForeColorSel(quint32 c);
    void SetBackColorBkg(quint32 c);  // area beyond the last cell
    void SetGridColor(quint32 c);

    QString FontName() const;
    double FontSize() const;  // points

    void Refresh();

    // Binding. The grid refills on every refreshed() of the source; null unbinds.
    void SetDataSource(DataControl* source);
    DataControl* DataSource() const;

  signals:
    void Click();
    void GotFocus();
    void KeyPress(int& keyAscii);                       // handlers may set the code to 0 to drop the key
    void LeaveCell();                                   // before the current cell moves to another cell
    void MouseUp(int button, int shift, int x, int y);  // x, y in twips

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void updateGeometries() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
    friend class GridHeader;
    friend class GridCorner;
    friend class GridDelegate;
};
