// A fresh temporary data folder for one test: the schema, and helpers to seed rows through the store.
#pragma once

#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

#include "catalog.h"

class AppContext;
class QWidget;
class Database;

class TestDataDir {
public:
    // Creates the folder, points the context at it (default unit and user names) and, unless
    // createSchema is false, creates VURN.MDB with the whole schema.
    explicit TestDataDir(bool createSchema = true);
    ~TestDataDir();
    // The application context of the test, pointed at the folder.
    AppContext& ctx();
    QString path() const;    // the data folder
    QString dbPath() const;  // the database file
    std::shared_ptr<Database> db();  // opens the file (once per TestDataDir)

    // Appends one 科研成果 record; keys are column names, values as Field::SetValue takes them.
    void addRecord(const QMap<QString, QVariant>& values);
    // Appends n records named "成果1".."成果n" (and any extra fields given for every record).
    void addRecords(int n, const QMap<QString, QVariant>& extra = {});
    // Appends code rows ("1", name1), ("2", name2)… to a code table.
    void addCodes(const QString& table, const QStringList& names);
    // Number of rows in a table, read through SQLite directly.
    int count(const QString& table);
    // A column's values in rowid order, as texts ("<null>" for Null), read through SQLite directly.
    QStringList column(const QString& table, const QString& col);

private:
    QTemporaryDir dir_;
    std::unique_ptr<AppContext> ctx_;
    std::shared_ptr<Database> db_;
};

// The column that tests add to the catalog to show that a field added there reaches every layer:
// 合作单位, TEXT(20), placed after the designed controls, the 13th query item.
Catalog::ColumnDef PartnerColumn();
// The record columns with PartnerColumn() appended.
QList<Catalog::ColumnDef> RecordColumnsWithPartner();

// Types text as an input method would: one key event per character (also for Chinese text).
void TypeText(QWidget* w, const QString& text);

// The folder of the test's own sources (fixtures), from QUELVAR_TEST_SOURCE_DIR.
QString TestSourceDir();
