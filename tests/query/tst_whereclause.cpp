// The clause the condition editor hands to the query window: exact texts, safe values, and what
// the engine finds with them.
#include "whereclause.h"

#include "engine.h"
#include "test_data.h"

#include <QtTest>

// Lets the QTest data columns below hold lists of rows; addColumn and QFETCH need the type
// registered.
Q_DECLARE_METATYPE(QList<ConditionRow>)

namespace {

// The item list Build is given. An item outside it, such as 成果编号 in refused_data, is refused with
// the engine's NoSuchField text.
const QStringList kFields = {"成果名称", "项目分类", "成果分类", "奖励等级", "奖励部门",
                             "获奖时间", "起始时间", "终止时间", "奖金总额", "鉴定时间",
                             "鉴定单位", "项目人员", "成果简介", "成果照片"};

// Operator and logic texts exactly as the editor's lists show them.
const QString EQ = "=    等于", NE = "<>   不等于", GT = ">    大于", GE = ">=   大于等于", LT = "<    小于",
              LIKE = "Like 包含", NOTLIKE = "Not Like不包含";
const QString AND = "AND 并且", OR = "OR  或者";

// "·" stands for one blank, as in the worked examples.
QString Dots(QString s) { return s.replace(QStringLiteral("·"), QStringLiteral(" ")); }

}  // namespace

// Three data-driven checks of WhereClause::Build: the exact clause text for accepted rows, the
// status and message for refused ones, and the records the engine returns when each clause follows
// WHERE.
class TestWhereClause : public QObject {
    Q_OBJECT
  private slots:
    void clause_data();
    void clause();
    void refused_data();
    void refused();
    void engineFinds_data();
    void engineFinds();
};

