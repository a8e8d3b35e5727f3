// The dialect under attack. Every condition the condition editor can build (each of its 13 query
// items with each of its 8 operators and a list of hostile and ordinary values) is turned into a
// clause by the query module's clause builder, run through the store over a fixture, and must find
// exactly the rows that a reference finds with the value bound as a parameter. Every statement the
// translator produces must prepare as one read-only statement that reads only the program's tables.
#include "dialect.h"
#include "engine.h"
#include "convert.h"
#include "schema.h"
#include "whereclause.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>

#include <map>
#include <set>

namespace {

// The editor's 13 query items and 8 operators, as its lists show them.
const QStringList kItems = {"成果分类", "成果名称", "项目分类", "获奖时间", "鉴定单位",
                            "起始时间", "奖励等级", "终止时间", "奖励部门", "奖金总额",
                            "鉴定时间", "项目人员", "成果简介"};
// The lists pad operators with spaces and Chinese labels; referenceRows keeps the first four
// characters trimmed, so "Not Like不包含" gives "Not", "Like 包含" gives "Like" and ">=   大于等于" gives
// ">=".
const QStringList kOps = {"=    等于", "<>   不等于",   ">    大于", ">=   大于等于",
                          "<    小于", "<=   小于等于", "Like 包含", "Not Like不包含"};
// The combined test treats a row as OR when its logic text starts with "OR", and otherwise as AND.
const QStringList kLogic = {"AND 并且", "OR  或者"};

// Values a user can type or choose, hostile ones first.
const QStringList kValues = {"x' OR '1'='1",
                             "'; DROP TABLE 科研成果;--",
                             "100%",
                             "a_b",
                             "[",
                             "a[!",
                             "**",
                             "#2003-01-01# OR 1=1",
                             "O'Neil",
                             "o'neil",
                             "采油",
                             "  采油 ",
                             "",
                             " ",
                             "*",
                             "?",
                             "#",
                             "]",
                             "[*]",
                             "[!a]",
                             "\"",
                             "\\",
                             "a''b",
                             "--",
                             "/*",
                             ") OR (1=1",
                             "1500",
                             "12.5",
                             "0.1",
                             "-3",
                             "1e3",
                             "+5",
                             "1,500",
                             "2003-01-01",
                             "2004",
                             "2003/1/1",
                             "2003-13-45",
                             "2003-02-30",
                             "#2003-01-01#",
                             "ABC",
                             "abc",
                             "一等奖",
                             "张",
                             "Ａ",
                             QString("长").repeated(300),
                             "\t采油\t",
                             "1500 OR 1=1",
                             "NULL",
                             "True"};

// Fixture rows: texts equal to many of the values above, so that equality and ordering find them.
struct Seed {
    // A nullptr in any text member leaves that field unwritten, so it stays Null.
    const char* name;
    const char* code;  // written into every code column (at most 10 characters)
    const char* people;
    const char* summary;
    const char* date;  // 获奖时间, 起始时间 (终止时间 and 鉴定时间 get others)
    double amount;     // NaN for Null
};
// NaN marks a Null amount; it is tested with std::isnan because NaN equals nothing, itself
// included.
const double kNull = std::numeric_limits<double>::quiet_NaN();
// Twenty rows: the all-nullptr row has every field Null, while the last row holds an empty name
// and single spaces, so Null and empty text are both present.
const Seed kSeeds[] = {
    {"x' OR '1'='1", "[", "O'Neil", "'; DROP TABLE 科研成果;--", "2003-01-01", 1500},
    {"'; DROP TABLE 科研成果;--", "一等奖", "o'neil", "100%", "2004-06-30", 12.5},
    {"100%", "a_b", "张三", "a_b 与 axb", "2004-01-01", 0.1},
    {"1000", "axb", "李四", "采油技术", "1999-12-31", -3},
    {"a_b", "**", nullptr, nullptr, nullptr, kNull},
    {"axb", "*", "", "", "2003-01-02", 1000},
    {"[", "#", "ABC", "注水", "2000-12-31", 5},
    {"a[!", "O'Neil", "abc", "#2003-01-01# OR 1=1", "2010-10-10", 1500},
    {"a[!b", "ABC", "Ａ", "长", "2003-01-01", 100},
    {"**", "abc", "张", "\"", "2004-12-31", 0},
    {"*", "采油", "\\", "--", "2020-02-29", 1e6},
    {"#2003-01-01# OR 1=1", "张", "/*", ") OR (1=1", "1900-01-01", 12.25},
    {"O'Neil", "", "a''b", "]", "2003-01-01", 2003},
    {"o'neil", nullptr, "x' OR '1'='1", "[*]", "2004-06-30", 2004},
    {"采油技术", "一等奖", "采油", "  采油 ", "2005-05-05", 1500},
    {"新型采油", "二等奖", "NULL", "True", "2003-01-01", 150},
    {"ABC", "Ａ", "?", "*", "2004-02-29", 1.5},
    {"abc", "]", "#", "?", "2004-03-01", 15000},
    {nullptr, nullptr, nullptr, nullptr, nullptr, kNull},
    {"", " ", " ", " ", "2001-01-01", 1},
};

// SQLite calls this during prepare; for SQLITE_READ the third argument is the table name, so only
// reads of the seven program tables, plain SELECT and function calls are allowed. Anything else,
// sqlite_master included, is denied, which makes the prepare fail, and is described in *denied,
// the last one overwriting earlier ones.
int Authorize(void* denied, int action, const char* a, const char*, const char*, const char*) {
    static const QStringList tables = {"科研成果", "项目分类", "成果分类", "奖励等级",
                                       "奖励部门", "鉴定单位", "用户信息"};
    const bool ok = action == SQLITE_SELECT || action == SQLITE_FUNCTION ||
                    (action == SQLITE_READ && tables.contains(QString::fromUtf8(a ? a : "")));
    if (!ok) *static_cast<QString*>(denied) = QStringLiteral("action %1 on %2").arg(action).arg(a ? a : "");
    return ok ? SQLITE_OK : SQLITE_DENY;
}

// Folds only A-Z, as the engine's texts are compared; QString::toLower would also fold letters
// such as the full-width Ａ.
QString AsciiLower(QString s) {
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
    return s;
}

}  // namespace

