/*
 * Builds Qt Charts charts from a Statistics::Table and draws them off screen. MakeChart picks one
 * of three shapes: a pie of the row totals, one bar set for a list, or one bar set per column
 * value for a cross table. Bar charts get a category axis and a value axis from ValueAxis. The
 * font target is kept in g_target, which MakeChart sets before anything else and LabelFont reads,
 * so every label made while a chart is built follows that chart's target. RenderChart lends a
 * chart to a temporary scene to paint it, and ChartImage uses it to paint onto a white image.
 */
#include "statschart.h"

#include "vb.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QLegend>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <cmath>

using Statistics::Measure;
using Statistics::Table;

namespace Stats {
namespace {

// Counts are left as they are; amounts and averages are rounded to cents, so 1234.567 becomes
// 1234.57 and the bar, its label and the axis agree.
double Rounded(double v, Measure m) { return m == Measure::Count ? v : std::round(v * 100.0) / 100.0; }

// MakeChart sets this first, because LabelFont and ValueAxis take no target of their own. A chart
// made later with another target changes it for every label made after that.
Target g_target = Target::Screen;  // of the chart being made
QFont LabelFont() { return TextFont(QStringLiteral("宋体"), 9, false, g_target); }

// The value axis: from 0 to a little above the largest bar (room for the value above it).
QValueAxis* ValueAxis(double top, Measure m) {
    auto* axis = new QValueAxis;
    axis->setMin(0);
    // With no positive value (an empty table or all zeros) the axis still spans 0 to 1. Otherwise
    // 15% above the top leaves room for the value written over the tallest bar.
    axis->setMax(top > 0 ? top * 1.15 : 1);
    axis->applyNiceNumbers();
    // The labels are whole numbers, so the ticks must be: a step of a fraction would label two
    // ticks alike ("0 0 1 1").
    const int steps = std::max(1, axis->tickCount() - 1);
    const double step = (axis->max() - axis->min()) / steps;
    // For example, if the nice numbers give a maximum of 10 with 5 ticks, the step is 2.5. It
    // becomes 3, the tick count becomes ceil(10 / 3) + 1 = 5 and the maximum 3 × 4 = 12, labelled
    // 0 3 6 9 12.
    if (step != std::floor(step)) {
        const double wholeStep = std::max(1.0, std::ceil(step));
        axis->setTickCount(int(std::ceil(axis->max() / wholeStep)) + 1);
        axis->setMax(wholeStep * (axis->tickCount() - 1));
    }
    // Both formats print no decimals, which the whole-number ticks above make exact for amounts
    // and averages as well.
    axis->setLabelFormat(m == Measure::Count ? QStringLiteral("%d") : QStringLiteral("%.0f"));
    axis->setLabelsFont(LabelFont());
    return axis;
}

}  // namespace

QFont TextFont(const QString& name, double points, bool bold, Target target) {
    // Print gets a list of families tried in order: the two Ming faces first and the requested
    // name last.
    if (target == Target::Screen) return Vb::Font(name, points, bold);
    QFont f;
    f.setFamilies({QStringLiteral("AR PL UMing CN"), QStringLiteral("AR PL UKai CN"), name});
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QString ChartKindName(ChartKind k) {
    switch (k) {
        case ChartKind::Bars:
            return QStringLiteral("柱形图");
        case ChartKind::StackedBars:
            return QStringLiteral("堆积柱形图");
        case ChartKind::Pie:
            return QStringLiteral("饼图");
    }
    // Reached only for a value outside the three enumerators.
    return QString();
}

QColor SeriesColor(int n) {
    static const QColor colors[] = {QColor(0x1F, 0x5F, 0xBF), QColor(0xE0, 0x60, 0x20),
                                    QColor(0x30, 0x9A, 0x40), QColor(0xC0, 0x30, 0x30),
                                    QColor(0x80, 0x50, 0xB0), QColor(0x90, 0x60, 0x30),
                                    QColor(0xD0, 0x70, 0xB0), QColor(0x60, 0x60, 0x60),
                                    QColor(0xA0, 0xA0, 0x20), QColor(0x20, 0xA0, 0xB0)};
    constexpr int k = int(sizeof colors / sizeof colors[0]);
    // Colours past the tenth repeat the table one step lighter per round: n = 12 gives the third
    // colour with lighter(125), n = 23 the fourth with lighter(150).
    const QColor base = colors[n % k];
    return n < k ? base : base.lighter(100 + 25 * (n / k));
}

QString ChartTitle(const Table& t, Measure m) {
    QStringList names;
    for (Statistics::Item i : t.by) names << Statistics::ItemName(i);
    return QStringLiteral("%1 %2统计").arg(names.join(QStringLiteral(" × ")), Statistics::MeasureName(m));
}

QChart* MakeChart(const Table& t, Measure m, ChartKind kind, Target target) {
    g_target = target;
    auto* chart = new QChart;
    chart->setTitle(ChartTitle(t, m));
    chart->setTitleFont(TextFont(QStringLiteral("黑体"), 12, target == Target::Print, target));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setBackgroundRoundness(0);
    chart->legend()->setFont(LabelFont());
    const int rows = int(t.rows.size());

    // The pie shows the row totals, so for a cross table it shares out the rows and ignores the
    // columns.
    if (kind == ChartKind::Pie && m != Measure::BonusAverage) {
        auto* pie = new QPieSeries;
        double sum = 0;
        // The shares are taken from the unrounded totals, while the slice sizes and their printed
        // values are rounded. When the sum is 0 every share is shown as 0.
        for (int r = 0; r < rows; ++r) sum += t.rowTotals[size_t(r)].value(m);
        for (int r = 0; r < rows; ++r) {
            const double v = Rounded(t.rowTotals[size_t(r)].value(m), m);
            QPieSlice* s = pie->append(t.rows[r], v);
            const double share = sum > 0 ? 100.0 * t.rowTotals[size_t(r)].value(m) / sum : 0;
            s->setLabel(QStringLiteral("%1：%2（%3%）")
                            .arg(t.rows[r], QString::number(v, 'f', m == Measure::Count ? 0 : 2),
                                 QString::number(share, 'f', 1)));
            // A slice of zero keeps its place in the colour order but carries no label, so empty
            // groups do not pile their labels at one point.
            s->setLabelVisible(v > 0);
            s->setLabelFont(LabelFont());
            s->setColor(SeriesColor(r));
            s->setBorderColor(Qt::white);
        }
        // The slices' own labels name them: room for the labels instead of a legend.
        pie->setPieSize(0.55);
        chart->addSeries(pie);
        chart->legend()->setVisible(false);
        return chart;
    }

    QAbstractBarSeries* series = nullptr;
    double top = 0;
    // A list has a single column of cells, so cells[r][0] is each group's value.
    if (!t.isCross()) {
        auto* bars = new QBarSeries;
        auto* set = new QBarSet(Statistics::MeasureName(m));
        for (int r = 0; r < rows; ++r) {
            const double v = Rounded(t.cells[size_t(r)][0].value(m), m);
            *set << v;
            top = std::max(top, v);
        }
        set->setColor(SeriesColor(0));
        set->setBorderColor(SeriesColor(0));
        set->setLabelColor(Qt::black);
        set->setLabelFont(LabelFont());
        bars->append(set);
        series = bars;
        chart->legend()->setVisible(false);
    } else {
        const bool stacked = kind == ChartKind::StackedBars && m != Measure::BonusAverage;
        series = stacked ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                         : static_cast<QAbstractBarSeries*>(new QBarSeries);
        series->setBarWidth(0.8);  // side by side, the values over neighbouring bars stay apart
        for (int c = 0; c < t.cols.size(); ++c) {
            auto* set = new QBarSet(t.cols[c]);
            for (int r = 0; r < rows; ++r) {
                const double v = Rounded(t.cells[size_t(r)][size_t(c)].value(m), m);
                *set << v;
                if (!stacked) top = std::max(top, v);
            }
            set->setColor(SeriesColor(c));
            set->setBorderColor(SeriesColor(c));
            set->setLabelColor(stacked ? QColor(Qt::white) : QColor(Qt::black));
            set->setLabelFont(LabelFont());
            series->append(set);
        }
        // Stacked bars reach the row total, so the axis is sized by the rounded row totals rather
        // than by single cells.
        if (stacked)
            for (int r = 0; r < rows; ++r) top = std::max(top, Rounded(t.rowTotals[size_t(r)].value(m), m));
        chart->legend()->setVisible(true);
        chart->legend()->setAlignment(Qt::AlignBottom);
    }
    // Values on the bars while they can be read; a crowd of bars would bury them in each other.
    int bars = 0;
    for (QBarSet* set : series->barSets()) bars += set->count();
    // The count is over all sets: 12 rows × 5 columns is 60 bars and still shows values, 13 × 5
    // does not.
    series->setLabelsVisible(bars <= 60);
    // Enough significant digits that the already rounded values are shown in full rather than cut
    // short.
    series->setLabelsPrecision(12);
    // Labels sit inside stacked segments (hence the white label colour above) and above plain
    // bars.
    series->setLabelsPosition(series->type() == QAbstractSeries::SeriesTypeStackedBar
                                  ? QAbstractBarSeries::LabelsCenter
                                  : QAbstractBarSeries::LabelsOutsideEnd);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis;
    categories->append(t.rows);
    categories->setLabelsFont(LabelFont());
    // A table with no items still gets its categories, only without an axis title.
    if (!t.by.isEmpty()) {
        categories->setTitleText(Statistics::ItemName(t.by[0]));
        categories->setTitleFont(LabelFont());
    }
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    QValueAxis* values = ValueAxis(top, m);
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    return chart;
}

void RenderChart(QChart* chart, QPainter* painter, const QRectF& target) {
    // A chart draws only inside a scene; the scene lends it for this one drawing.
    QGraphicsScene scene;
    // The chart's scene and parent are saved so that a chart shown in a view can be returned to it
    // after this drawing.
    QGraphicsItem* oldParent = chart->parentItem();
    QGraphicsScene* oldScene = chart->scene();
    if (oldScene) oldScene->removeItem(chart);
    scene.addItem(chart);
    const QSizeF oldSize = chart->size();
    // The chart is laid out at the target's size so it fills the rectangle instead of being scaled
    // from its old size.
    chart->resize(target.size());
    scene.setSceneRect(QRectF(QPointF(0, 0), target.size()));
    chart->setPos(0, 0);
    scene.render(painter, target, scene.sceneRect());
    // The chart is taken out before the local scene is destroyed, because a scene deletes the
    // items it still holds. A chart that had no scene before leaves with none and stays the
    // caller's.
    scene.removeItem(chart);
    chart->resize(oldSize);
    if (oldScene) {
        oldScene->addItem(chart);
        if (oldParent) chart->setParentItem(oldParent);
    }
}

QImage ChartImage(const Table& t, Measure m, ChartKind kind, const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The chart is made for the screen target; the unique_ptr deletes it after drawing, since
    // RenderChart leaves it outside any scene.
    std::unique_ptr<QChart> chart(MakeChart(t, m, kind));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    RenderChart(chart.get(), &p, QRectF(QPointF(0, 0), QSizeF(size)));
    // The painter is ended before the image is returned, so all drawing is in it.
    p.end();
    return image;
}

}  // namespace Stats
