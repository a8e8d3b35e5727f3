/*
 * Feeds the preview grid. Rows are appended one by one while the file is read, and finish() then
 * makes them visible in a single insert. Column 0 shows the file line, column 1 shows the action,
 * and the remaining columns show the mapped record columns. A duplicate row's choice is the
 * default unless cycleChoice gave it its own, which is kept by row index in own_. The will* counts
 * and choicesByLine all read these choices over the shown rows only.
 */
#include "previewmodel.h"

#include "catalog.h"

#include <QBrush>
#include <QColor>

namespace Import {

namespace {
const QColor RefusedColour(255, 205, 205);  // a cell or row the import refuses
const QColor NoticeColour(255, 240, 180);   // a value to be added to its list, a duplicate
}  // namespace

PreviewModel::PreviewModel(QObject* parent) : QAbstractTableModel(parent) {}

void PreviewModel::reset(const QList<int>& recordColumns, bool replaceOffered) {
    beginResetModel();
    rows_.clear();
    shown_ = 0;
    own_.clear();
    columns_ = recordColumns;
    replaceOffered_ = replaceOffered;
    // When a reset withdraws Replace, a default of Replace falls back to Skip, so no row is left
    // with a choice that cannot be offered.
    if (!replaceOffered_ && default_ == Duplicates::Replace) default_ = Duplicates::Skip;
    endResetModel();
}

void PreviewModel::append(const RowResult& row) { rows_.push_back(row); }

void PreviewModel::finish() {
    // Nothing has been appended since the last finish, so no empty insert is signalled. Example:
    // with 5 rows shown and 8 appended, rows 5 to 7 are inserted.
    if (int(rows_.size()) == shown_) return;
    beginInsertRows({}, shown_, int(rows_.size()) - 1);
    shown_ = int(rows_.size());
    endInsertRows();
}

QString PreviewModel::ChoiceText(Duplicates d) {
    switch (d) {
        case Duplicates::Skip:
            return QStringLiteral("跳过");
        case Duplicates::ImportAnyway:
            return QStringLiteral("仍然导入");
        case Duplicates::Replace:
            return QStringLiteral("替换");
    }
    return QString();
}

Duplicates PreviewModel::choice(int i) const { return own_.value(i, default_); }

void PreviewModel::setDefaultChoice(Duplicates d) {
    default_ = (d == Duplicates::Replace && !replaceOffered_) ? Duplicates::Skip : d;
    // A new default wipes every row's own choice, so all duplicate rows follow it, and the whole
    // shown range repaints.
    own_.clear();
    if (shown_ > 0) emit dataChanged(index(0, 0), index(shown_ - 1, columnCount() - 1));
}

void PreviewModel::cycleChoice(int i) {
    // Only a shown duplicate row that is not refused has a choice to cycle; any other index is
    // ignored.
    if (i < 0 || i >= shown_ || !rows_[size_t(i)].duplicate || rows_[size_t(i)].outcome == Outcome::Refused)
        return;
    Duplicates next = Duplicates::Skip;
    switch (choice(i)) {
        case Duplicates::Skip:
            next = Duplicates::ImportAnyway;
            break;
        case Duplicates::ImportAnyway:
            // Without Replace on offer, the cycle has two steps: Skip, ImportAnyway, Skip.
            next = replaceOffered_ ? Duplicates::Replace : Duplicates::Skip;
            break;
        case Duplicates::Replace:
            next = Duplicates::Skip;
            break;
    }
    own_.insert(i, next);
    emit dataChanged(index(i, 0), index(i, columnCount() - 1));
}

QHash<int, Duplicates> PreviewModel::choicesByLine() const {
    QHash<int, Duplicates> out;
    for (int i = 0; i < shown_; ++i)
        if (rows_[size_t(i)].duplicate) out.insert(rows_[size_t(i)].line, choice(i));
    return out;
}

int PreviewModel::willImport() const {
    int n = 0;
    for (int i = 0; i < shown_; ++i) {
        const RowResult& r = rows_[size_t(i)];
        // Refused rows never count. A duplicate counts unless its choice is Skip, so Replace and
        // ImportAnyway both count as imported.
        if (r.outcome != Outcome::Refused && (!r.duplicate || choice(i) != Duplicates::Skip)) ++n;
    }
    return n;
}

int PreviewModel::willSkip() const {
    int n = 0;
    for (int i = 0; i < shown_; ++i) {
        const RowResult& r = rows_[size_t(i)];
        if (r.outcome != Outcome::Refused && r.duplicate && choice(i) == Duplicates::Skip) ++n;
    }
    return n;
}

int PreviewModel::willRefuse() const {
    int n = 0;
    for (int i = 0; i < shown_; ++i)
        if (rows_[size_t(i)].outcome == Outcome::Refused) ++n;
    return n;
}

int PreviewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }
int PreviewModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2 + int(columns_.size());
}

QString PreviewModel::actionText(int i) const {
    const RowResult& r = rows_[size_t(i)];
    if (r.outcome == Outcome::Refused) return QStringLiteral("拒绝");
    if (r.duplicate) return QStringLiteral("重复：") + ChoiceText(choice(i));
    return QStringLiteral("导入");
}

QVariant PreviewModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown_) return {};
    const RowResult& r = rows_[size_t(index.row())];
    const int c = index.column();
    // Grid columns from the third on map to record columns through columns_, offset by two; the
    // value is -1 when there is none.
    const int recordCol = c >= 2 ? columns_.value(c - 2, -1) : -1;
    if (role == Qt::DisplayRole) {
        if (c == 0) return r.line;
        if (c == 1) return actionText(index.row());
        return r.shown.value(recordCol);
    }
    QStringList tips;
    bool refused = false, notice = false;
    if (c == 1) {
        refused = r.outcome == Outcome::Refused;
        notice = !refused && r.duplicate;
        if (!r.reason.isEmpty()) tips << r.reason;
        if (notice) tips << QStringLiteral("双击本行改变对重复记录的处理");
    } else if (c >= 2) {
        for (const CellProblem& p : r.problems) {
            if (p.column != recordCol) continue;
            tips << p.text;
            // An unknown code is only a notice while the row is still imported. On a refused row,
            // and for every other problem, the cell is marked refused.
            if (p.kind == Problem::UnknownCode && r.outcome != Outcome::Refused)
                notice = true;
            else
                refused = true;
        }
        // A duplicate row also marks its name column with a notice and a tip saying that the name
        // already exists.
        if (r.duplicate && recordCol >= 0 &&
            Catalog::RecordColumns()[recordCol].name == Catalog::NameColumn) {
            notice = true;
            tips << QStringLiteral("成果名称已存在");
        }
    }
    if (role == Qt::ToolTipRole) return tips.isEmpty() ? QVariant() : QVariant(tips.join(QLatin1Char('\n')));
    if (role == Qt::BackgroundRole) {
        // Refused takes precedence over notice when a cell has both.
        if (refused) return QBrush(RefusedColour);
        if (notice) return QBrush(NoticeColour);
    }
    if (role == Qt::TextAlignmentRole && c <= 1) return int(Qt::AlignCenter);
    return {};
}

QVariant PreviewModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Vertical headers count from 1, independently of the file line shown in column 0.
    if (o == Qt::Vertical) return section + 1;
    if (section == 0) return QStringLiteral("行号");
    if (section == 1) return QStringLiteral("处理");
    const int rc = columns_.value(section - 2, -1);
    return rc >= 0 ? Catalog::RecordColumns()[rc].name : QString();
}

}  // namespace Import
