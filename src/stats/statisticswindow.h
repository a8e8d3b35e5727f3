// 信息统计: the records counted and their bonuses added up by one or two items, as a table with row
// and column totals and as a chart (bars, stacked bars or a pie), redrawn whenever the grouping,
// the measure, the year range or the scope changes. 导出表格 / 导出PDF / 保存图片 write the table and
// its chart to a workbook (with a native chart), a PDF or the chart alone to a PNG in the temporary
// folder and open it with the desktop's application.
#pragma once

#include "statistics.h"
#include "statschart.h"
#include "statsexport.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class AppContext;
class Database;
class QChartView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class StatisticsWindow : public QWidget {
    Q_OBJECT
  public:
    static const QString Caption;  // "科研成果信息统计"

    // The one window: created and loaded on first use; unloading deletes it.
    static StatisticsWindow* Instance(AppContext& ctx);
    static bool IsLoaded();
    static void Unload();

    // Controls, by design name.
    QLabel* titleLabel = nullptr;            // Label1
    QGroupBox* conditionFrame = nullptr;     // Frame1
    QComboBox* firstItemCombo = nullptr;     // Combo1(0): the rows
    QComboBox* secondItemCombo = nullptr;    // Combo1(1): the columns, or （无） for a list
    QComboBox* measureCombo = nullptr;       // Combo1(2): 数量 / 奖金总额 / 平均奖金
    QComboBox* yearOfCombo = nullptr;        // Combo1(3): 获奖年份 / 鉴定年份
    QComboBox* chartKindCombo = nullptr;     // Combo1(4): 柱形图 / 堆积柱形图 / 饼图
    QCheckBox* yearRangeCheck = nullptr;     // Check1
    QSpinBox* fromYearSpin = nullptr;        // Spin1(0)
    QSpinBox* toYearSpin = nullptr;          // Spin1(1)
    QCheckBox* currentQueryCheck = nullptr;  // Check2: only the records of the query in force
    QTableWidget* table = nullptr;           // Table1
    QChartView* chartView = nullptr;         // Chart1
    QPushButton* computeButton = nullptr;    // Command1 统  计
    QPushButton* xlsxButton = nullptr;       // Command2 导出表格
    QPushButton* pdfButton = nullptr;        // Command3 导出PDF
    QPushButton* pngButton = nullptr;        // Command4 保存图片
    QPushButton* returnButton = nullptr;     // Command5 返  回
    QPushButton* previewButton = nullptr;    // PreviewButton 预  览 (also Ctrl+P)

    // The request the controls describe.
    Statistics::Request request() const;
    Statistics::Measure measure() const;
    Stats::ChartKind chartKind() const;
    // The figures shown (after the last successful computation).
    const Statistics::Table& figures() const { return table_; }
    // The sheet the table shows.
    Stats::Sheet sheet() const;

    // Computes the figures anew and redraws the table and the chart. False when the request was
    // refused (its message shown) or the records could not be read (the error shown).
    bool refresh();
    // The hand-outs; each returns the path written ("" when none was).
    QString exportXlsx();
    QString exportPdf();
    QString exportPng();
    // The print preview of what 导出PDF writes, from which it can be printed or saved as a PDF.
    void printPreview();
    void returnToMain();

  protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

  private:
    explicit StatisticsWindow(AppContext& ctx);
    ~StatisticsWindow() override;
    void load();
    void unload();
    void fillTable();
    void drawChart();
    void updateEnabled();
    QString handOut(const QString& ext, const std::function<QString(const QString& path)>& write);

    AppContext& ctx_;
    std::shared_ptr<Database> db_;
    Statistics::Table table_;
    Statistics::Request shown_;
    bool loading_ = false;
    static QPointer<StatisticsWindow> instance_;
};
