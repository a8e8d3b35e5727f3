// A slow, plain reference for the Like pattern rules, to check the store's matcher against:
//   *      any run of characters (also none)
//   ?      one character
//   #      one digit 0-9
//   [abc]  one character of the set; [a-z] a range; [!abc] one character not in the set
//   [*]    a literal star (any special character inside brackets stands for itself)
//   []     nothing (matches the empty string); [!] any one character
//   a '[' without a closing ']' stands for itself
// Latin letters A-Z match regardless of case: text and pattern (range ends included) are compared
// as lower case; a range whose ends are out of order holds nothing. Characters are Unicode code points.
//
// The pattern is first cut into tokens, then matched by a table over (token, text position):
// no cleverness, so it is easy to see that it is right.
#pragma once

#include <QString>

#include <vector>

namespace LikeRef {

struct Token {
    enum Kind { Literal, AnyRun, One, Digit, Set } kind = Literal;
    char32_t ch = 0;                                    // Literal
    bool negated = false;                               // Set
    std::vector<std::pair<char32_t, char32_t>> ranges;  // Set: inclusive ranges (single chars as c-c)
};

inline char32_t Fold(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }

inline std::vector<Token> Tokenize(const std::u32string& p) {
    std::vector<Token> out;
    for (size_t i = 0; i < p.size(); ++i) {
        const char32_t c = p[i];
        Token t;
        if (c == U'*')
            t.kind = Token::AnyRun;
        else if (c == U'?')
            t.kind = Token::One;
        else if (c == U'#')
            t.kind = Token::Digit;
        else if (c == U'[') {
            size_t j = i + 1;
            bool neg = false;
            if (j < p.size() && p[j] == U'!') {
                neg = true;
                ++j;
            }
            const size_t close = p.find(U']', j);
            if (close == std::u32string::npos) {
                t.ch = U'[';  // no closing bracket: a plain '['
            } else if (close == j && !neg) {
                i = close;  // "[]": no token at all
                continue;
            } else {
                t.kind = Token::Set;
                t.negated = neg;
                for (size_t k = j; k < close; ++k) {
                    if (k + 2 < close && p[k + 1] == U'-') {
                        t.ranges.emplace_back(p[k], p[k + 2]);
                        k += 2;
                    } else {
                        t.ranges.emplace_back(p[k], p[k]);
                    }
                }
                i = close;
            }
        } else
            t.ch = c;
        out.push_back(t);
    }
    return out;
}

inline bool InSet(const Token& t, char32_t c) {
    for (auto [lo, hi] : t.ranges)
        if (Fold(lo) <= Fold(c) && Fold(c) <= Fold(hi)) return true;
    return false;
}

inline bool TokenMatches(const Token& t, char32_t c) {
    switch (t.kind) {
        case Token::Literal:
            return Fold(t.ch) == Fold(c);
        case Token::One:
            return true;
        case Token::Digit:
            return c >= U'0' && c <= U'9';
        case Token::Set:
            return InSet(t, c) != t.negated;
        case Token::AnyRun:
            return false;
    }
    return false;
}

inline bool Match(const QString& text, const QString& pattern) {
    const std::u32string s = text.toStdU32String();
    const std::vector<Token> toks = Tokenize(pattern.toStdU32String());
    const size_t n = s.size(), m = toks.size();
    // can[k][i]: tokens k.. match text i..
    std::vector<std::vector<char>> can(m + 1, std::vector<char>(n + 1, 0));
    can[m][n] = 1;
    for (size_t k = m; k-- > 0;) {
        for (size_t i = n + 1; i-- > 0;) {
            if (toks[k].kind == Token::AnyRun)
                can[k][i] = can[k + 1][i] || (i < n && can[k][i + 1]);
            else
                can[k][i] = i < n && TokenMatches(toks[k], s[i]) && can[k + 1][i + 1];
        }
    }
    return can[0][0];
}

}  // namespace LikeRef
