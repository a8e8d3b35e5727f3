// The dialect's tokenizer.
#include "dialect_tokens.h"

namespace Dialect::Lexer {

namespace {

// Only ASCII digits start or continue numbers; other Unicode digits count as name characters.
bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Length in UTF-16 units of a name character at s[i] (0 when it is none).
int NameCharLen(const QString& s, int i, bool first) {
    const QChar c = s[i];
    if (c == u'_') return 1;
    // A surrogate pair is judged by its whole code point and consumes two units; a lone surrogate
    // is not a name character.
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        const char32_t u = QChar::surrogateToUcs4(c, s[i + 1]);
        return (QChar::isLetter(u) || (!first && (QChar::isNumber(u) || QChar::isMark(u)))) ? 2 : 0;
    }
    if (c.isLetter()) return 1;
    // Digits and combining marks may continue a name but not start one; '_' may do both.
    if (!first && (c.isNumber() || c.isMark())) return 1;
    return 0;
}

}  // namespace

// Turns the whole text into tokens that end in an End token whose pos is the text's length. Each
// token keeps its start position, which ParseSource uses to cut out the condition text.
std::vector<Token> Tokenize(const QString& s) {
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        // A bracketed name runs to the first ']'. Its text is kept untrimmed and may hold spaces,
        // but not '[', control characters or only blanks.
        if (c == u'[') {
            const int j = s.indexOf(u']', i + 1);
            if (j < 0) ThrowEngineError(EngineErr::Syntax, QStringLiteral("名称缺少右方括号"));
            const QString name = s.mid(i + 1, j - i - 1);
            const bool control =
                std::any_of(name.begin(), name.end(), [](QChar ch) { return ch.unicode() < 0x20; });
            if (name.trimmed().isEmpty() || name.contains(u'[') || control)
                ThrowEngineError(EngineErr::Syntax, QStringLiteral("名称无效"));
            out.push_back({TokenKind::QName, name, start});
            i = j + 1;
            continue;
        }
        // Either quote starts a text, and the same quote doubled stands for itself, so 'it''s'
        // yields it's; the other quote needs no doubling.
        if (c == u'\'' || c == u'"') {
            QString v;
            ++i;
            for (;;) {
                if (i >= n) ThrowEngineError(EngineErr::Syntax, QStringLiteral("引号不配对"));
                if (s[i] == c) {
                    if (i + 1 < n && s[i + 1] == c) {
                        v += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            out.push_back({TokenKind::Str, v, start});
            continue;
        }
        // Date text is taken up to the next '#' without checks; the condition parser validates it.
        if (c == u'#') {
            const int j = s.indexOf(u'#', i + 1);
            if (j < 0) ThrowEngineError(EngineErr::Syntax, QStringLiteral("日期缺少结尾的 #"));
            out.push_back({TokenKind::Date, s.mid(i + 1, j - i - 1), start});
            i = j + 1;
            continue;
        }
        // A number begins with a digit, or with '.' followed by a digit, as in ".5".
        if (IsAsciiDigit(c) || (c == u'.' && i + 1 < n && IsAsciiDigit(s[i + 1]))) {
            while (i < n && IsAsciiDigit(s[i])) ++i;
            if (i < n && s[i] == u'.') {
                ++i;
                while (i < n && IsAsciiDigit(s[i])) ++i;
            }
            // An exponent is consumed only when digits follow it. Otherwise the 'e' stays and the
            // check below rejects it, so "1e" is an error.
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                int k = i + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
                if (k < n && IsAsciiDigit(s[k])) {
                    i = k;
                    while (i < n && IsAsciiDigit(s[i])) ++i;
                }
            }
            // A number that runs straight into a name character, as in "12abc", is a syntax error
            // rather than two tokens.
            if (i < n && NameCharLen(s, i, false) > 0)
                ThrowEngineError(EngineErr::Syntax, QStringLiteral("数字格式错误"));
            out.push_back({TokenKind::Num, s.mid(start, i - start), start});
            continue;
        }
        if (int len = NameCharLen(s, i, true); len > 0) {
            i += len;
            while (i < n && (len = NameCharLen(s, i, false)) > 0) i += len;
            out.push_back({TokenKind::Name, s.mid(start, i - start), start});
            continue;
        }
        switch (c.unicode()) {
            case u'(':
                out.push_back({TokenKind::LParen, QStringLiteral("("), start});
                ++i;
                continue;
            case u')':
                out.push_back({TokenKind::RParen, QStringLiteral(")"), start});
                ++i;
                continue;
            case u',':
                out.push_back({TokenKind::Comma, QStringLiteral(","), start});
                ++i;
                continue;
            case u'*':
                out.push_back({TokenKind::Star, QStringLiteral("*"), start});
                ++i;
                continue;
            case u'=':
                out.push_back({TokenKind::Op, QStringLiteral("="), start});
                ++i;
                continue;
            case u'<':
                // "<>" and "<=" are read as one operator; otherwise a lone "<".
                if (i + 1 < n && (s[i + 1] == u'>' || s[i + 1] == u'=')) {
                    out.push_back({TokenKind::Op, s.mid(i, 2), start});
                    i += 2;
                } else {
                    out.push_back({TokenKind::Op, QStringLiteral("<"), start});
                    ++i;
                }
                continue;
            case u'>':
                if (i + 1 < n && s[i + 1] == u'=') {
                    out.push_back({TokenKind::Op, QStringLiteral(">="), start});
                    i += 2;
                } else {
                    out.push_back({TokenKind::Op, QStringLiteral(">"), start});
                    ++i;
                }
                continue;
            case u'!':
                // "!=" is emitted as "<>", so later stages see one spelling for inequality. A lone
                // '!' falls through to the unrecognised-character error.
                if (i + 1 < n && s[i + 1] == u'=') {
                    out.push_back({TokenKind::Op, QStringLiteral("<>"), start});
                    i += 2;
                    continue;
                }
                break;
            case u'-':
            case u'+':
                out.push_back({TokenKind::Op, QString(c), start});
                ++i;
                continue;
            // A semicolon is refused anywhere outside quotes, so the text can hold only one
            // statement.
            case u';':
                ThrowEngineError(EngineErr::Syntax, QStringLiteral("只能执行一条语句，不接受分号"));
            default:
                break;
        }
        // Any other character stops tokenizing with an error that names it.
        ThrowEngineError(EngineErr::Syntax, QStringLiteral("无法识别的字符“%1”").arg(c));
    }
    out.push_back({TokenKind::End, QString(), n});
    return out;
}

}  // namespace Dialect::Lexer
