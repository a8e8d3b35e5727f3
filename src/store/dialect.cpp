#include "dialect.h"

#include "convert.h"

#include <algorithm>
#include <sqlite3.h>

#include <memory>
#include <vector>

namespace Dialect {

namespace {

[[noreturn]] void Fail(int number, const QString& detail = QString()) {
    QString text = EngineErrorText(number);
    if (!detail.isEmpty()) text += QStringLiteral("（%1）").arg(detail);
    throw EngineError(number, text);
}

// ---------------------------------------------------------------------------------------------
// Tokens

enum class T { Name, QName, Str, Num, Date, Op, LParen, RParen, Comma, Star, End };

struct Tok {
    T kind;
    QString text;
    int pos;
};

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Length in UTF-16 units of a name character at s[i] (0 when it is none).
int NameCharLen(const QString& s, int i, bool first) {
    const QChar c = s[i];
    if (c == u'_') return 1;
    if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
        const char32_t u = QChar::surrogateToUcs4(c, s[i + 1]);
        return (QChar::isLetter(u) || (!first && (QChar::isNumber(u) || QChar::isMark(u)))) ? 2 : 0;
    }
    if (c.isLetter()) return 1;
    if (!first && (c.isNumber() || c.isMark())) return 1;
    return 0;
}

std::vector<Tok> Tokenize(const QString& s) {
    std::vector<Tok> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        if (c == u'[') {
            const int j = s.indexOf(u']', i + 1);
            if (j < 0) Fail(EngineErr::Syntax, QStringLiteral("名称缺少右方括号"));
            const QString name = s.mid(i + 1, j - i - 1);
            const bool control =
                std::any_of(name.begin(), name.end(), [](QChar ch) { return ch.unicode() < 0x20; });
            if (name.trimmed().isEmpty() || name.contains(u'[') || control)
                Fail(EngineErr::Syntax, QStringLiteral("名称无效"));
            out.push_back({T::QName, name, start});
            i = j + 1;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            QString v;
            ++i;
            for (;;) {
                if (i >= n) Fail(EngineErr::Syntax, QStringLiteral("引号不配对"));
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
            out.push_back({T::Str, v, start});
            continue;
        }
        if (c == u'#') {
            const int j = s.indexOf(u'#', i + 1);
            if (j < 0) Fail(EngineErr::Syntax, QStringLiteral("日期缺少结尾的 #"));
            out.push_back({T::Date, s.mid(i + 1, j - i - 1), start});
            i = j + 1;
            continue;
        }
        if (IsAsciiDigit(c) || (c == u'.' && i + 1 < n && IsAsciiDigit(s[i + 1]))) {
            while (i < n && IsAsciiDigit(s[i])) ++i;
            if (i < n && s[i] == u'.') {
                ++i;
                while (i < n && IsAsciiDigit(s[i])) ++i;
            }
            if (i < n && (s[i] == u'e' || s[i] == u'E')) {
                int k = i + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
                if (k < n && IsAsciiDigit(s[k])) {
                    i = k;
                    while (i < n && IsAsciiDigit(s[i])) ++i;
                }
            }
            if (i < n && NameCharLen(s, i, false) > 0)
                Fail(EngineErr::Syntax, QStringLiteral("数字格式错误"));
            out.push_back({T::Num, s.mid(start, i - start), start});
            continue;
        }
        if (int len = NameCharLen(s, i, true); len > 0) {
            i += len;
            while (i < n && (len = NameCharLen(s, i, false)) > 0) i += len;
            out.push_back({T::Name, s.mid(start, i - start), start});
            continue;
        }
        switch (c.unicode()) {
            case u'(':
                out.push_back({T::LParen, QStringLiteral("("), start});
                ++i;
                continue;
            case u')':
                out.push_back({T::RParen, QStringLiteral(")"), start});
                ++i;
                continue;
            case u',':
                out.push_back({T::Comma, QStringLiteral(","), start});
                ++i;
                continue;
            case u'*':
                out.push_back({T::Star, QStringLiteral("*"), start});
                ++i;
                continue;
            case u'=':
                out.push_back({T::Op, QStringLiteral("="), start});
                ++i;
                continue;
            case u'<':
                if (i + 1 < n && (s[i + 1] == u'>' || s[i + 1] == u'=')) {
                    out.push_back({T::Op, s.mid(i, 2), start});
                    i += 2;
                } else {
                    out.push_back({T::Op, QStringLiteral("<"), start});
                    ++i;
                }
                continue;
            case u'>':
                if (i + 1 < n && s[i + 1] == u'=') {
                    out.push_back({T::Op, QStringLiteral(">="), start});
                    i += 2;
                } else {
                    out.push_back({T::Op, QStringLiteral(">"), start});
                    ++i;
                }
                continue;
            case u'!':
                if (i + 1 < n && s[i + 1] == u'=') {
                    out.push_back({T::Op, QStringLiteral("<>"), start});
                    i += 2;
                    continue;
                }
                break;
            case u'-':
            case u'+':
                out.push_back({T::Op, QString(c), start});
                ++i;
                continue;
            case u';':
                Fail(EngineErr::Syntax, QStringLiteral("只能执行一条语句，不接受分号"));
            default:
                break;
        }
        Fail(EngineErr::Syntax, QStringLiteral("无法识别的字符“%1”").arg(c));
    }
    out.push_back({T::End, QString(), n});
    return out;
}

bool IsKw(const Tok& t, const char* kw) {
    return t.kind == T::Name && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
}

bool IsName(const Tok& t) { return t.kind == T::Name || t.kind == T::QName; }

class Cursor {
  public:
    explicit Cursor(const QString& text) : t_(Tokenize(text)) {}
    const Tok& peek(size_t k = 0) const { return t_[std::min(p_ + k, t_.size() - 1)]; }
    const Tok& next() {
        const Tok& t = peek();
        if (p_ < t_.size() - 1) ++p_;
        return t;
    }
    bool acceptKw(const char* kw) {
        if (!IsKw(peek(), kw)) return false;
        next();
        return true;
    }
    void expectKw(const char* kw) {
        if (!acceptKw(kw)) Unexpected();
    }
    void expect(T kind) {
        if (peek().kind != kind) Unexpected();
        next();
    }
    QString name() {
        if (!IsName(peek())) Unexpected();
        return next().text;
    }
    void expectEnd() {
        if (peek().kind != T::End) Unexpected();
    }
    [[noreturn]] void Unexpected() const {
        const Tok& t = peek();
        if (t.kind == T::End) Fail(EngineErr::Syntax, QStringLiteral("语句不完整"));
        Fail(EngineErr::Syntax, QStringLiteral("“%1”附近有错误").arg(t.text.left(40)));
    }

