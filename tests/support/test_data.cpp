/*
 * Builds a per-test data folder in a QTemporaryDir and gives it its own AppContext; by default it
 * also creates a fresh database there. Seeding goes through the application's Database and
 * Recordset layer. count() and column() read the file back with raw read-only SQLite, so checks do
 * not go through that layer. db() opens the database on first use and caches the shared handle.
 * There are also helpers for an extra catalog column and for sending key events.
 */
#include "test_data.h"

#include "appcontext.h"
#include "engine.h"
#include "schema.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QWidget>
#include <vector>
#include <sqlite3.h>

// Members initialise in declaration order, so dir_ exists before ctx_ is pointed at its path.
TestDataDir::TestDataDir(bool createSchema) : ctx_(std::make_unique<AppContext>()) {
    ctx_->setDataDir(QDir::cleanPath(dir_.path()));
    ctx_->setUserInfo(AppContext::DefaultUnitName, AppContext::DefaultUserName);
    if (createSchema) Schema::CreateNewDatabase(path());
}

TestDataDir::~TestDataDir() {
    // A window a test leaves open is unloaded by the test's cleanup(), after this folder is gone,
    // and still holds the context: the context stays alive (closed) until the test program ends.
    static std::vector<std::unique_ptr<AppContext>> kept;
    // The database is closed before the temporary folder is removed along with dir_.
    ctx_->closeDb();
    kept.push_back(std::move(ctx_));
}

AppContext& TestDataDir::ctx() { return *ctx_; }

QString TestDataDir::path() const { return QDir::cleanPath(dir_.path()); }
QString TestDataDir::dbPath() const { return Schema::DatabasePath(path()); }

// Opened on first call only; later calls return the same cached handle.
std::shared_ptr<Database> TestDataDir::db() {
    if (!db_) db_ = Database::OpenDatabase(dbPath());
    return db_;
}

// Each key must name a column of 科研成果. All values are written by the single Update.
void TestDataDir::addRecord(const QMap<QString, QVariant>& values) {
    auto rs = db()->OpenRecordset(QStringLiteral("科研成果"));
    rs->AddNew();
    for (auto it = values.begin(); it != values.end(); ++it) rs->Fields(it.key()).SetValue(it.value());
    rs->Update();
}

// All n inserts are committed together in one transaction. If n is zero or less, the transaction
// still begins and commits but adds nothing.
void TestDataDir::addRecords(int n, const QMap<QString, QVariant>& extra) {
    auto d = db();
    d->BeginTrans();
    auto rs = d->OpenRecordset(QStringLiteral("科研成果"));
    for (int i = 1; i <= n; ++i) {
        rs->AddNew();
        rs->Fields(QStringLiteral("成果名称")).SetValue(QStringLiteral("成果%1").arg(i));
        // Extra fields are set after the name, so an extra 成果名称 key replaces "成果i".
        for (auto it = extra.begin(); it != extra.end(); ++it) rs->Fields(it.key()).SetValue(it.value());
        rs->Update();
    }
    d->CommitTrans();
}

void TestDataDir::addCodes(const QString& table, const QStringList& names) {
    auto rs = db()->OpenRecordset(table);
    // Numbering continues from the current row count; with 2 rows already present, the new names
    // get codes "3", "4" and so on. Fields 0 and 1 are taken by position as code and name.
    int i = rs->RecordCount();
    for (const QString& n : names) {
        rs->AddNew();
        rs->Fields(0).SetValue(QString::number(++i));
        rs->Fields(1).SetValue(n);
        rs->Update();
    }
}

namespace {
// f runs only if the read-only open succeeded. sqlite3_close is called either way, because
// sqlite3_open_v2 can return a handle even on failure, and closing a null handle does nothing.
template <typename F>
void WithSqlite(const QString& file, F f) {
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(file.toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) f(h);
    sqlite3_close(h);
}
}  // namespace

int TestDataDir::count(const QString& table) {
    // -1 means the file could not be opened or the query failed, which keeps it distinct from an
    // empty table's 0.
    int n = -1;
    WithSqlite(dbPath(), [&](sqlite3* h) {
        sqlite3_stmt* st = nullptr;
        // The table name is double-quoted as an SQL identifier, so Chinese names work unescaped.
        const QByteArray sql = QStringLiteral("SELECT count(*) FROM \"%1\"").arg(table).toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    });
    return n;
}

QStringList TestDataDir::column(const QString& table, const QString& col) {
    QStringList out;
    WithSqlite(dbPath(), [&](sqlite3* h) {
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY rowid").arg(col, table).toUtf8();
        // If prepare fails, the result is an empty list.
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK) return;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Null fields get a marker text, so they can be told apart from stored text values.
            if (sqlite3_column_type(st, 0) == SQLITE_NULL)
                out << QStringLiteral("<null>");
            else
                out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
    });
    return out;
}

QString TestSourceDir() { return qEnvironmentVariable("QUELVAR_TEST_SOURCE_DIR"); }

Catalog::ColumnDef PartnerColumn() {
    Catalog::ColumnDef partner;
    partner.name = QStringLiteral("合作单位");
    partner.type = FieldType::Text;
    partner.width = 20;
    partner.editor = Catalog::Editor::Line;
    partner.designIndex = -1;
    partner.queryOrder = 12;
    partner.label = partner.name;
    return partner;
}

QList<Catalog::ColumnDef> RecordColumnsWithPartner() {
    QList<Catalog::ColumnDef> columns = Catalog::RecordColumns();
    columns << PartnerColumn();
    return columns;
}

// Each QChar is sent as a press/release pair with key code 0 and the character as the event text.
void TypeText(QWidget* w, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}
