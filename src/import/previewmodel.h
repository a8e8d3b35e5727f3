// The preview grid's rows: every data row of the file as it would be stored, with its problems
// (tool tips, coloured cells) and what the import will do with it. Holds texts only.
#pragma once

#include "importplan.h"

#include <QAbstractTableModel>
#include <vector>

namespace Import {

class PreviewModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    explicit PreviewModel(QObject* parent = nullptr);

    // Columns: 行号, 处理, then the record columns the mapping fills, in stored order.
    void reset(const QList<int>& recordColumns, bool replaceOffered);
    void append(const RowResult& row);
    void finish();  // shows the rows appended since reset()

    const RowResult& row(int i) const { return rows_[size_t(i)]; }
    int rows() const { return int(rows_.size()); }
    // The choice for a duplicate row (the default one unless the row has its own).
    Duplicates choice(int i) const;
    void setDefaultChoice(Duplicates d);
    // The next choice for a duplicate row: 跳过 → 仍然导入 (→ 替换 from another register) → 跳过.
    void cycleChoice(int i);
    QHash<int, Duplicates> choicesByLine() const;
    // What the import will do: rows imported (replaced included), skipped, refused.
    int willImport() const;
    int willSkip() const;
    int willRefuse() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    static QString ChoiceText(Duplicates d);  // 跳过 / 仍然导入 / 替换

  private:
    QString actionText(int i) const;
    std::vector<RowResult> rows_;
    int shown_ = 0;
    QList<int> columns_;
    bool replaceOffered_ = false;
    Duplicates default_ = Duplicates::Skip;
    QHash<int, Duplicates> own_;  // by row index
};

}  // namespace Import
