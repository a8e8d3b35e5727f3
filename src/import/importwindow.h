// 数据导入: records from a workbook, a CSV file or another register. The user picks a file (and a
// sheet), checks which column fills which field, looks at the preview (every row as it would be
// stored, each problem on its cell, duplicates with their choice), and confirms; then all rows go
// in one transaction, with a progress bar and a cancel button, and a summary that can be saved.
//
// Controls (design names):
//   Text1 the file, Command1 浏  览, Combo1(0) the sheet, Combo1(1) what to do with duplicates,
//   Check1 add missing code values, Frame1 the column mapping with Label2(i) / Combo2(i) per file
//   column, MSFlexGrid1 the preview, Label3 what the preview found, ProgressBar1, Command2 预  览,
//   Command3 取  消, Command4 导  入, Command5 保存结果, Command6 返  回, Text2 the summary.
#pragma once

#include "importplan.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class AppContext;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace Import {
class PreviewModel;
}

class ImportWindow : public QWidget {
    Q_OBJECT
  public:
    static const QString Caption;  // 数据导入

    // The one window: created on first use with the context it works on; unloading deletes it.
    static ImportWindow* Instance(AppContext& ctx);
    static bool IsLoaded();
    static void Unload();

    // The dialog that asks where to save the summary (title, suggested path) -> path or "" when
    // cancelled. Tests replace it.
    static std::function<QString(QWidget* parent, const QString& title, const QString& suggested)>
        SaveFileDialog;

    enum class State { NoFile, Previewed, Running, Done };
    State state() const { return state_; }

    QLabel* Label1 = nullptr;             // 文件：
    QLineEdit* Text1 = nullptr;           // the file
    QPushButton* Command1 = nullptr;      // 浏  览
    QLabel* SheetLabel = nullptr;         // Label1(1) 工作表：
    QComboBox* SheetCombo = nullptr;      // Combo1(0)
    QLabel* DuplicateLabel = nullptr;     // Label1(2) 重复的记录：
    QComboBox* DuplicateCombo = nullptr;  // Combo1(1)
    QCheckBox* Check1 = nullptr;          // 把代码表中没有的值添加到代码表
    QGroupBox* Frame1 = nullptr;          // 列的对应
    QList<QLabel*> HeaderLabels;          // Label2(i)
    QList<QComboBox*> ColumnCombos;       // Combo2(i)
    QTableView* MSFlexGrid1 = nullptr;    // the preview
    QLabel* Label3 = nullptr;             // what the preview found
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* Command2 = nullptr;  // 预  览
    QPushButton* Command3 = nullptr;  // 取  消
    QPushButton* Command4 = nullptr;  // 导  入
    QPushButton* Command5 = nullptr;  // 保存结果
    QPushButton* Command6 = nullptr;  // 返  回
    QPlainTextEdit* Text2 = nullptr;  // the summary

    // Actions (public so that tests drive the window without clicking through dialogs).
    void chooseFile();                             // choose a file, then open it
    bool OpenFile(const QString& path);                // reads its headers and sheets, maps, previews
    bool Preview();                                    // Command2
    void cancelRun();                             // cancels what runs
    bool ImportRows();                                 // Command4: asks, then imports
    bool SaveSummary();                                // Command5
    void SetColumn(int fileColumn, int recordColumn);  // Combo2(i) changed (-1 = not imported)
    void PreviewRow_DoubleClick(int row);              // a duplicate row's next choice
    void SheetChanged(int index);
    void DuplicatesChanged(int index);

    Import::PreviewModel* model() const { return model_; }
    const Import::Mapping& mapping() const { return mapping_; }
    const Import::Summary& lastSummary() const { return summary_; }

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    explicit ImportWindow(AppContext& ctx);
    ~ImportWindow() override;
    void build();
    void buildMapping(const QStringList& headers);
    void updateButtons();
    void showFindings();
    std::unique_ptr<Import::Source> openSource(QString* error);
    Import::Summary run(Import::Source& source, const Import::Options& o);

    static QPointer<ImportWindow> instance_;
    AppContext& ctx_;
    Import::PreviewModel* model_ = nullptr;
    QGridLayout* mappingLayout_ = nullptr;
    QString path_;
    QString sheet_;
    Import::SourceKind kind_ = Import::SourceKind::Csv;
    QStringList headers_;
    Import::Mapping mapping_;
    Import::Summary summary_;
    State state_ = State::NoFile;
    bool cancel_ = false;
    bool filling_ = false;         // the combos are being filled: their signals change nothing
    bool unloadWhenDone_ = false;  // unloaded during a run: deleted when it ends
    bool closeWhenDone_ = false;   // closed during a run: closes when it ends
};
