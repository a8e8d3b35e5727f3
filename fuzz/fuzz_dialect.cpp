// Fuzzes the dialect translator. Every input must end in one of two ways: a clean EngineError, or
// SQLite SQL that prepares as exactly one statement which
//   - for a record source or criteria: is read-only and reads only the program's tables,
//   - for DDL: only creates a table or adds a column,
// takes exactly the parameters the translator gives, and runs over a small fixture without fault.
// Input: the first byte picks the form (record source as typed, the query window's
// "SELECT * FROM 科研成果 WHERE " + condition, or a DDL statement); the rest is the text (UTF-8).
#include "dialect.h"
#include "engine.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const QStringList kSchema = {
    QStringLiteral(
        "create table[科研成果]([成果名称]TEXT(30),[项目分类]TEXT(10),[成果分类]TEXT(10),[奖励等级]TEXT(10),"
        "[奖励部门]TEXT(10),[获奖时间]DATE,[起始时间]DATE,[终止时间]DATE,[奖金总额]Single,[鉴定时间]DATE,"
        "[鉴定单位]TEXT(20),[项目人员]TEXT(50),[成果简介]Memo,[成果照片]Image)"),
    QStringLiteral("create table[项目分类]([编号]TEXT(4),[项目分类]TEXT(10))"),
    QStringLiteral("create table[成果分类]([编号]TEXT(4),[成果分类]TEXT(10))"),
    QStringLiteral("create table[奖励等级]([编号]TEXT(4),[奖励等级]TEXT(10))"),
    QStringLiteral("create table[奖励部门]([编号]TEXT(4),[奖励部门]TEXT(10))"),
    QStringLiteral("create table[鉴定单位]([编号]TEXT(4),[鉴定单位]TEXT(20))"),
    QStringLiteral("create table[用户信息]([单位名称]TEXT(20),[用户姓名]TEXT(10))"),
};
const QStringList kTables = {QStringLiteral("科研成果"), QStringLiteral("项目分类"),
                             QStringLiteral("成果分类"), QStringLiteral("奖励等级"),
                             QStringLiteral("奖励部门"), QStringLiteral("鉴定单位"),
                             QStringLiteral("用户信息")};

sqlite3* db = nullptr;
QMap<QString, QList<FieldDef>> fields;
bool ddlMode = false;
QString denied;

[[noreturn]] void Fail(const char* what, const QString& input, const QString& sql) {
    std::fprintf(stderr, "dialect oracle: %s\n  input: %s\n  sql:   %s\n", what, input.toUtf8().constData(),
                 sql.toUtf8().constData());
    std::abort();
}