// Each row pairs editor rows with the exact clause. Traced for the first: 成果名称 with Like and 采油
// gives a blank, the item, a blank, Like, two blanks, the value between '* and *', then a closing
// blank.
void TestWhereClause::clause_data() {
    QTest::addColumn<QList<ConditionRow>>("rows");
    QTest::addColumn<QString>("expected");

    QTest::newRow("like text") << QList<ConditionRow>{{"", "成果名称", LIKE, "采油"}}
                               << Dots("·成果名称·Like··'*采油*'·");
    // A text value is quoted after '= ', and a date on a date item goes between # marks right
    // after the operator. AND sits between single blanks.
    QTest::newRow("code and date") << QList<ConditionRow>{{"", "奖励等级", EQ, "一等奖"},
                                                          {AND, "获奖时间", GE, "2003-01-01"}}
                                   << Dots("·奖励等级·=·'一等奖'·AND·获奖时间·>=#2003-01-01#·");
    // A number on a number item follows its operator unquoted. Not Like puts Not before the item,
    // so OR is followed by two blanks.
    QTest::newRow("number or not-like")
        << QList<ConditionRow>{{"", "奖金总额", GT, "1000"}, {OR, "项目人员", NOTLIKE, "张"}}
        << Dots("·奖金总额·>1000·OR··Not·项目人员·Like··'*张*'·");
    // A value of one blank becomes the empty quoted text ''.
    QTest::newRow("blank code item") << QList<ConditionRow>{{"", "项目分类", NE, " "}}
                                     << Dots("·项目分类·<>·''·");
    // Rows are joined in the given order, with no parentheses added.
    QTest::newRow("three rows")
        << QList<ConditionRow>{{"", "鉴定时间", LT, "2000-12-31"},
                               {AND, "鉴定单位", EQ, "X"},
                               {OR, "成果简介", LIKE, "注水"}}
        << Dots("·鉴定时间·<#2000-12-31#·AND·鉴定单位·=·'X'·OR·成果简介·Like··'*注水*'·");
    QTest::newRow("blank code 成果分类")
        << QList<ConditionRow>{{"", "成果分类", EQ, " "}} << Dots("·成果分类·=·''·");
    // Blanks around the item and the value are dropped before use.
    QTest::newRow("trimmed value and item")
        << QList<ConditionRow>{{"", " 成果名称 ", LIKE, "  采油 "}} << Dots("·成果名称·Like··'*采油*'·");
    QTest::newRow("not on row 1") << QList<ConditionRow>{{"", "成果名称", NOTLIKE, "x"}}
                                  << Dots("··Not·成果名称·Like··'*x*'·");
    QTest::newRow("row 1 logic ignored")
        << QList<ConditionRow>{{OR, "成果名称", EQ, "a"}} << Dots("·成果名称·=·'a'·");
    // No grouping is added here either, so the engine's precedence decides; engineFinds checks
    // that AND binds first.
    QTest::newRow("a or b and c") << QList<ConditionRow>{{"", "成果名称", EQ, "A"},
                                                         {OR, "成果名称", EQ, "B"},
                                                         {AND, "项目人员", EQ, "C"}}
                                  << Dots("·成果名称·=·'A'·OR·成果名称·=·'B'·AND·项目人员·=·'C'·");
    // Values go in safely: quotes doubled, pattern characters bracketed so they match themselves.
    QTest::newRow("quote in text") << QList<ConditionRow>{{"", "项目人员", EQ, "O'Neil"}}
                                   << Dots("·项目人员·=·'O''Neil'·");
    // The quote is doubled inside a Like pattern as well.
    QTest::newRow("quote in pattern")
        << QList<ConditionRow>{{"", "项目人员", LIKE, "O'Neil"}} << Dots("·项目人员·Like··'*O''Neil*'·");
    // Traced: % and _ pass unchanged, [ becomes [[], ] is left alone, and *, ? and # become [*],
    // [?] and [#]. The value therefore reads 100%_[[]a][*][?][#] inside the stars.
    QTest::newRow("pattern characters") << QList<ConditionRow>{{"", "成果名称", LIKE, "100%_[a]*?#"}}
                                        << Dots("·成果名称·Like··'*100%_[[]a][*][?][#]*'·");
    // Like on a date item is a text pattern: it is quoted and has no # marks.
    QTest::newRow("date contains") << QList<ConditionRow>{{"", "鉴定时间", LIKE, "2004"}}
                                   << Dots("·鉴定时间·Like··'*2004*'·");
    QTest::newRow("number contains") << QList<ConditionRow>{{"", "奖金总额", LIKE, "100"}}
                                     << Dots("·奖金总额·Like··'*100*'·");
    // A loosely written date is rewritten as YYYY-MM-DD, so 2003/1/5 becomes 2003-01-05.
    QTest::newRow("date written loosely")
        << QList<ConditionRow>{{"", "获奖时间", EQ, "2003/1/5"}} << Dots("·获奖时间·=#2003-01-05#·");
    // +1e3 is written out as 1000, while 12.50 keeps its trailing zero.
    QTest::newRow("number forms") << QList<ConditionRow>{{"", "奖金总额", GE, "+1e3"},
                                                         {AND, "奖金总额", LT, "12.50"}}
                                  << Dots("·奖金总额·>=1000·AND·奖金总额·<12.50·");
}

// An accepted row set must give an empty message, the Ok status and the exact clause.
void TestWhereClause::clause() {
    QFETCH(QList<ConditionRow>, rows);
    QFETCH(QString, expected);
    const WhereClauseResult r = WhereClause::Build(rows, kFields);
    QCOMPARE(r.message, QString());
    QCOMPARE(r.status, WhereClauseResult::Ok);
    QCOMPARE(r.clause, expected);
}

