// The charts of 信息统计, made with Qt Charts from the figures: bars for a list (one bar per group),
// grouped or stacked bars for a cross table (one bar set per column value), a pie for shares
// (a list's groups, or a cross table's row totals). Chinese labels, values on the bars.
#pragma once

#include "statistics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>

class QChart;
class QPainter;
class QRectF;

namespace Stats {

enum class ChartKind { Bars, StackedBars, Pie };
QString ChartKindName(ChartKind k);  // "柱形图", "堆积柱形图", "饼图"

// The colour of the n-th bar set or slice (the first is the colour of a list's bars).
QColor SeriesColor(int n);

// The chart's title: "获奖年份 奖金总额统计", "获奖年份 × 奖励等级 数量统计".
QString ChartTitle(const Statistics::Table& t, Statistics::Measure m);

// Where a chart or a hand-out's text goes. On screen the program's fonts (宋体, 黑体); in a PDF a
// TrueType Ming face whose glyphs each stand for one character, so that the text read back from
// the PDF is the text written (the CJK faces share glyphs between radicals and ideographs, and a
// PDF maps each glyph back to one code point: 目 would be read back as the radical ⽬).
enum class Target { Screen, Print };
QFont TextFont(const QString& name, double points, bool bold, Target target);

// A new chart (owned by the caller) of the table's measure. A pie of averages is not a share of
// anything: for BonusAverage a pie is drawn as bars.
QChart* MakeChart(const Statistics::Table& t, Statistics::Measure m, ChartKind kind,
                  Target target = Target::Screen);

// Draws a chart into a rectangle of a painter (a PDF page, an image), at the chart's own scale.
void RenderChart(QChart* chart, QPainter* painter, const QRectF& target);
// The chart drawn on a white image of that size (pixels).
QImage ChartImage(const Statistics::Table& t, Statistics::Measure m, ChartKind kind, const QSize& size);

}  // namespace Stats
