// The store's Like matcher against the plain reference matcher: a table of cases with known answers
// (which also checks the reference), a seeded random comparison over a small alphabet full of
// pattern characters, inputs the fuzzer found, and a pattern that makes naive matchers explode.
#include "dialect.h"
#include "likeref.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

class TstSafetyLike : public QObject {
    Q_OBJECT
  private slots:
    void knownAnswers_data();
    void knownAnswers();
    void randomAgainstReference();
    void pathologicalPatternCompletes();
};

void TstSafetyLike::knownAnswers_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matches");
    const QString surrogate = QString::fromUcs4(U"\U00020000");
    const struct {
        const char* tag;
        QString pattern, text;
        bool matches;
    } rows[] = {
        {"star inside", "*采油*", "新型采油技术", true},
        {"star none", "*采油*", "注水", false},
        {"star empty text", "*", "", true},
        {"question one", "a?c", "abc", true},
        {"question needs one", "a?c", "ac", false},
        {"question is a whole character", "?", surrogate, true},
        {"hash digit", "##-#", "12-3", true},
        {"hash not letter", "#", "x", false},
        {"hash not fullwidth digit", "#", "１", false},
        {"set", "[abc]x", "bx", true},
        {"negated set", "[!abc]x", "bx", false},
        {"negated set other", "[!a-c]x", "dx", true},
        {"range", "[a-z]", "q", true},
        {"range folds case", "[a-z]", "Q", true},
        {"range upper folds", "[A-Z]", "q", true},
        {"reversed range empty", "[z-a]", "m", false},
        {"literal star", "[*]*", "*star", true},
        {"literal star needed", "[*]*", "star", false},
        {"literal question", "a[?]", "a?", true},
        {"literal question only", "a[?]", "ab", false},
        {"literal hash", "[#]1", "#1", true},
        {"literal bracket", "[[]x]", "[x]", true},
        {"unclosed bracket literal", "a[b", "a[b", true},
        {"unclosed bracket not a set", "a[b", "ab", false},
        {"empty brackets match nothing", "a[]b", "ab", true},
        {"negated empty any", "a[!]b", "axb", true},
        {"dash at end literal", "[a-]", "-", true},
        {"case latin", "ABC*", "abcdef", true},
        {"case not fullwidth", "Ａ", "ａ", false},
        {"chinese exact", "科研成果", "科研成果", true},
        {"percent literal", "100%", "100%", true},
        {"percent not wildcard", "100%", "1000", false},
        {"underscore literal", "a_b", "axb", false},
        {"quote literal", "O'Neil", "o'neil", true},
        {"date text", "*2004*", "2004-06-30", true},
        {"double star", "**", "", true},
        {"star then hash", "*#", "abc9", true},
        {"backtracking", "*a*b", "aaaaaaaaaab", true},
        {"backtracking no", "*a*a*b", "aaaaaaaaaa", false},
        {"empty pattern empty text", "", "", true},
        {"empty pattern text", "", "a", false},
    };
    for (const auto& r : rows) QTest::newRow(r.tag) << r.pattern << r.text << r.matches;
}

void TstSafetyLike::knownAnswers() {
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QFETCH(bool, matches);
    QCOMPARE(LikeRef::Match(text, pattern), matches);
    QCOMPARE(Dialect::LikeMatch(text, pattern), matches);
}

// Short patterns and texts over an alphabet where most characters mean something: every
// disagreement is printed with its inputs.
void TstSafetyLike::randomAgainstReference() {
    const QList<QString> alphabet = {
        "a", "A", "b", "1", "*", "?", "#", "[", "]", "!", "-", "中", QString::fromUcs4(U"\U00020000")};
    QRandomGenerator rng(20260101);
    auto make = [&](int maxLen) {
        QString s;
        const int len = rng.bounded(maxLen + 1);
        for (int i = 0; i < len; ++i) s += alphabet[rng.bounded(alphabet.size())];
        return s;
    };
    int mismatches = 0, cases = 0;
    QStringList first;
    for (; cases < 200000; ++cases) {
        const QString pattern = make(10);
        // Half the texts are drawn without pattern characters, so that matches happen often.
        QString text = make(10);
        if (cases % 2) text.remove(QRegularExpression(QStringLiteral("[*?#\\[\\]!-]")));
        if (Dialect::LikeMatch(text, pattern) != LikeRef::Match(text, pattern)) {
            if (++mismatches <= 10)
                first << QStringLiteral("pattern «%1» text «%2»: matcher %3")
                             .arg(pattern, text)
                             .arg(Dialect::LikeMatch(text, pattern));
        }
    }
    qInfo("Like: %d random cases, %d mismatches", cases, mismatches);
    QVERIFY2(mismatches == 0, qPrintable(first.join('\n')));
}

// 1 KB of "*a" then "b" against 1000 a's: a backtracking matcher would take exponential time. The
// timing figure is in bench/safety (bench_like); here the call only has to finish.
void TstSafetyLike::pathologicalPatternCompletes() {
    const QString pattern = QStringLiteral("*a").repeated(512) + QStringLiteral("b");
    const QString text = QStringLiteral("a").repeated(1000);
    QVERIFY(!Dialect::LikeMatch(text, pattern));
    QVERIFY(Dialect::LikeMatch(text + QStringLiteral("b"),
                               QStringLiteral("*a").repeated(500) + QStringLiteral("*b")));
}

QTEST_GUILESS_MAIN(TstSafetyLike)
#include "tst_safety_like.moc"