// Each refusal gives a status and a message; refused() also requires the clause to be empty.
void TestWhereClause::refused_data() {
    QTest::addColumn<QList<ConditionRow>>("rows");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("no condition") << QList<ConditionRow>{} << int(WhereClauseResult::NoCondition)
                                  << "请给定查询条件！";
    // A bad value on the second row refuses the whole set, though the first row is valid. The
    // message quotes the value trimmed: 12a, not ' 12a '.
    QTest::newRow("not a number") << QList<ConditionRow>{{"", "成果名称", LIKE, "a"},
                                                         {AND, "奖金总额", GT, " 12a "}}
                                  << int(WhereClauseResult::BadValue) << "查询信息“12a”不是有效的数字！";
    // Numbers are written unquoted, so a value that is not a number is refused rather than passed
    // on.
    QTest::newRow("number with sql") << QList<ConditionRow>{{"", "奖金总额", EQ, "1 OR 1=1"}}
                                     << int(WhereClauseResult::BadValue)
                                     << "查询信息“1 OR 1=1”不是有效的数字！";
    // A date that does not exist on the calendar is refused, not rolled over.
    QTest::newRow("not a date") << QList<ConditionRow>{{"", "鉴定时间", GE, "2003-02-30"}}
                                << int(WhereClauseResult::BadValue)
                                << "查询信息“2003-02-30”不是有效的日期，日期格式为：YYYY-MM-DD";
    QTest::newRow("date with hash") << QList<ConditionRow>{{"", "获奖时间", EQ, "2003-01-01# OR #1"}}
                                    << int(WhereClauseResult::BadValue)
                                    << "查询信息“2003-01-01# OR #1”不是有效的日期，日期格式为：YYYY-MM-DD";
    // The message is the engine's own error text, taken from EngineErrorText.
    QTest::newRow("unknown item") << QList<ConditionRow>{{"", "成果编号", EQ, "1"}}
                                  << int(WhereClauseResult::Failure)
                                  << EngineErrorText(EngineErr::NoSuchField);
    QTest::newRow("unknown operator")
        << QList<ConditionRow>{{"", "成果名称", "Is Null", "1"}} << int(WhereClauseResult::Failure)
        << EngineErrorText(EngineErr::Syntax);
    QTest::newRow("missing logic") << QList<ConditionRow>{{"", "成果名称", EQ, "1"},
                                                          {"", "成果名称", EQ, "2"}}
                                   << int(WhereClauseResult::Failure) << EngineErrorText(EngineErr::Syntax);
}

void TestWhereClause::refused() {
    QFETCH(QList<ConditionRow>, rows);
    QFETCH(int, status);
    QFETCH(QString, message);
    const WhereClauseResult r = WhereClause::Build(rows, kFields);
    QCOMPARE(int(r.status), status);
    QCOMPARE(r.message, message);
    QCOMPARE(r.clause, QString());
}

