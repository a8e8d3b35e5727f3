// 信息查询: browses the records of 科研成果, all of them or those matching the combined query of the
// condition editor. The upper frame shows the current record read-only, the grid below lists the
// result set with the current record's row highlighted. Nothing in this window writes to the
// database.
#pragma once

#include <QByteArray>
#include <QWidget>

class DataControl;
class EngineError;
class MSFlexGrid;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class Recordset;

class FrmQuery : public QWidget {
    Q_OBJECT
  public:
    static const QString Caption;  // "科研成果信息查询"
    static constexpr quint32 HighlightColor = 0x0080C0FF;
    static constexpr quint32 NormalColor = 0x80000018;

    static FrmQuery* Instance();  // creates and loads the window when it is not loaded
    static bool IsLoaded();
    static void Unload();
    // 信息查询: shows the window (loading it when it is not loaded) and brings it to the front.
    static void Open();

    QGroupBox* Frame1 = nullptr;  // 成果信息
    QGroupBox* Frame2 = nullptr;  // the grid's frame
    QLineEdit* Text1[7] = {};
    QComboBox* Combo1[5] = {};
    QTextEdit* RichTextBox1 = nullptr;
    QLabel* Image1 = nullptr;    // the photo display
    QLabel* Image2 = nullptr;    // the placeholder picture (hidden)
    QLineEdit* Text2 = nullptr;  // counter "n / count"
    QLabel* Label1 = nullptr;    // status label
    MSFlexGrid* MSFlexGrid1 = nullptr;
    DataControl* Data1 = nullptr;
    QPushButton* Command[4] = {};     // 首记录, 尾记录, 前一条, 后一条
    QPushButton* Command1 = nullptr;  // 综合查询
    QPushButton* Command2 = nullptr;  // 清除条件
    QPushButton* Command3 = nullptr;  // 单项输出
    QPushButton* Command4 = nullptr;  // 多项输出
    QPushButton* Command5 = nullptr;  // 排序输出
    QPushButton* Command6 = nullptr;  // 返  回

    void ShowCurrentRecord();
    void UpdateNavigationButtons();

    // Handlers (the controls are connected to them; tests may call them directly).
    void Command_Click(int index);
    void MSFlexGrid1_Click();
    void Command1_Click();  // 综合查询
    void Command2_Click();  // 清除条件
    void Command3_Click();  // 单项输出
    void Command4_Click();  // 多项输出
    void Command5_Click();  // 排序输出
    void Command6_Click();  // 返  回

    // State readable by tests and the document report.
    bool ShowsPlaceholder() const { return showsPlaceholder_; }
    int HighlightedRow() const { return highlightedRow_; }
    // What the photo display shows, as picture file bytes: the record's photo or the placeholder.
    QByteArray ShownPictureBytes() const;
    // The open result set, or null.
    Recordset* Records() const;

  protected:
    void changeEvent(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    FrmQuery();
    ~FrmQuery() override;
    void BuildControls();
    void Load();
    bool OpenSource(const QString& source, bool report);
    void AfterRefill();
    void FillCodeLists();
    void MoveHighlight(int from, int to);
    void ShowPlaceholder();
    void ShowError(const QString& text);
    void ShowFieldError(const EngineError& e);

    bool showsPlaceholder_ = true;
    QByteArray photoBytes_;   // the shown record's photo; empty while the placeholder shows
    int highlightedRow_ = 0;  // 0: no row highlighted
    int numberedRows_ = -1;   // rows numbered in column 0 since the last refill
    static FrmQuery* instance_;
};