  private:
    std::vector<Tok> t_;
    size_t p_ = 0;
};

// ---------------------------------------------------------------------------------------------
// Like patterns

struct PatTok {
    enum K { Star, Any, Digit, Lit, Class } k;
    char32_t c = 0;
    bool neg = false;
    std::vector<std::pair<char32_t, char32_t>> ranges;
};

using Pattern = std::vector<PatTok>;

char32_t Fold(char32_t c) { return (c >= U'A' && c <= U'Z') ? c + 32 : c; }

Pattern Compile(const QList<uint>& p) {
    Pattern out;
    const qsizetype n = p.size();
    // nextClose[i]: the first ']' at or after i (n when none), so that many '[' stay linear.
    std::vector<qsizetype> nextClose(n + 1, n);
    for (qsizetype i = n - 1; i >= 0; --i) nextClose[i] = p[i] == U']' ? i : nextClose[i + 1];
    for (qsizetype i = 0; i < n; ++i) {
        const char32_t c = p[i];
        if (c == U'*') {
            if (out.empty() || out.back().k != PatTok::Star) out.push_back({PatTok::Star});
        } else if (c == U'?') {
            out.push_back({PatTok::Any});
        } else if (c == U'#') {
            out.push_back({PatTok::Digit});
        } else if (c == U'[') {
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
            if (k == j && !t.neg) {  // "[]" matches the empty string: nothing to consume
                i = j;
                continue;
            }
            for (; k < j; ++k) {
                const char32_t a = Fold(p[k]);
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
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

void LikeFunc(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    if (argc != 3 || sqlite3_value_type(argv[0]) == SQLITE_NULL ||
        sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    try {
        std::unique_ptr<Pattern> local;
        auto* pat = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 1));
        if (!pat) {
            local = std::make_unique<Pattern>(Compile(ValueText(argv[1]).toUcs4()));
            Pattern copy = *local;
            sqlite3_set_auxdata(ctx, 1, new Pattern(std::move(copy)),
                                [](void* p) { delete static_cast<Pattern*>(p); });
            pat = local.get();
        }
        const int kind = sqlite3_value_int(argv[2]);
        QString text;
        const int type = sqlite3_value_type(argv[0]);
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
        sqlite3_result_error_nomem(ctx);
    }
}

// ---------------------------------------------------------------------------------------------
// Conditions

struct Operand {
    enum K { Field, Text, Number, Date, Bool, Null } k = Null;
    int field = -1;
    QString text;  // text, or a number's spelling
    double num = 0;
    QDateTime dt;
    bool b = false;
};

bool TextLike(FieldType t) { return t == FieldType::Text || t == FieldType::Memo; }

QString Mirror(const QString& op) {
    if (op == u"<") return QStringLiteral(">");
    if (op == u">") return QStringLiteral("<");
    if (op == u"<=") return QStringLiteral(">=");
    if (op == u">=") return QStringLiteral("<=");
    return op;
}

class ConditionParser {
  public:
    ConditionParser(const QString& text, const QList<FieldDef>& fields) : c_(text), fields_(fields) {}

    Translated run() {
        Translated out;
        out.sql = parseOr();
        c_.expectEnd();
        out.params = params_;
        return out;
    }

  private:
    static constexpr int kMaxDepth = 200;

    QString parseOr() {
        QString s = parseAnd();
        while (c_.acceptKw("OR")) s = QStringLiteral("(%1 OR %2)").arg(s, parseAnd());
        return s;
    }
    QString parseAnd() {
        QString s = parseNot();
        while (c_.acceptKw("AND")) s = QStringLiteral("(%1 AND %2)").arg(s, parseNot());
        return s;
    }
    QString parseNot() {
        Depth guard(this);
        if (c_.acceptKw("NOT")) return QStringLiteral("(NOT %1)").arg(parseNot());
        return parsePrimary();
    }
    QString parsePrimary() {
        if (c_.peek().kind == T::LParen) {
            c_.next();
            const QString s = parseOr();
            c_.expect(T::RParen);
            return s;
        }
        // A lone True/False is a whole condition.
        if ((IsKw(c_.peek(), "TRUE") || IsKw(c_.peek(), "FALSE")) && !StartsPredicate(c_.peek(1))) {
            return IsKw(c_.next(), "TRUE") ? QStringLiteral("1") : QStringLiteral("0");
        }
        const Operand left = operand();
        if (c_.acceptKw("IS")) {
            const bool neg = c_.acceptKw("NOT");
            c_.expectKw("NULL");
            return QStringLiteral("(%1 IS %2NULL)")
                .arg(plain(left), neg ? QStringLiteral("NOT ") : QString());
        }
        bool negLike = false;
        if (IsKw(c_.peek(), "NOT") && IsKw(c_.peek(1), "LIKE")) {
            c_.next();
            negLike = true;
        }
        if (c_.acceptKw("LIKE")) {
            if (c_.peek().kind != T::Str) c_.Unexpected();
            const QString pattern = c_.next().text;
            return like(left, pattern, negLike);
        }
        if (c_.peek().kind == T::Op && IsComparison(c_.peek().text)) {
            QString op = c_.next().text;
            const Operand right = operand();
            return compare(left, op, right);
        }
        c_.Unexpected();
    }

    static bool IsComparison(const QString& op) {
        return op == u"=" || op == u"<>" || op == u"<" || op == u"<=" || op == u">" || op == u">=";
    }
    static bool StartsPredicate(const Tok& t) {
        return (t.kind == T::Op && IsComparison(t.text)) || IsKw(t, "IS") || IsKw(t, "LIKE") ||
               IsKw(t, "NOT");
    }

    Operand operand() {
        const Tok& t = c_.peek();
        Operand o;
        if (t.kind == T::Name && (IsKw(t, "NULL"))) {
            c_.next();
            o.k = Operand::Null;
            return o;
        }
        if (t.kind == T::Name && (IsKw(t, "TRUE") || IsKw(t, "FALSE"))) {
            o.k = Operand::Bool;
            o.b = IsKw(c_.next(), "TRUE");
            return o;
        }
        if (t.kind == T::Name &&
            (IsKw(t, "AND") || IsKw(t, "OR") || IsKw(t, "NOT") || IsKw(t, "LIKE") || IsKw(t, "IS")))
            c_.Unexpected();
        if (IsName(t)) {
            if (c_.peek(1).kind == T::LParen) c_.Unexpected();  // no function calls
            o.k = Operand::Field;
            o.field = fieldIndex(c_.next().text);
            return o;
        }
        if (t.kind == T::Str) {
            o.k = Operand::Text;
            o.text = c_.next().text;
            return o;
        }
        QString sign;
        if (t.kind == T::Op && (t.text == u"-" || t.text == u"+")) {
            sign = c_.next().text;
            if (c_.peek().kind != T::Num) c_.Unexpected();
        }
        if (c_.peek().kind == T::Num) {
            o.k = Operand::Number;
            o.text = (sign == u"-" ? sign : QString()) + c_.next().text;
            bool ok = false;
            o.num = o.text.toDouble(&ok);
            if (!ok) Fail(EngineErr::Syntax, QStringLiteral("数字格式错误"));
            return o;
        }
        if (t.kind == T::Date) {
            const auto dt = Convert::ParseDateTime(c_.next().text);
            if (!dt) Fail(EngineErr::Syntax, QStringLiteral("日期 #%1# 无效").arg(t.text.left(40)));
            o.k = Operand::Date;
            o.dt = *dt;
            return o;
        }
        c_.Unexpected();
    }

    int fieldIndex(const QString& name) {
        for (int i = 0; i < fields_.size(); ++i)
            if (fields_[i].name == name) return i;
        for (int i = 0; i < fields_.size(); ++i)
            if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
        Fail(EngineErr::NoSuchField, QStringLiteral("字段“%1”").arg(name.left(40)));
    }

    QString bind(const QVariant& v) {
        params_.push_back(v);
        return QStringLiteral("?%1").arg(params_.size());
    }

    // A literal's value in its own kind, for comparisons without a field.
    QString plain(const Operand& o) {
        switch (o.k) {
            case Operand::Field:
                return QuoteName(fields_[o.field].name);
            case Operand::Text:
                return bind(o.text);
            case Operand::Number:
                return bind(o.num);
            case Operand::Date:
                return bind(Convert::StorageDateText(o.dt));
            case Operand::Bool:
                return bind(qint64(o.b ? -1 : 0));
            case Operand::Null:
                return QStringLiteral("NULL");
        }
        return QStringLiteral("NULL");
    }

    [[noreturn]] void Mismatch(const FieldDef& f) {
        Fail(EngineErr::TypeMismatch, QStringLiteral("字段“%1”").arg(f.name));
    }

    // A literal converted to the kind of the field it is compared with.
    QString literalFor(const FieldDef& f, const Operand& o) {
        if (o.k == Operand::Null) return QStringLiteral("NULL");
        switch (f.type) {
            case FieldType::Text:
            case FieldType::Memo:
                if (o.k == Operand::Text || o.k == Operand::Number) return bind(o.text);
                if (o.k == Operand::Date) return bind(Convert::StorageDateText(o.dt));
                Mismatch(f);
            case FieldType::Date:
                if (o.k == Operand::Date) return bind(Convert::StorageDateText(o.dt));
                if (o.k == Operand::Text) {
                    if (const auto dt = Convert::ParseDateTime(o.text))
                        return bind(Convert::StorageDateText(*dt));
                }
                Mismatch(f);
            case FieldType::Single:
                if (o.k == Operand::Number) return bind(Convert::ToSingle(o.num));
                if (o.k == Operand::Text) {
                    bool ok = false;
                    const double v = o.text.trimmed().toDouble(&ok);
                    if (ok) return bind(Convert::ToSingle(v));
                }
                Mismatch(f);
            case FieldType::Image:
                Mismatch(f);
            case FieldType::Other:
                break;
        }
        return plain(o);
    }

    QString compare(const Operand& l, QString op, const Operand& r) {
        if (l.k == Operand::Field && r.k == Operand::Field) {
            const FieldDef& a = fields_[l.field];
            const FieldDef& b = fields_[r.field];
            const bool nocase = TextLike(a.type) && TextLike(b.type);
            return QStringLiteral("(%1 %2 %3%4)")
                .arg(QuoteName(a.name), op, QuoteName(b.name),
                     nocase ? QStringLiteral(" COLLATE NOCASE") : QString());
        }
        if (l.k != Operand::Field && r.k != Operand::Field) {
            return QStringLiteral("(%1 %2 %3)").arg(plain(l), op, plain(r));
        }
        const Operand& fo = l.k == Operand::Field ? l : r;
        const Operand& lit = l.k == Operand::Field ? r : l;
        if (l.k != Operand::Field) op = Mirror(op);
        const FieldDef& f = fields_[fo.field];
        const QString value = literalFor(f, lit);
        return QStringLiteral("(%1 %2 %3%4)")
            .arg(QuoteName(f.name), op, value,
                 TextLike(f.type) ? QStringLiteral(" COLLATE NOCASE") : QString());
    }

    QString like(const Operand& l, const QString& pattern, bool neg) {
        int kind = 0;
        QString subject;
        if (l.k == Operand::Field) {
            const FieldDef& f = fields_[l.field];
            if (f.type == FieldType::Image) Mismatch(f);
            kind = f.type == FieldType::Date ? 1 : f.type == FieldType::Single ? 2 : 0;
            subject = QuoteName(f.name);
        } else {
            subject = plain(l);
        }
        const QString call = QStringLiteral("quelvar_like(%1, %2, %3)").arg(subject, bind(pattern)).arg(kind);
        return neg ? QStringLiteral("(NOT %1)").arg(call) : call;
    }

    struct Depth {
        explicit Depth(ConditionParser* p) : p_(p) {
            if (++p_->depth_ > kMaxDepth) Fail(EngineErr::Syntax, QStringLiteral("表达式嵌套太深"));
        }
        ~Depth() { --p_->depth_; }
        ConditionParser* p_;
    };

    Cursor c_;
    const QList<FieldDef>& fields_;
    QVariantList params_;
    int depth_ = 0;
};

}  // namespace

bool LikeMatch(const QString& text, const QString& pattern) {
    return Match(Compile(pattern.toUcs4()), text.toUcs4());
}

QString QuoteName(const QString& name) {
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

QString QuoteText(const QString& value) {
    QString out = value;
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

QString LikeLiteral(const QString& value) {
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
            case '[':
            case '*':
            case '?':
            case '#':
                out += u'[';
                out += c;
                out += u']';
                break;
            case '\'':
                out += QStringLiteral("''");
                break;
            default:
                out += c;
        }
    }
    return out;
}

QString DeclaredType(const FieldDef& f) {
    switch (f.type) {
        case FieldType::Text:
            return QStringLiteral("TEXT(%1)").arg(f.size > 0 ? f.size : 255);
        case FieldType::Memo:
            return QStringLiteral("MEMO TEXT");
        case FieldType::Date:
            return QStringLiteral("DATE TEXT");
        case FieldType::Single:
            return QStringLiteral("SINGLE REAL");
        case FieldType::Image:
            return QStringLiteral("IMAGE BLOB");
        case FieldType::Other:
            break;
    }
    return QString();
}

FieldDef FieldFromDeclared(const QString& name, const QString& declared) {
    FieldDef f;
    f.name = name;
    const QString u = declared.trimmed().toUpper();
    auto width = [&](int open) {
        const int close = u.indexOf(u')', open);
        bool ok = false;
        const int n = u.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
        return ok && n > 0 ? n : 255;
    };
    for (const char* w : {"TEXT(", "CHAR(", "VARCHAR(", "NVARCHAR(", "CHARACTER("}) {
        if (u.startsWith(QLatin1String(w))) {
            f.type = FieldType::Text;
            f.size = width(int(qstrlen(w)) - 1);
            return f;
        }
    }
    if (u.startsWith(u"MEMO"))
        f.type = FieldType::Memo;
    else if (u.startsWith(u"DATE"))
        f.type = FieldType::Date;
    else if (u.startsWith(u"SINGLE"))
        f.type = FieldType::Single;
    else if (u.startsWith(u"IMAGE"))
        f.type = FieldType::Image;
    else if (!u.contains(u"INT") && (u.contains(u"TEXT") || u.contains(u"CHAR") || u.contains(u"CLOB")))
        f.type = FieldType::Memo;
    else
        f.type = FieldType::Other;
    return f;
}

DdlStatement ParseDdl(const QString& text) {
    Cursor c(text);
    DdlStatement st;
    auto column = [&]() {
        FieldDef f;
        f.name = c.name();
        if (c.peek().kind != T::Name) c.Unexpected();
        const QString word = c.next().text.toUpper();
        int size = 0;
        if (c.peek().kind == T::LParen) {
            c.next();
            if (c.peek().kind != T::Num) c.Unexpected();
            bool ok = false;
            size = c.next().text.toInt(&ok);
            if (!ok) Fail(EngineErr::Syntax, QStringLiteral("字段宽度无效"));
            c.expect(T::RParen);
        }
        if (word == u"TEXT" || word == u"CHAR" || word == u"VARCHAR" || word == u"STRING") {
            f.type = FieldType::Text;
            f.size = size == 0 ? 255 : size;
            if (f.size < 1 || f.size > 255) Fail(EngineErr::Syntax, QStringLiteral("字段宽度无效"));
        } else if (word == u"MEMO" || word == u"LONGTEXT" || word == u"NOTE") {
            f.type = FieldType::Memo;
        } else if (word == u"DATE" || word == u"DATETIME") {
            f.type = FieldType::Date;
        } else if (word == u"SINGLE" || word == u"REAL" || word == u"FLOAT4") {
            f.type = FieldType::Single;
        } else if (word == u"IMAGE" || word == u"LONGBINARY" || word == u"OLEOBJECT" || word == u"GENERAL") {
            f.type = FieldType::Image;
        } else {
            Fail(EngineErr::Syntax, QStringLiteral("不能识别的字段类型“%1”").arg(word.left(20)));
        }
        return f;
    };
    if (c.acceptKw("CREATE")) {
        c.expectKw("TABLE");
        st.kind = DdlStatement::CreateTable;
        st.table = c.name();
        c.expect(T::LParen);
        for (;;) {
            const FieldDef f = column();
            for (const FieldDef& g : st.columns)
                if (g.name.compare(f.name, Qt::CaseInsensitive) == 0) Fail(EngineErr::FieldExists, f.name);
            st.columns << f;
            if (c.peek().kind == T::Comma) {
                c.next();
                continue;
            }
            c.expect(T::RParen);
            break;
        }
    } else if (c.acceptKw("ALTER")) {
        c.expectKw("TABLE");
        st.kind = DdlStatement::AddColumn;
        st.table = c.name();
        c.expectKw("ADD");
        c.acceptKw("COLUMN");
        st.columns << column();
    } else {
        Fail(EngineErr::Syntax, QStringLiteral("只接受 CREATE TABLE 与 ALTER TABLE 语句"));
    }
    c.expectEnd();
    return st;
}

QString DdlSql(const DdlStatement& st) {
    if (st.kind == DdlStatement::AddColumn) {
        const FieldDef& f = st.columns.first();
        return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
            .arg(QuoteName(st.table), QuoteName(f.name), DeclaredType(f));
    }
    QStringList cols;
    for (const FieldDef& f : st.columns) cols << QuoteName(f.name) + u' ' + DeclaredType(f);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteName(st.table), cols.join(QStringLiteral(", ")));
}

QString ParseSource(const QString& source, QString* where) {
    Cursor c(source);
    QString table;
    if (where) where->clear();
    if (c.acceptKw("SELECT")) {
        c.expect(T::Star);
        c.expectKw("FROM");
        table = c.name();
        if (c.peek().kind == T::End) return table;
        if (!IsKw(c.peek(), "WHERE")) c.Unexpected();
        const int at = c.next().pos + 5;
        if (c.peek().kind == T::End) Fail(EngineErr::Syntax, QStringLiteral("WHERE 后缺少条件"));
        if (where) *where = source.mid(at);
        return table;
    }
    table = c.name();
    c.expectEnd();
    return table;
}

Translated TranslateCondition(const QString& condition, const QList<FieldDef>& fields) {
    return ConditionParser(condition, fields).run();
}

Translated TranslateSource(const QString& source,
                           const std::function<QList<FieldDef>(const QString&)>& fieldsOf, QString* table) {
    QString where;
    const QString t = ParseSource(source, &where);
    const QList<FieldDef> fields = fieldsOf(t);
    if (table) *table = t;
    Translated out;
    // No ORDER BY: SQLite may then collect the ids from a small covering index instead of reading
    // every page of the table (with a picture in each record, nearly one page per record) whenever
    // the condition needs no column, as "WHERE True" does. The caller puts the ids into rowid order.
    if (where.isEmpty()) {
        out.sql = QStringLiteral("SELECT rowid FROM %1").arg(QuoteName(t));
        return out;
    }
    out = TranslateCondition(where, fields);
    out.sql = QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(QuoteName(t), out.sql);
    return out;
}

void RegisterFunctions(sqlite3* db) {
    sqlite3_create_function_v2(db, "quelvar_like", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, LikeFunc, nullptr, nullptr, nullptr);
}

}  // namespace Dialect