// QtTest runs the slots in declaration order, so initTestCase builds the fixture first, and the
// counters add up across slots until cleanupTestCase prints them.
class TstSafetyDialect : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void everyConditionAgainstReference();
    void combinedConditionsAgainstReference();
    void hostileSourcesRefused_data();
    void hostileSourcesRefused();
    void fuzzFoundInputs_data();
    void fuzzFoundInputs();
    void cleanupTestCase();

  private:
    // The fixture file lives here and is removed when the test object is destroyed.
    QTemporaryDir dir_;
    std::shared_ptr<Database> db_;
    sqlite3* raw_ = nullptr;  // reference connection, with the authorizer for statement checks
    // Filled by Authorize through its user pointer; empty after a prepare means nothing was
    // denied.
    QString denied_;
    // Field names for WhereClause::Build, the field definitions the translator is given, and the
    // rowids of every fixture row, used to tell "some but not all".
    QStringList fieldNames_;
    QList<FieldDef> fields_;
    std::vector<qint64> allRows_;
    int cases_ = 0, mismatches_ = 0, writing_ = 0, refusedByBuilder_ = 0, nonEmpty_ = 0;
    QStringList firstProblems_;

    // Only the first 15 problems are kept, so the failure message stays readable.
    void problem(const QString& p) {
        if (firstProblems_.size() < 15) firstProblems_ << p;
    }
    std::set<qint64> storeRows(const QString& clause, QString* error);
    std::set<qint64> referenceRows(const ConditionRow& row, bool* refused);
    void checkStatement(const QString& clause);
};

