// The tokens of the dialect and a cursor over them, shared by the condition translator and the
// statement parser (internal to the store).
#pragma once

#include "engineerror.h"

#include <QString>
#include <algorithm>
#include <vector>

namespace Dialect::Lexer {

enum class TokenKind { Name, QName, Str, Num, Date, Op, LParen, RParen, Comma, Star, End };

struct Token {
    TokenKind kind;
    QString text;
    int pos;
};

// Splits a statement or condition into tokens, ending with one TokenKind::End token.
// Throws EngineError 3075 for a character or literal the dialect does not have.
std::vector<Token> Tokenize(const QString& s);

inline bool IsKeyword(const Token& t, const char* kw) {
    return t.kind == TokenKind::Name && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

inline bool IsName(const Token& t) { return t.kind == TokenKind::Name || t.kind == TokenKind::QName; }

class TokenCursor {
  public:
    explicit TokenCursor(const QString& text) : t_(Tokenize(text)) {}
    const Token& peek(size_t k = 0) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
    const Token& next() {
        const Token& t = peek();
        if (p_ < t_.size() - 1) ++p_;
        return t;
    }
    bool acceptKw(const char* kw) {
        if (!IsKeyword(peek(), kw)) return false;
        next();
        return true;
    }
    void expectKw(const char* kw) {
        if (!acceptKw(kw)) Unexpected();
    }
    void expect(TokenKind kind) {
        if (peek().kind != kind) Unexpected();
        next();
    }
    QString name() {
        if (!IsName(peek())) Unexpected();
        return next().text;
    }
    void expectEnd() {
        if (peek().kind != TokenKind::End) Unexpected();
    }
    [[noreturn]] void Unexpected() const {
        const Token& t = peek();
        if (t.kind == TokenKind::End) ThrowEngineError(EngineErr::Syntax, QStringLiteral("语句不完整"));
        ThrowEngineError(EngineErr::Syntax, QStringLiteral("“%1”附近有错误").arg(t.text.left(40)));
    }

  private:
    std::vector<Token> t_;
    size_t p_ = 0;
};

}  // namespace Dialect::Lexer
