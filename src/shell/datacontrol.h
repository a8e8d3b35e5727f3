// The data-source control that windows and bound grids share, over the store's engine.
#pragma once

#include "engine.h"

#include <QObject>
#include <QString>

#include <memory>

// A data-source control: what windows and bound grids share. Setting DatabaseName/RecordSource
// does not open anything; Refresh() opens the source anew on its first record and emits refreshed().
class DataControl : public QObject {
    Q_OBJECT
  public:
    explicit DataControl(QObject* parent = nullptr);
    ~DataControl() override;
    QString DatabaseName() const;
    void SetDatabaseName(const QString& path);
    QString RecordSource() const;
    void SetRecordSource(const QString& source);
    // Opens (or reopens) DatabaseName with RecordSource. Throws EngineError; on failure the
    // previous recordset is closed and Recordset() is null.
    void Refresh();
    Recordset* recordset() const;  // null until a successful Refresh
    void Close();

  signals:
    void refreshed();  // after every successful Refresh (and after Close, with no recordset)

  private:
    QString dbName_, source_;
    std::shared_ptr<Database> db_;
    std::unique_ptr<Recordset> rs_;
};
