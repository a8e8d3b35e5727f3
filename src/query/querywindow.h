// 信息查询: browses the records of 科研成果, all of them or those matching the combined query of the
// condition editor. The upper frame shows the current record read-only, the grid below lists the
// result set with the current record's row highlighted. Nothing in this window writes to the
// database. The window is opened with the application context; the query in force is the
// context's.
#pragma once

#include <QByteArray>
#include <QWidget>

#include <memory>

class AppContext;
class Database;
class DataControl;
class EngineError;
class GridControl;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class MultiLineBox;
class RecordPanel;
class Recordset;

class QueryWindow : public QWidget {
    Q_OBJECT
  public:
    static const QString Caption;  // "科研成果信息查询"
    static constexpr quint32 HighlightColor = 0x0080C0FF;
    static constexpr quint32 NormalColor = 0x80000018;

    // Creates and loads the window when it is not loaded; it keeps ctx for its lifetime.
    static QueryWindow* Instance(AppContext& ctx);
    static bool IsLoaded();
    static void Unload();
    // 信息查询: shows the window (loading it when it is not loaded) and brings it to the front.
    static void Open(AppContext& ctx);

    // The navigation buttons, in the order of navigationButtons_.
    enum Move { First, Last, Previous, Next };

    AppContext& context() const { return ctx_; }

    // Controls (public for tests and the award sheet; their objectNames are the design's).
    QGroupBox* recordFrame_ = nullptr;          // "Frame1": 成果信息
    QGroupBox* gridFrame_ = nullptr;            // "Frame2"
    // The record's controls, read-only; they and their objectNames belong to the panel.
    RecordPanel* panel_ = nullptr;
    QLineEdit* textBoxes_[7] = {};              // "Text1(n)": the columns of Catalog::TextBoxColumn(n); [4] is null
    MultiLineBox* peopleBox_ = nullptr;         // "Text1(4)": 项目人员, on several lines
    QComboBox* codeLists_[5] = {};              // "Combo1(n)": the columns of Catalog::CodeListColumn(n)
    QTextEdit* summaryBox_ = nullptr;           // "RichTextBox1": 成果简介
    QLabel* photo_ = nullptr;                   // "Image1": the photo display
    QLabel* placeholder_ = nullptr;             // "Image2": the placeholder picture (hidden)
    QLineEdit* counter_ = nullptr;              // "Text2": "n / count"
    QLabel* statusLabel_ = nullptr;             // "Label1"
    GridControl* grid_ = nullptr;                // "MSFlexGrid1"
    DataControl* data_ = nullptr;               // "Data1"
    QPushButton* navigationButtons_[4] = {};    // "Command(n)": 首记录, 尾记录, 前一条, 后一条
    QPushButton* queryButton_ = nullptr;        // "Command1": 综合查询
    QPushButton* clearButton_ = nullptr;        // "Command2": 清除条件
    QPushButton* documentButton_ = nullptr;     // "Command3": 单项输出
    QPushButton* spreadsheetButton_ = nullptr;  // "Command4": 多项输出
    QPushButton* sortedButton_ = nullptr;       // "Command5": 排序输出
    QPushButton* backButton_ = nullptr;         // "Command6": 返  回
    // "PreviewButton": 预  览 under the record number: the current record's award sheet in the
    // program's preview (also Ctrl+P); its menu also previews the table of the records shown.
    QToolButton* previewButton_ = nullptr;

    void showCurrentRecord();
    void updateNavigationButtons();

    // Handlers (the controls are connected to them; tests may call them directly).
    void navigate(int move);       // a Move
    void gridClicked();
    void editConditions();         // 综合查询
    void clearConditions();        // 清除条件
    void writeAwardSheet();        // 单项输出
    void exportSpreadsheet();      // 多项输出
    void openSortedTable();        // 排序输出
    void goBack();                 // 返  回

    // State readable by tests and the document report.
    bool showsPlaceholder() const;
    int highlightedRow() const { return highlightedRow_; }
    // What the photo display shows, as picture file bytes: the record's photo or the placeholder.
    QByteArray shownPictureBytes() const;
    // The open result set, or null.
    Recordset* records() const;

  protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

  private:
    explicit QueryWindow(AppContext& ctx);
    ~QueryWindow() override;
    void buildControls();
    void load();
    // The register was restored or imported into: the same query is run again on it and the
    // window shows its first record.
    void requery();
    bool openSource(const QString& source, bool report);
    void afterRefill();
    void fillCodeLists();
    void moveHighlight(int from, int to);
    void showPlaceholder();
    void showError(const QString& text);
    void showFieldError(const EngineError& e);

    AppContext& ctx_;
    // The database the code lists are read from: the context's, or the file opened by load() when
    // the start-up check could not keep one open.
    std::shared_ptr<Database> db_;
    QByteArray photoBytes_;   // the shown record's photo; empty while the placeholder shows
    int highlightedRow_ = 0;  // 0: no row highlighted
    int numberedRows_ = -1;   // rows numbered in column 0 since the last refill
    static QueryWindow* instance_;
};