// The clauses run through the engine find exactly the records a literal reading of the conditions
// gives (names listed in record order).
void TestWhereClause::engineFinds_data() {
    QTest::addColumn<QList<ConditionRow>>("rows");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("O'Neil") << QList<ConditionRow>{{"", "项目人员", EQ, "O'Neil"}} << QStringList{"r2"};
    // 'N matches O'Neil in r2 but not ONeil in r3, so the quote reaches the engine as one quote
    // character.
    QTest::newRow("contains quote") << QList<ConditionRow>{{"", "项目人员", LIKE, "'N"}} << QStringList{"r2"};
    // % is no wildcard here: r2's 1000 would match 100 followed by anything, yet only r1 is found.
    QTest::newRow("percent literal") << QList<ConditionRow>{{"", "成果名称", LIKE, "100%"}}
                                     << QStringList{"r1"};
    QTest::newRow("underscore literal")
        << QList<ConditionRow>{{"", "成果名称", LIKE, "a_b"}} << QStringList{"r3"};
    QTest::newRow("hash literal") << QList<ConditionRow>{{"", "成果名称", LIKE, "C#"}} << QStringList{"r4"};
    // Taken as a class, [x] would match the x in r3's axb; only r5, which holds the brackets, is
    // found.
    QTest::newRow("bracket literal") << QList<ConditionRow>{{"", "成果名称", LIKE, "[x]"}}
                                     << QStringList{"r5"};
    // As a wildcard, * would match every record; only r6 holds a star.
    QTest::newRow("star literal") << QList<ConditionRow>{{"", "成果名称", LIKE, "*"}} << QStringList{"r6"};
    // A 20000-character value ending in a quote and a star is still built Ok and runs, finding
    // nothing.
    QTest::newRow("very long value") << QList<ConditionRow>{{"", "成果名称", LIKE,
                                                             QString(20000, 'x') + "'*"}}
                                     << QStringList{};
    // r1, r2 (1000) and r4 (C1) hold a 1 in the name, which leaves r3, r5 and r6.
    QTest::newRow("not contains") << QList<ConditionRow>{{"", "成果名称", NOTLIKE, "1"}}
                                  << QStringList{"r3", "r5", "r6"};
    // The date texts 2004-03-01 and 2004-12-01 contain 2004; r2's 2003-03-01 does not.
    QTest::newRow("date contains") << QList<ConditionRow>{{"", "鉴定时间", LIKE, "2004"}}
                                   << QStringList{"r1", "r3"};
    // Of the 2004 dates, only r1's March date is before June; r3's December one is not.
    QTest::newRow("date range") << QList<ConditionRow>{{"", "鉴定时间", GE, "2004-01-01"},
                                                       {AND, "鉴定时间", LT, "2004-06-01"}}
                                << QStringList{"r1"};
    // Of the amounts 500, 2000 and 9000, only 500 contains 50, and records with no amount are not
    // found.
    QTest::newRow("number contains") << QList<ConditionRow>{{"", "奖金总额", LIKE, "50"}}
                                     << QStringList{"r1"};
    // 2000 and 9000 exceed 1000; r1's 500 does not, and records with no amount are not found.
    QTest::newRow("number") << QList<ConditionRow>{{"", "奖金总额", GT, "1000"}} << QStringList{"r2", "r4"};
    // AND binds tighter: r1 OR (r2 AND amount > 5000) = r1 only, r2 has 2000; the other grouping
    // would find nothing.
    QTest::newRow("and before or") << QList<ConditionRow>{{"", "项目人员", EQ, "张三"},
                                                          {OR, "项目人员", EQ, "O'Neil"},
                                                          {AND, "奖金总额", GT, "5000"}}
                                   << QStringList{"r1"};
}

// Each data row builds the same six records, runs its clause against 科研成果 and compares the found
// names, read in record order.
void TestWhereClause::engineFinds() {
    QFETCH(QList<ConditionRow>, rows);
    QFETCH(QStringList, found);

    TestDataDir data;
    data.addRecord(
        {{"成果名称", "r1 100%"}, {"项目人员", "张三"}, {"鉴定时间", "2004-03-01"}, {"奖金总额", 500}});
    data.addRecord(
        {{"成果名称", "r2 1000"}, {"项目人员", "O'Neil"}, {"鉴定时间", "2003-03-01"}, {"奖金总额", 2000}});
    data.addRecord({{"成果名称", "r3 a_b axb"}, {"项目人员", "ONeil"}, {"鉴定时间", "2004-12-01"}});
    data.addRecord({{"成果名称", "r4 C# C1"}, {"奖金总额", 9000}});
    data.addRecord({{"成果名称", "r5 [x] x"}});
    data.addRecord({{"成果名称", "r6 *"}});

    const WhereClauseResult r = WhereClause::Build(rows, kFields);
    QCOMPARE(r.status, WhereClauseResult::Ok);
    // The clause is appended right after WHERE and a blank; it opens with a blank of its own.
    auto rs = data.db()->OpenRecordset(QStringLiteral("SELECT * FROM 科研成果 WHERE ") + r.clause);
    QStringList names;
    for (int i = 0; i < rs->RecordCount(); ++i) {
        rs->SetAbsolutePosition(i);
        // Only the part before the first blank is kept, so r4 C# C1 gives r4.
        names << rs->Fields(QStringLiteral("成果名称")).Value().toString().section(' ', 0, 0);
    }
    QCOMPARE(names, found);
}

QTEST_GUILESS_MAIN(TestWhereClause)
#include "tst_whereclause.moc"