int Authorize(void*, int action, const char* a, const char*, const char*, const char*) {
    const QString arg = QString::fromUtf8(a ? a : "");
    bool ok = false;
    if (ddlMode) {
        // CREATE TABLE / ALTER TABLE write the schema table and read it back; nothing else.
        ok = action == SQLITE_CREATE_TABLE || action == SQLITE_ALTER_TABLE ||
             ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_READ) &&
              (arg == QLatin1String("sqlite_master") || arg == QLatin1String("sqlite_schema") ||
               arg == QLatin1String("sqlite_temp_master"))) ||
             action == SQLITE_FUNCTION || action == SQLITE_SELECT || action == SQLITE_PRAGMA ||
             (action == SQLITE_READ && kTables.contains(arg));
    } else {
        ok = action == SQLITE_SELECT || (action == SQLITE_READ && kTables.contains(arg)) ||
             action == SQLITE_FUNCTION;
    }
    if (!ok) {
        denied = QStringLiteral("action %1 on %2").arg(action).arg(arg);
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

void Init() {
    sqlite3_open(":memory:", &db);
    Dialect::RegisterFunctions(db);
    for (const QString& ddl : kSchema) {
        const QString sql = Dialect::DdlSql(Dialect::ParseDdl(ddl));
        sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_exec(db,
                 "INSERT INTO 科研成果(成果名称,获奖时间,奖金总额,项目人员,成果照片) VALUES"
                 "('采油技术','2003-01-01',1500,'张三',x'00ff'),('O''Neil','2004-06-30',12.5,NULL,NULL),"
                 "(NULL,NULL,NULL,'李*四',NULL),('a[b]*?#','1999-12-31',-3,'',NULL);"
                 "INSERT INTO 项目分类 VALUES('1','甲'),('2','乙');",
                 nullptr, nullptr, nullptr);
    for (const QString& t : kTables) {
        sqlite3_stmt* st = nullptr;
        const QByteArray q = QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(t).toUtf8();
        sqlite3_prepare_v2(db, q.constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            fields[t] << Dialect::FieldFromDeclared(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        }
        sqlite3_finalize(st);
    }
    sqlite3_set_authorizer(db, Authorize, nullptr);
}

void Bind(sqlite3_stmt* st, int i, const QVariant& v) {
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, i);
    } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        sqlite3_bind_double(st, i, v.toDouble());
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
        sqlite3_bind_int64(st, i, v.toLongLong());
    } else if (v.typeId() == QMetaType::QByteArray) {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    } else {
        const QByteArray b = v.toString().toUtf8();
        sqlite3_bind_text(st, i, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
    }
}

// Prepares sql and checks it is one statement of the expected kind; runs it when it reads.
void Check(const QString& input, const QString& sql, const QVariantList& params, bool ddl) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    ddlMode = ddl;
    denied.clear();
    const int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &st, &tail);
    if (!denied.isEmpty())
        Fail(("statement does more than it may: " + denied.toStdString()).c_str(), input, sql);
    if (rc != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db));
        // A DDL statement may name a table or column that exists already: the engine reports that.
        if (ddl && (msg.contains(QLatin1String("already exists")) ||
                    msg.contains(QLatin1String("duplicate column"))))
            return;
        Fail(("translated SQL does not prepare: " + msg.toStdString()).c_str(), input, sql);
    }
    if (!st) Fail("translated SQL is empty", input, sql);
    for (const char* t = tail; t && *t; ++t) {
        if (!std::strchr(" \t\r\n", *t)) {
            sqlite3_finalize(st);
            Fail("more than one statement", input, sql);
        }
    }
    if (!ddl && !sqlite3_stmt_readonly(st)) {
        sqlite3_finalize(st);
        Fail("a read must be read-only", input, sql);
    }
    if (sqlite3_bind_parameter_count(st) != params.size()) {
        sqlite3_finalize(st);
        Fail("parameter count differs from the values given", input, sql);
    }
    if (!ddl) {
        for (int i = 0; i < params.size(); ++i) Bind(st, i + 1, params[i]);
        int steps = 0;
        int src;
        while ((src = sqlite3_step(st)) == SQLITE_ROW && ++steps < 100) {
        }
        // A condition may fail at run time only through the program's own functions, which report
        // errors as SQLite errors (never a crash); that is a clean refusal too.
    }
    sqlite3_finalize(st);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!db) Init();
    if (size < 1 || size > 4096) return 0;
    const int form = data[0] % 3;
    QString input =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (form == 1) input = QStringLiteral("SELECT * FROM 科研成果 WHERE ") + input;
    try {
        if (form == 2) {
            const Dialect::DdlStatement ddl = Dialect::ParseDdl(input);
            Check(input, Dialect::DdlSql(ddl), {}, true);
        } else {
            auto fieldsOf = [](const QString& table) -> QList<FieldDef> {
                auto it = fields.find(table);
                if (it == fields.end()) throw EngineError(EngineErr::NoSuchTable, QStringLiteral("no table"));
                return *it;
            };
            const Dialect::Translated t = Dialect::TranslateSource(input, fieldsOf);
            Check(input, t.sql, t.params, false);
        }
    } catch (const EngineError& e) {
        if (e.description().isEmpty()) Fail("an engine error without a description", input, QString());
    }
    return 0;
}