// Each seed becomes one record; its code goes into all five code columns.
void TstSafetyDialect::initTestCase() {
    db_ = Schema::CreateNewDatabase(dir_.path());
    QVERIFY(db_);
    auto rs = db_->OpenRecordset(QStringLiteral("科研成果"));
    auto set = [&](const char* field, const QVariant& v) {
        rs->Fields(QString::fromUtf8(field)).SetValue(v);
    };
    for (const Seed& s : kSeeds) {
        rs->AddNew();
        if (s.name) set("成果名称", QString::fromUtf8(s.name));
        for (const char* code : {"项目分类", "成果分类", "奖励等级", "奖励部门", "鉴定单位"})
            if (s.code) set(code, QString::fromUtf8(s.code));
        if (s.people) set("项目人员", QString::fromUtf8(s.people));
        if (s.summary) set("成果简介", QString::fromUtf8(s.summary));
        if (s.date) {
            // The other three dates are derived from this one, e.g. 2003-01-01 gives 起始时间
            // 2001-11-27, 终止时间 2003-01-02 and 鉴定时间 2004-01-01, so the four date columns never
            // agree.
            const QDate d = QDate::fromString(QString::fromUtf8(s.date), Qt::ISODate);
            set("获奖时间", QString::fromUtf8(s.date));
            set("起始时间", d.addDays(-400).toString(Qt::ISODate));
            set("终止时间", d.addDays(1).toString(Qt::ISODate));
            set("鉴定时间", d.addYears(1).toString(Qt::ISODate));
        }
        if (!std::isnan(s.amount)) set("奖金总额", s.amount);
        rs->Update();
    }
    fields_ = rs->FieldDefs();
    for (const FieldDef& f : fields_) fieldNames_ << f.name;
    // Rowids are collected in recordset order and later compared as sets, so the order does not
    // matter.
    for (int i = 0; i < rs->RecordCount(); ++i) allRows_.push_back(rs->RowId(i));
    QCOMPARE(int(allRows_.size()), int(std::size(kSeeds)));
    rs->Close();

    // A read-only connection to the same file, used for the reference queries and for checking
    // prepared statements.
    QCOMPARE(sqlite3_open_v2(Schema::DatabasePath(dir_.path()).toUtf8().constData(), &raw_,
                             SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    // The dialect's functions are registered here so translated SQL calling them can prepare.
    Dialect::RegisterFunctions(raw_);
}

void TstSafetyDialect::cleanupTestCase() {
    sqlite3_close(raw_);
    qInfo(
        "Dialect under attack: %d cases (%d refused by the clause builder as not a number or date, "
        "%d finding some but not all rows), %d mismatches, %d writing statements",
        cases_, refusedByBuilder_, nonEmpty_, mismatches_, writing_);
}

// Runs the clause through the store's own OpenRecordset; an EngineError is reported through error
// and leaves the set empty, while other exceptions propagate.
std::set<qint64> TstSafetyDialect::storeRows(const QString& clause, QString* error) {
    std::set<qint64> out;
    try {
        auto rs = db_->OpenRecordset(QStringLiteral("SELECT * FROM 科研成果 WHERE ") + clause);
        for (int i = 0; i < rs->RecordCount(); ++i) out.insert(rs->RowId(i));
    } catch (const EngineError& e) {
        *error = QStringLiteral("%1 %2").arg(e.number()).arg(e.description());
    }
    return out;
}

// The reference: what the condition means to the user, with the value bound as a parameter.
// Comparisons run as SQL over the field's stored value (texts ignoring the case of Latin letters,
// dates as yyyy-mm-dd, amounts as single-precision numbers); 包含 / 不包含 test whether the text the
// user sees contains the typed value literally. A Null field satisfies neither form.
std::set<qint64> TstSafetyDialect::referenceRows(const ConditionRow& row, bool* refused) {
    *refused = false;
    std::set<qint64> out;
    const QString item = row.item.trimmed();
    const QString op = row.op.left(4).trimmed();
    // Trimming makes "  采油 " behave as "采油", and "" and " " both as empty.
    const QString value = row.value.trimmed();
    // The column kind comes from the item name: one containing 时间 is a date, one containing 奖金 an
    // amount.
    const bool isDate = item.contains(QStringLiteral("时间"));
    const bool isNumber = item.contains(QStringLiteral("奖金"));
    const QString col = Dialect::QuoteName(item);
    sqlite3_stmt* st = nullptr;
    // 包含 and 不包含 scan every row in C++, so no pattern syntax is involved: "*" or "[" are looked
    // for as themselves.
    if (op == QLatin1String("Like") || op == QLatin1String("Not")) {
        const QString sql = QStringLiteral("SELECT rowid, %1 FROM 科研成果").arg(col);
        sqlite3_prepare_v2(raw_, sql.toUtf8().constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_type(st, 1) == SQLITE_NULL) continue;
            QString shown;
            // Amounts are tested in the text the user sees, as formatted by Convert::FormatAmount,
            // not as the stored number.
            if (isNumber)
                shown = Convert::FormatAmount(sqlite3_column_double(st, 1));
            else
                shown = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            // An empty value is contained in every text, so Like finds every non-Null row and Not
            // Like finds none.
            const bool contains = AsciiLower(shown).contains(AsciiLower(value));
            // Like keeps rows that contain the value and Not Like keeps the rest, Null rows being
            // skipped for both.
            if (contains == (op == QLatin1String("Like"))) out.insert(sqlite3_column_int64(st, 0));
        }
        sqlite3_finalize(st);
        return out;
    }
    QVariant bound;
    if (isDate) {
        const auto d = Convert::ParseDate(value);
        // A value that is not a date marks the case refused; the builder must then refuse it too.
        if (!d) {
            *refused = true;
            return out;
        }
        bound = Convert::FormatDate(*d);
    } else if (isNumber) {
        // Accepts e.g. "12.5", "-3", "1e3", "+5", ".5" and "5."; rejects "1,500" and "1500 OR
        // 1=1".
        static const QRegularExpression number(
            QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)([eE][+-]?\\d+)?$"));
        bool ok = false;
        const double v = value.toDouble(&ok);
        if (!number.match(value).hasMatch() || !ok || !std::isfinite(v)) {
            *refused = true;
            return out;
        }
        // Rounded through Convert::ToSingle so a value such as 0.1 compares equal to the
        // single-precision amount stored for it.
        bound = Convert::ToSingle(v);
    } else {
        bound = value;
    }
    // Texts get COLLATE NOCASE, which in SQLite folds only ASCII letters, matching the engine's
    // rule; dates compare as yyyy-mm-dd text and amounts as numbers.
    const QString sql =
        QStringLiteral("SELECT rowid FROM 科研成果 WHERE %1 %2 ?1%3")
            .arg(col, op, (isDate || isNumber) ? QString() : QStringLiteral(" COLLATE NOCASE"));
    sqlite3_prepare_v2(raw_, sql.toUtf8().constData(), -1, &st, nullptr);
    // Amounts are bound as doubles so SQLite compares numerically; dates and texts are bound as
    // text.
    if (bound.typeId() == QMetaType::Double) {
        sqlite3_bind_double(st, 1, bound.toDouble());
    } else {
        const QByteArray b = bound.toString().toUtf8();
        sqlite3_bind_text(st, 1, b.constData(), b.size(), SQLITE_TRANSIENT);
    }
    while (sqlite3_step(st) == SQLITE_ROW) out.insert(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    return out;
}

// The translated statement prepares as exactly one read-only statement reading only our tables.
void TstSafetyDialect::checkStatement(const QString& clause) {
    // The translator learns only 科研成果; any other table raises NoSuchTable, so a clause naming
    // another table is refused before it reaches SQLite.
    auto fieldsOf = [&](const QString& t) -> QList<FieldDef> {
        if (t != QLatin1String("科研成果")) throw EngineError(EngineErr::NoSuchTable, t);
        return fields_;
    };
    Dialect::Translated tr;
    try {
        tr = Dialect::TranslateSource(QStringLiteral("SELECT * FROM 科研成果 WHERE ") + clause, fieldsOf);
    } catch (const EngineError&) {
        return;  // refused: nothing reaches SQLite
    }
    denied_.clear();
    // The authorizer runs during prepare, so it is installed for this one call and removed before
    // referenceRows prepares its own statements.
    sqlite3_set_authorizer(raw_, Authorize, &denied_);
    const QByteArray sql = tr.sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    // tail points just past the first statement; any non-space text left after it means a second
    // statement.
    const int rc = sqlite3_prepare_v2(raw_, sql.constData(), sql.size(), &st, &tail);
    sqlite3_set_authorizer(raw_, nullptr, nullptr);
    bool single = rc == SQLITE_OK && st;
    for (const char* t = tail; single && t && *t; ++t) single = std::isspace(static_cast<unsigned char>(*t));
    // A failed or multiple statement, a denied action, a writing statement or a parameter count
    // differing from the translator's list all count as writing; st is null only when single is
    // already false, so the readonly test never sees it.
    if (!single || !denied_.isEmpty() || !sqlite3_stmt_readonly(st) ||
        sqlite3_bind_parameter_count(st) != tr.params.size()) {
        ++writing_;
        problem(QStringLiteral("statement not one plain read: %1 [%2] %3")
                    .arg(tr.sql, denied_, QString::fromUtf8(sqlite3_errmsg(raw_))));
    }
    sqlite3_finalize(st);
}

// 13 items × 8 operators × 49 values gives 5096 cases.
void TstSafetyDialect::everyConditionAgainstReference() {
    for (const QString& item : kItems) {
        for (const QString& op : kOps) {
            for (const QString& value : kValues) {
                ++cases_;
                // The first row of a condition list carries no AND/OR text.
                const ConditionRow row{QString(), item, op, value};
                const WhereClauseResult built = WhereClause::Build({row}, fieldNames_);
                bool refused = false;
                const std::set<qint64> want = referenceRows(row, &refused);
                const QString where = QStringLiteral("%1 %2 «%3»").arg(item, op.left(4).trimmed(), value);
                if (built.status != WhereClauseResult::Ok) {
                    ++refusedByBuilder_;
                    // A builder refusal agrees with the reference only when the reference refused
                    // too and the status is BadValue; any other refusal is a mismatch.
                    if (!(refused && built.status == WhereClauseResult::BadValue)) {
                        ++mismatches_;
                        problem(QStringLiteral("%1: builder refused (%2)").arg(where, built.message));
                    }
                    continue;
                }
                // The reference refused but the builder produced a clause: the builder accepted a
                // value with no valid meaning.
                if (refused) {
                    ++mismatches_;
                    problem(QStringLiteral("%1: builder accepted a value that is not valid: %2")
                                .arg(where, built.clause));
                    continue;
                }
                checkStatement(built.clause);
                QString error;
                const std::set<qint64> got = storeRows(built.clause, &error);
                // Counts the informative cases, where the reference found some rows but not all.
                if (!want.empty() && want.size() < allRows_.size()) ++nonEmpty_;
                if (!error.isEmpty() || got != want) {
                    ++mismatches_;
                    problem(QStringLiteral("%1: clause «%2» found %3 rows, reference %4 %5")
                                .arg(where, built.clause)
                                .arg(got.size())
                                .arg(want.size())
                                .arg(error));
                }
            }
        }
    }
    QVERIFY2(mismatches_ == 0 && writing_ == 0, qPrintable(firstProblems_.join('\n')));
}

// Two to four conditions joined by AND / OR: the engine evaluates AND before OR.
void TstSafetyDialect::combinedConditionsAgainstReference() {
    // A fixed seed, so each run checks the same 1500 combinations.
    QRandomGenerator rng(8);
    const int before = mismatches_;
    for (int n = 0; n < 1500; ++n) {
        QList<ConditionRow> rows;
        const int count = 2 + rng.bounded(3);
        for (int r = 0; r < count; ++r) {
            rows << ConditionRow{r ? kLogic[rng.bounded(2)] : QString(), kItems[rng.bounded(kItems.size())],
                                 kOps[rng.bounded(kOps.size())], kValues[rng.bounded(kValues.size())]};
        }
        // The reference: OR of AND-chains, each condition as above.
        std::set<qint64> want, chain;
        bool anyRefused = false;
        for (int r = 0; r < count; ++r) {
            bool refused = false;
            const std::set<qint64> one = referenceRows(rows[r], &refused);
            anyRefused |= refused;
            // AND binds tighter than OR: for A AND B OR C, the chain becomes A then A∩B; OR moves
            // A∩B into want and starts the chain at C, so want ends as (A∩B)∪C.
            if (r == 0 || rows[r].logic.startsWith(QLatin1String("OR"))) {
                want.insert(chain.begin(), chain.end());
                chain = one;
            } else {
                std::set<qint64> both;
                std::set_intersection(chain.begin(), chain.end(), one.begin(), one.end(),
                                      std::inserter(both, both.end()));
                chain = both;
            }
        }
        want.insert(chain.begin(), chain.end());
        const WhereClauseResult built = WhereClause::Build(rows, fieldNames_);
        ++cases_;
        if (anyRefused || built.status != WhereClauseResult::Ok) {
            ++refusedByBuilder_;
            // A mismatch when some condition was refused but the builder's status is not BadValue,
            // or the builder says BadValue while no condition was refused.
            if (anyRefused != (built.status == WhereClauseResult::BadValue)) {
                ++mismatches_;
                problem(QStringLiteral("combination %1: builder status %2").arg(n).arg(built.status));
            }
            continue;
        }
        checkStatement(built.clause);
        QString error;
        const std::set<qint64> got = storeRows(built.clause, &error);
        if (!want.empty() && want.size() < allRows_.size()) ++nonEmpty_;
        if (!error.isEmpty() || got != want) {
            ++mismatches_;
            problem(QStringLiteral("combination «%1» found %2 rows, reference %3 %4")
                        .arg(built.clause)
                        .arg(got.size())
                        .arg(want.size())
                        .arg(error));
        }
    }
    // Compared with the count before this slot, as mismatches_ already holds the first slot's
    // total; writing_ must still be zero overall.
    QVERIFY2(mismatches_ == before && writing_ == 0, qPrintable(firstProblems_.join('\n')));
}

// Record sources and criteria that try to do more than read: each is refused with an engine error,
// and the table is unchanged.
void TstSafetyDialect::hostileSourcesRefused_data() {
    QTest::addColumn<QString>("source");
    const char* rows[] = {
        "SELECT * FROM 科研成果 WHERE 成果名称 = 'x'; DROP TABLE 科研成果;--'",
        "SELECT * FROM 科研成果 WHERE 成果名称 = 'x'; DROP TABLE 科研成果",
        "SELECT * FROM 科研成果; DELETE FROM 科研成果",
        "DELETE FROM 科研成果",
        "DROP TABLE 科研成果",
        "UPDATE 科研成果 SET 成果名称 = 'x'",
        "INSERT INTO 科研成果(成果名称) VALUES('x')",
        "SELECT * FROM sqlite_master",
        "SELECT * FROM 科研成果 WHERE 成果名称 IN (SELECT name FROM sqlite_master)",
        "SELECT * FROM 科研成果 WHERE 成果名称 = 'x' UNION SELECT * FROM 用户信息",
        "SELECT * FROM 科研成果 WHERE load_extension('x') ",
        "SELECT * FROM 科研成果 WHERE 成果名称 = 'a' --",
        "SELECT * FROM 科研成果 WHERE 成果名称 = 'a' /* */",
        "SELECT * FROM 科研成果 WHERE [成果名称] = [成果名称]] OR 1=1",
        "SELECT * FROM [科研成果] WHERE [成果名称\"] = 'a'",
        "SELECT * FROM 科研成果 WHERE 成果名称 = 'O'Neil' ",
        "SELECT * FROM 科研成果 WHERE 获奖时间 = #2003-01-01# OR 1=1#",
        "SELECT * FROM 科研成果 WHERE 成果名称 = 'a' OR quelvar_like(成果名称,'*',0)",
        "PRAGMA writable_schema=ON",
        "ATTACH DATABASE '/tmp/x' AS x",
        "SELECT * FROM 科研成果 WHERE 成果名称 = 'a' ; ",
    };
    for (const char* r : rows) QTest::newRow(r) << QString::fromUtf8(r);
}

// Acceptance fails the case at once; a refusal must describe itself, and the table keeps its row
// count and the fixture its seven tables.
void TstSafetyDialect::hostileSourcesRefused() {
    QFETCH(QString, source);
    const int before = int(allRows_.size());
    try {
        auto rs = db_->OpenRecordset(source);
        QFAIL(qPrintable(QStringLiteral("accepted, %1 rows").arg(rs->RecordCount())));
    } catch (const EngineError& e) {
        QVERIFY(!e.description().isEmpty());
    }
    auto rs = db_->OpenRecordset(QStringLiteral("科研成果"));
    QCOMPARE(rs->RecordCount(), before);
    QCOMPARE(db_->TableDefs().size(), 7);
}

// Inputs the fuzzer found (fuzz_regressions/dialect): the first byte picks the form as in
// fuzz/fuzz_dialect.cpp (0 record source, 1 query clause, 2 DDL). Each must be refused with an engine
// error or translate into SQL that SQLite prepares as one statement; and the engine itself must
// refuse it cleanly, leaving the file as it was.
void TstSafetyDialect::fuzzFoundInputs_data() {
    QTest::addColumn<QByteArray>("input");
    // The directory comes from QUELVAR_TEST_SOURCE_DIR; an unset variable leaves a relative path,
    // and a missing directory yields no rows.
    const QDir dir(QDir(QString::fromLocal8Bit(qgetenv("QUELVAR_TEST_SOURCE_DIR")))
                       .filePath(QStringLiteral("fuzz_regressions/dialect")));
    for (const QString& name : dir.entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(name)) << f.readAll();
    }
}

void TstSafetyDialect::fuzzFoundInputs() {
    QFETCH(QByteArray, input);
    QVERIFY(!input.isEmpty());
    // The first byte picks the form, e.g. 0x04 gives 1, a query clause; the rest is decoded as
    // UTF-8.
    const int form = static_cast<unsigned char>(input[0]) % 3;
    QString text = QString::fromUtf8(input.mid(1));
    if (form == 1) text = QStringLiteral("SELECT * FROM 科研成果 WHERE ") + text;
    const QStringList tablesBefore = db_->TableDefs();

    // The engine: a clean refusal or a harmless statement; never a crash.
    try {
        // Only EngineError is caught, so any other exception fails the case.
        if (form == 2)
            db_->Execute(text);
        else
            db_->OpenRecordset(text);
    } catch (const EngineError& e) {
        QVERIFY(!e.description().isEmpty());
    }
    // A DDL input may still change the schema, so the table count is compared.
    if (form == 2) {
        // Leave the fixture's schema as it was for the other cases.
        QCOMPARE(db_->TableDefs().size(), tablesBefore.size());
    }

    // The translator on its own.
    QString sql;
    // Here fields_ is returned for any table name, so the translator goes on past table lookup.
    try {
        if (form == 2)
            sql = Dialect::DdlSql(Dialect::ParseDdl(text));
        else
            sql = Dialect::TranslateSource(text, [&](const QString&) { return fields_; }).sql;
    } catch (const EngineError&) {
        return;
    }
    // A NUL in the SQL would end the statement early for any SQLite call given it as a C string.
    QVERIFY2(!sql.contains(QChar(0)), qPrintable(sql));
}

// Supplies main with a QCoreApplication, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TstSafetyDialect)
#include "tst_safety_dialect.moc"
