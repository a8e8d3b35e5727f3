// The dialect's Like patterns and the SQLite function that evaluates them in translated conditions.
#include "dialect.h"

#include "convert.h"

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace Dialect {

namespace {

// ---------------------------------------------------------------------------------------------
// Like patterns

struct PatTok {
    // Star matches any run, Any one character, Digit one ASCII digit, Lit the character c, and
    // Class one character inside the ranges, or outside them when neg is set.
    enum K { Star, Any, Digit, Lit, Class } k;
    // Stored already folded, so matching compares it with the folded text character.
    char32_t c = 0;
    bool neg = false;
    // Inclusive bounds of folded characters; a single character is stored as a range of one.
    std::vector<std::pair<char32_t, char32_t>> ranges = {};
};

using Pattern = std::vector<PatTok>;

// Folds only ASCII A to Z to lower case; other letters are compared exactly.
char32_t Fold(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }

Pattern Compile(const QList<uint>& p) {
    Pattern out;
    const qsizetype n = p.size();
    // nextClose[i]: the first ']' at or after i (n when none), so that many '[' stay linear.
    std::vector<qsizetype> nextClose(n + 1, n);
    // Filled from the end in one pass; for "[a]b]", nextClose[1] is 2.
    for (qsizetype i = n - 1; i >= 0; --i) nextClose[i] = p[i] == U']' ? i : nextClose[i + 1];
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        if (c == U'*') {
            // Consecutive stars collapse into one token, since "**" matches the same as "*".
            if (out.empty() || out.back().k != PatTok::Star) out.push_back({PatTok::Star});
        } else if (c == U'?') {
            out.push_back({PatTok::Any});
        } else if (c == U'#') {
            out.push_back({PatTok::Digit});
        } else if (c == U'[') {
            // The search starts at i + 1, so the first ']' after the '[' closes the class. "[]]"
            // is therefore an empty class followed by a literal ']'.
            const qsizetype j = nextClose[i + 1];
            if (j >= n) {  // no closing bracket: a plain '['
                out.push_back({PatTok::Lit, c});
                continue;
            }
            PatTok t{PatTok::Class};
            qsizetype k = i + 1;
            if (k < j && p[k] == U'!') {
                t.neg = true;
                ++k;
            }
            // "[!]" has no ranges and neg set, so it matches any one character.
            if (k == j && !t.neg) {  // "[]" matches the empty string: nothing to consume
                i = j;
                continue;
            }
            for (; k < j; ++k) {
                const char32_t a = Fold(p[k]);
                // A '-' forms a range only with a character on both sides inside the class, so
                // "[a-]" holds 'a' and '-'. A reversed range such as "[z-a]" adds nothing.
                if (k + 2 < j && p[k + 1] == U'-') {
                    const char32_t b = Fold(p[k + 2]);
                    if (a <= b) t.ranges.push_back({a, b});
                    k += 2;
                } else {
                    t.ranges.push_back({a, a});
                }
            }
            out.push_back(std::move(t));
            i = j;
        } else {
            out.push_back({PatTok::Lit, Fold(c)});
        }
    }
    return out;
}

bool One(const PatTok& t, char32_t c) {
    switch (t.k) {
        case PatTok::Any:
            return true;
        case PatTok::Digit:
            return c >= U'0' && c <= U'9';
        case PatTok::Lit:
            return Fold(c) == t.c;
        case PatTok::Class: {
            const char32_t f = Fold(c);
            bool in = false;
            for (const auto& r : t.ranges)
                if (f >= r.first && f <= r.second) {
                    in = true;
                    break;
                }
            return in != t.neg;
        }
        case PatTok::Star:
            // Match consumes stars itself and never asks One about them.
            return false;
    }
    return false;
}

// Greedy matching with a single resumable star: every token but '*' consumes exactly one
// character, so returning to the last star is enough; O(n*m) at worst.
bool Match(const Pattern& pat, const QList<uint>& s) {
    const size_t m = pat.size();
    const qsizetype n = s.size();
    size_t j = 0;
    qsizetype i = 0, mark = 0;
    size_t star = SIZE_MAX;
    while (i < n) {
        if (j < m && pat[j].k == PatTok::Star) {
            star = j++;
            mark = i;
        } else if (j < m && One(pat[j], s[i])) {
            ++i;
            ++j;
        } else if (star != SIZE_MAX) {
            // After a failure past a star, the star takes one more character and matching restarts
            // right after it. For "*c" on "acb", the star grows until 'c' lines up, and then fails
            // at the end.
            j = star + 1;
            i = ++mark;
        } else {
            return false;
        }
    }
    while (j < m && pat[j].k == PatTok::Star) ++j;
    return j == m;
}

QString ValueText(sqlite3_value* v) {
    // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of the
    // UTF-8 text just produced.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void LikeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    // A null subject or pattern yields NULL, which a WHERE treats as no match.
    if (argc != 3 || sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        std::unique_ptr<Pattern> local;
        // Slot 1 is the pattern argument; SQLite can keep the compiled pattern between rows while
        // that argument stays the same.
        auto* pat = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 1));
        if (!pat) {
            local = std::make_unique<Pattern>(Compile(ValueText(argv[1]).toUcs4()));
            // SQLite gets its own copy because it may destroy auxdata at any time, even inside
            // sqlite3_set_auxdata; this row keeps using local.
            Pattern copy = *local;
            sqlite3_set_auxdata(ctx, 1, new Pattern(std::move(copy)),
                                [](void* p) { delete static_cast<Pattern*>(p); });
            pat = local.get();
        }
        const int kind = sqlite3_value_int(argv[2]);
        QString text;
        const int type = sqlite3_value_type(argv[0]);
        // A Single stored as a number is formatted with FormatAmount before matching. A date text
        // that parses is reformatted with FormatDate, and one that does not is matched as stored.
        if (kind == 2 && (type == SQLITE_FLOAT || type == SQLITE_INTEGER)) {
            text = Convert::FormatAmount(sqlite3_value_double(argv[0]));
        } else {
            text = ValueText(argv[0]);
            if (kind == 1) {
                if (const auto d = Convert::ParseDate(text)) text = Convert::FormatDate(*d);
            }
        }
        sqlite3_result_int(ctx, Match(*pat, text.toUcs4()) ? 1 : 0);
    } catch (...) {
        // No exception may cross SQLite's C frames: the failure (out of memory while building the
        // texts) is handed to SQLite as the statement's error, which the engine then throws.
        sqlite3_result_error_nomem(ctx);
    }
}

}  // namespace

bool LikeMatch(const QString& text, const QString& pattern) {
    return Match(Compile(pattern.toUcs4()), text.toUcs4());
}

void RegisterFunctions(sqlite3* db) {
    // Takes exactly three arguments. The flags declare that results depend only on the arguments.
    sqlite3_create_function_v2(db, "quelvar_like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, LikeFunc, nullptr, nullptr, nullptr);
}

}  // namespace Dialect
