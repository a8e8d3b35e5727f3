// Time of the Like matcher on patterns that make backtracking matchers explode: 1 KB of "*a" then
// "b" against a text of a's (no match), and the same ending in a match. Prints the best of a few runs.
#include "dialect.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>

namespace {
double BestMs(const QString& text, const QString& pattern, bool* result) {
    double best = 1e9;
    for (int run = 0; run < 20; ++run) {
        QElapsedTimer t;
        t.start();
        *result = Dialect::LikeMatch(text, pattern);
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}
}  // namespace

int main() {
    struct Case {
        const char* what;
        QString text, pattern;
    } cases[] = {
        {"1 KB \"*a*a...*a\" + \"b\" vs 1000 a's (no match)", QString(1000, u'a'),
         QStringLiteral("*a").repeated(512) + QStringLiteral("b")},
        {"1 KB \"*a*a...*b\" vs 1000 a's + b (match)", QString(1000, u'a') + u'b',
         QStringLiteral("*a").repeated(511) + QStringLiteral("*b")},
        {"1 KB \"*?*?...*#\" vs 10 000 letters (no match)", QString(10000, u'x'),
         QStringLiteral("*?").repeated(512) + QStringLiteral("#")},
        {"\"*[!a]*[!a]...\" 1 KB vs 1000 a's", QString(1000, u'a'), QStringLiteral("*[!a]").repeated(200)},
    };
    std::printf("Like matcher, best of 20 runs (target: well under 10 ms)\n");
    for (const Case& c : cases) {
        bool result = false;
        const double ms = BestMs(c.text, c.pattern, &result);
        std::printf("  %-52s pattern %5lld chars, text %6lld chars: %8.3f ms (%s)\n", c.what,
                    static_cast<long long>(c.pattern.size()), static_cast<long long>(c.text.size()), ms,
                    result ? "match" : "no match");
    }
    return 0;
}
