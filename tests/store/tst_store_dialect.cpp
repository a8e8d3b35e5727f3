// The query dialect: WHERE clauses as the condition editor writes them, Like patterns, and the
// statements the translator must refuse.
#include "dialect.h"
#include "engine.h"
#include "schema.h"

#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

namespace {

// One fixture record; a null pointer or an invalid QVariant leaves that field unset, so it is null
// in the table, unlike "" which stores an empty string.
struct Row {
    const char* name;
    const char* project;
    const char* level;
    const char* awarded;
    QVariant amount;
    const char* people;
    const char* summary;
    const char* appraised;
    const char* appraiser;
};

// Records 1..6 of the fixture.
const Row kRows[] = {
    {"采油技术研究", "国家级", "一等奖", "2003-01-01", 1500.0, "张三、李四", "注水开发", "2000-06-01", "X"},
    {"O'Neil method", "", "二等奖", "2002-12-31", 12.5, "王五", nullptr, "2001-01-01", "Y"},
    {"abc项目", "", "一等奖", "2004-05-06", 100.0, nullptr, "注水井*测试", nullptr, nullptr},
    {"ABC-7", "省部级", "三等奖", "2005-07-08", 999.5, "张伟", nullptr, "2000-12-31", "X"},
    {"a*b", nullptr, nullptr, nullptr, QVariant(), "Smith", nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, QVariant(), nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

class TestStoreDialect : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    // Created once in initTestCase and shared by every test; refused and valuesStayValues check it
    // still holds its six rows and seven tables.
    std::shared_ptr<Database> db_;

    // Record numbers (1-based) of the rows a statement selects.
    QList<int> Matching(const QString& statement) {
        // Maps each selected row to its 1-based position in the unfiltered table by comparing
        // RowId; e.g. selecting "O'Neil method" matches k = 1 and gives 2. The list follows the
        // selection's row order, so expected lists assume table order.
        auto rs = db_->OpenRecordset(statement);
        auto all = db_->OpenRecordset("科研成果");
        QList<int> out;
        for (int i = 0; i < rs->RecordCount(); ++i)
            for (int k = 0; k < all->RecordCount(); ++k)
                if (all->RowId(k) == rs->RowId(i)) out << k + 1;
        return out;
    }

  private slots:
    // Rows are added in kRows order, so record number n is kRows[n - 1].
    void initTestCase() {
        db_ = Schema::CreateNewDatabase(dir_.path());
        QVERIFY(db_);
        auto rs = db_->OpenRecordset("科研成果");
        auto set = [&](const char* f, const QVariant& v) {
            if (v.isValid()) rs->Fields(QString::fromUtf8(f)).SetValue(v);
        };
        // A null pointer becomes an invalid QVariant, which set skips; "" becomes an empty string,
        // which is how rows 2 and 3 differ from rows 5 and 6 in the "<> empty text" row.
        auto text = [](const char* s) { return s ? QVariant(QString::fromUtf8(s)) : QVariant(); };
        for (const Row& r : kRows) {
            rs->AddNew();
            set("成果名称", text(r.name));
            set("项目分类", text(r.project));
            set("奖励等级", text(r.level));
            set("获奖时间", text(r.awarded));
            set("奖金总额", r.amount);
            set("项目人员", text(r.people));
            set("成果简介", text(r.summary));
            set("鉴定时间", text(r.appraised));
            set("鉴定单位", text(r.appraiser));
            rs->Update();
        }
    }

    void clauses_data() {
        QTest::addColumn<QString>("clause");
        QTest::addColumn<QList<int>>("rows");
        // The clauses the condition editor writes, spacing included.
        QTest::newRow("Like, contains") << " 成果名称 Like  '*采油*' " << QList<int>{1};
        // Rows 1 and 3 are 一等奖, and their dates 2003-01-01 and 2004-05-06 both reach 2003-01-01.
        QTest::newRow("= text AND >= date")
            << " 奖励等级 = '一等奖' AND 获奖时间 >=#2003-01-01# " << QList<int>{1, 3};
        // Row 1 passes on 1500 > 1000; rows 2 (王五) and 5 (Smith) pass Not Like; rows 3 and 6 have
        // null people and are not selected, and row 4 (张伟) fails both.
        QTest::newRow("> number OR Not Like")
            << " 奖金总额 >1000 OR  Not 项目人员 Like  '*张*' " << QList<int>{1, 2, 5};
        // Rows 2 and 3 hold '' and rows 5 and 6 are null, so none of them is selected.
        QTest::newRow("<> empty text") << " 项目分类 <> '' " << QList<int>{1, 4};
        // AND binds first: row 1 has 2000-06-01 and X; row 3 matches on 注水; row 4's 2000-12-31 is
        // not less than itself.
        QTest::newRow("three conditions, AND before OR")
            << " 鉴定时间 <#2000-12-31# AND 鉴定单位 = 'X' OR 成果简介 Like  '*注水*' " << QList<int>{1, 3};
        QTest::newRow("Not Like first") << "  Not 成果名称 Like  '*a*' " << QList<int>{1, 2};
        // Inside Like, # matches one digit rather than delimiting a date, so the pattern needs a
        // digit on each side of 2004, which no row's date has.
        QTest::newRow("date under Like: # is one digit") << " 获奖时间 Like  '*#2004#*' " << QList<int>{};
        QTest::newRow("date under Like, plain") << " 获奖时间 Like  '*2004*' " << QList<int>{3};
        QTest::newRow("amount under Like") << " 奖金总额 Like  '*100*' " << QList<int>{3};
        // Only 12.5 and 999.5 contain ".5"; 1500.0 and 100.0 must not.
        QTest::newRow("amount under Like, decimals") << " 奖金总额 Like  '*.5*' " << QList<int>{2, 4};
        QTest::newRow("True") << "True " << QList<int>{1, 2, 3, 4, 5, 6};
        // Values and patterns.
        QTest::newRow("doubled quote") << " 成果名称 = 'O''Neil method' " << QList<int>{2};
        QTest::newRow("= ignores Latin case") << " 成果名称 = 'ABC项目' " << QList<int>{3};
        QTest::newRow("Like ignores Latin case") << " 项目人员 Like '*smith*' " << QList<int>{5};
        QTest::newRow("? one character") << " 成果名称 Like 'abc?" "?' " << QList<int>{3, 4};
        QTest::newRow("# one digit") << " 成果名称 Like 'ABC-#' " << QList<int>{4};
        // Names starting with a or A (rows 3, 4, 5) are excluded, and null row 6 is not selected.
        QTest::newRow("[!…]") << " 成果名称 Like '[!a]*' " << QList<int>{1, 2};
        QTest::newRow("[a-c] range") << " 成果名称 Like '[a-c]*' " << QList<int>{3, 4, 5};
        QTest::newRow("[*] literal star") << " 成果名称 Like 'a[*]b' " << QList<int>{5};
        QTest::newRow("* in the text") << " 成果简介 Like '*[*]*' " << QList<int>{3};
        // #2003-1-1# is the same date as 2003-01-01, so rows 1, 3 and 4 qualify.
        QTest::newRow("date >= with short form") << " 获奖时间 >= #2003-1-1# " << QList<int>{1, 3, 4};
        QTest::newRow("date compared with quoted text") << " 获奖时间 < '2003-01-01' " << QList<int>{2};
        QTest::newRow("single-precision amount =") << " 奖金总额 = 12.5 " << QList<int>{2};
        QTest::newRow("parentheses") << " (奖金总额 > 1000 OR 奖金总额 < 20) AND 项目人员 Like '*王*' "
                                     << QList<int>{2};
        // Read as A OR (B AND C): row 1 has 1500 but 一等奖, so only row 3 (100) is selected.
        QTest::newRow("A OR B AND C")
            << " 奖金总额 = 100 OR 奖金总额 = 1500 AND 奖励等级 = '二等奖' " << QList<int>{3};
        QTest::newRow("Is Null") << " 成果名称 Is Null " << QList<int>{6};
        QTest::newRow("bracketed names, blanks and line breaks")
            << "\t[成果名称]\n=   'a*b'  " << QList<int>{5};
    }
    void clauses() {
        QFETCH(QString, clause);
        QFETCH(QList<int>, rows);
        QCOMPARE(Matching("SELECT * FROM 科研成果 WHERE " + clause), rows);
    }

    void refused_data() {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("error");
        const QString select = "SELECT * FROM 科研成果 WHERE ";
        // Each row names the error number OpenRecordset must throw for that statement.
        QTest::newRow("two statements") << select + "成果名称 = 'x'; DROP TABLE 科研成果" << 3075;
        QTest::newRow("trailing semicolon") << select + "True;" << 3075;
        QTest::newRow("DROP") << "DROP TABLE 科研成果" << 3075;
        QTest::newRow("DELETE") << "DELETE FROM 科研成果" << 3075;
        QTest::newRow("unbalanced quote") << select + " 成果名称 = 'O'Neil' " << 3075;
        QTest::newRow("quote never closed") << select + " 成果名称 Like '*x" << 3075;
        QTest::newRow("comment") << select + " 成果名称 = 'x' -- y" << 3075;
        QTest::newRow("block comment") << select + " /* */ True" << 3075;
        QTest::newRow("unknown field") << select + " 无此字段 = 1" << 3265;
        QTest::newRow("no such table") << "SELECT * FROM 无此表" << 3078;
        QTest::newRow("not a date") << select + " 获奖时间 >= #2003-13-45# " << 3075;
        QTest::newRow("text against an amount") << select + " 奖金总额 > 'abc' " << 3464;
        QTest::newRow("empty WHERE") << select << 3075;
        QTest::newRow("column list") << "SELECT 成果名称 FROM 科研成果" << 3075;
        QTest::newRow("unbalanced parenthesis") << select + " (成果名称 = 'x' " << 3075;
        QTest::newRow("missing operator") << select + " 成果名称 'x' " << 3075;
        QTest::newRow("function call") << select + " length(成果名称) > 1" << 3075;
        QTest::newRow("subquery") << select + " 成果名称 = (SELECT 1)" << 3075;
        QTest::newRow("injected through a value")
            << select + " 成果名称 = 'x' OR '1'='1' ; DROP TABLE 科研成果; --' " << 3075;
        // Five thousand nested parentheses must be turned down with the same error as other
        // malformed input.
        QTest::newRow("deep nesting") << select + QString(5000, u'(') + "True" + QString(5000, u')') << 3075;
    }
    void refused() {
        QFETCH(QString, statement);
        QFETCH(int, error);
        // Stays 0 if nothing is thrown, so an accepted statement fails the comparison below.
        int got = 0;
        try {
            db_->OpenRecordset(statement);
        } catch (const EngineError& e) {
            got = e.number();
            QVERIFY(!e.description().isEmpty());
        }
        QCOMPARE(got, error);
        // After every refusal the table still has its six rows, so no refused statement changed
        // data.
        QCOMPARE(db_->OpenRecordset("科研成果")->RecordCount(), 6);
    }

    // A quoted value is data, whatever it contains.
    void valuesStayValues() {
        // Each value has its quotes doubled before use; % and _ here must stay literal characters,
        // not wildcards, and neither the = nor the Like form selects any row.
        for (const QString v :
             {"x' OR '1'='1", "'; DROP TABLE 科研成果;--", "100%", "a_b", "#2003-01-01# OR 1=1"}) {
            QString quoted = v;
            quoted.replace("'", "''");
            QCOMPARE(Matching("SELECT * FROM 科研成果 WHERE 成果名称 = '" + quoted + "'"), QList<int>{});
            QCOMPARE(Matching("SELECT * FROM 科研成果 WHERE 成果名称 Like '*" + quoted + "*'"), QList<int>{});
        }
        // The table count is unchanged at seven, so no DROP inside a value ran.
        QCOMPARE(db_->TableDefs().size(), 7);
    }

    void translationIsOneReadOnlySelect() {
        const auto fields = db_->TableFields("科研成果");
        const auto tr = Dialect::TranslateSource(
            "SELECT * FROM 科研成果 WHERE  成果名称 Like '*x*' AND 获奖时间 >= #2003-01-01# OR 奖金总额 > 5 ",
            [&](const QString&) { return fields; });
        // One bound parameter each for the Like pattern, the date and the number 5.
        QCOMPARE(tr.params.size(), 3);
        QVERIFY(!tr.sql.contains("2003"));  // literals are bound, never spliced
        sqlite3_stmt* st = nullptr;
        const char* tail = nullptr;
        const QByteArray sql = tr.sql.toUtf8();
        QCOMPARE(sqlite3_prepare_v2(db_->handle(), sql.constData(), -1, &st, &tail), SQLITE_OK);
        // An empty tail means the translated text is exactly one statement.
        QCOMPARE(QByteArray(tail), QByteArray());
        QVERIFY(sqlite3_stmt_readonly(st));
        sqlite3_finalize(st);
    }

    void likeMatch_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("match");
        QTest::newRow("star anywhere") << "采油技术研究"
                                       << "*技术*" << true;
        QTest::newRow("star empty run") << "技术"
                                        << "*技术*" << true;
        QTest::newRow("anchored") << "采油技术"
                                  << "技术*" << false;
        // ? counts characters, so the two-character 采油 matches 采?.
        QTest::newRow("? is one character, not one byte") << "采油"
                                                          << "采?" << true;
        QTest::newRow("? needs a character") << "采"
                                             << "采?" << false;
        QTest::newRow("# digit") << "A7"
                                 << "A#" << true;
        QTest::newRow("# not a letter") << "AB"
                                        << "A#" << false;
        QTest::newRow("class") << "b"
                               << "[abc]" << true;
        QTest::newRow("negated class") << "b"
                                       << "[!abc]" << false;
        QTest::newRow("range, Latin case") << "Q"
                                           << "[a-z]" << true;
        QTest::newRow("literal ?") << "a?"
                                   << "a[?]" << true;
        // Inside brackets # is a literal #, so the digit 5 does not match.
        QTest::newRow("literal # needs #") << "a5"
                                           << "a[#]" << false;
        // An unclosed [ is taken as an ordinary character and matches itself.
        QTest::newRow("unclosed [ is itself") << "a["
                                              << "a[" << true;
        QTest::newRow("empty pattern") << ""
                                       << "" << true;
        QTest::newRow("empty text, star") << ""
                                          << "*" << true;
        // The surrogate pair for 𠀀 counts as one character for ?.
        QTest::newRow("surrogate pair is one character") << QString::fromUcs4(U"𠀀x") << "?x" << true;
        QString many;
        for (int i = 0; i < 500; ++i) many += "*a";
        // The pattern is 500 "*a" pairs then "b", about 1 KB, against 2000 a's, input on which
        // trying every split for each star would grow very large.
        QTest::newRow("1 KB *a*a…b, no match") << QString(2000, u'a') << many + "b" << false;
        QTest::newRow("1 KB *a*a…b, match") << QString(2000, u'a') + "b" << many + "b" << true;
    }
    void likeMatch() {
        QFETCH(QString, text);
        QFETCH(QString, pattern);
        QFETCH(bool, match);
        QCOMPARE(Dialect::LikeMatch(text, pattern), match);
    }
};

QTEST_GUILESS_MAIN(TestStoreDialect)
#include "tst_store_dialect.moc"
