#include "datacontrol.h"

DataControl::DataControl(QObject* parent) : QObject(parent) {}
DataControl::~DataControl() = default;

QString DataControl::DatabaseName() const { return dbName_; }
void DataControl::SetDatabaseName(const QString& path) { dbName_ = path; }
QString DataControl::RecordSource() const { return source_; }
void DataControl::SetRecordSource(const QString& source) { source_ = source; }

void DataControl::Refresh() {
    rs_.reset();
    try {
        // Opened anew each time, so that a file replaced meanwhile (a restored copy) is the one read.
        db_.reset();
        db_ = Database::OpenDatabase(dbName_);
        rs_ = db_->OpenRecordset(source_);
    } catch (...) {
        rs_.reset();
        throw;
    }
    emit refreshed();
}

Recordset* DataControl::recordset() const { return rs_.get(); }

void DataControl::Close() {
    rs_.reset();
    db_.reset();
    emit refreshed();
}
