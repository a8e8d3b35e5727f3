// The dialect's translator: conditions, record sources and DDL statements into SQLite SQL.
#include "dialect.h"

#include "convert.h"
#include "dialect_tokens.h"

#include <algorithm>

#include <vector>

namespace Dialect {

using namespace Lexer;

namespace {

// ---------------------------------------------------------------------------------------------
// Conditions

struct Operand {
    // Which alternative the operand holds; only the members for that kind are filled, and the rest
    // keep their defaults.
    enum K { Field, Text, Number, Date, Bool, Null } k = Null;
    // Index into the field list given to the parser, set only for Field operands.
    int field = -1;
    QString text;  // text, or a number's spelling
    // The parsed value of a Number; its spelling stays in text so a text field can be compared
    // with the digits as written.
    double num = 0;
    QDateTime dt;
    bool b = false;
};

// Text and Memo count as text: comparisons against them get COLLATE NOCASE.
bool TextLike(FieldType t) { return t == FieldType::Text || t == FieldType::Memo; }

// Turns a comparison around so its operands can swap sides: with the literal on the left, "5 <
// [Age]" is emitted as "Age" > ?1. Equality and <> are their own mirror.
QString Mirror(const QString& op) {
    if (op == u"<") return QStringLiteral(">");
    if (op == u">") return QStringLiteral("<");
    if (op == u"<=") return QStringLiteral(">=");
    if (op == u">=") return QStringLiteral("<=");
    return op;
}

// Recursive-descent parser that emits SQLite text while it parses. Each literal it meets is
// appended to params_ and replaced by a numbered placeholder, so the SQL and the parameter list
// are built together in left-to-right order.
class ConditionParser {
  public:
    ConditionParser(const QString& text, const QList<FieldDef>& fields) : c_(text), fields_(fields) {}

    // Parses the whole text as one condition, and any token left after it fails in expectEnd. The
    // parameters are read only after parsing has finished.
    Translated run() {
        Translated out;
        out.sql = parseOr();
        c_.expectEnd();
        out.params = params_;
        return out;
    }

  private:
    // Limit on nested NOT and parentheses, checked in parseNot, so deeply nested input fails with
    // a syntax error instead of recursing without bound.
    static constexpr int kMaxDepth = 200;

    // Left-associative, so "a OR b OR c" becomes "((a OR b) OR c)". Every combination is
    // parenthesised so SQLite's precedence cannot regroup the translation.
    QString parseOr() {
        QString s = parseAnd();
        while (c_.acceptKw("OR")) s = QStringLiteral("(%1 OR %2)").arg(s, parseAnd());
        return s;
    }
    // Called from parseOr, so AND binds tighter than OR.
    QString parseAnd() {
        QString s = parseNot();
        while (c_.acceptKw("AND")) s = QStringLiteral("(%1 AND %2)").arg(s, parseNot());
        return s;
    }
    QString parseNot() {
        // Every recursive path, through NOT or through a parenthesised group back into parseOr,
        // passes here, so the guard counts the real nesting depth.
        Depth guard(this);
        if (c_.acceptKw("NOT")) return QStringLiteral("(NOT %1)").arg(parseNot());
        return parsePrimary();
    }
    QString parsePrimary() {
        // A parenthesised group is parsed as a full condition again. Its parentheses are not
        // copied, because parseOr and parseAnd already wrap what they build.
        if (c_.peek().kind == TokenKind::LParen) {
            c_.next();
            const QString s = parseOr();
            c_.expect(TokenKind::RParen);
            return s;
        }
        // A lone True/False is a whole condition.
        if ((IsKeyword(c_.peek(), "TRUE") || IsKeyword(c_.peek(), "FALSE")) && !StartsPredicate(c_.peek(1))) {
            return IsKeyword(c_.next(), "TRUE") ? QStringLiteral("1") : QStringLiteral("0");
        }
        const Operand left = operand();
        // Is [Not] Null uses the operand as it stands, without the field-type conversion that
        // comparisons apply.
        if (c_.acceptKw("IS")) {
            const bool neg = c_.acceptKw("NOT");
            c_.expectKw("NULL");
            return QStringLiteral("(%1 IS %2NULL)")
                .arg(plain(left), neg ? QStringLiteral("NOT ") : QString());
        }
        bool negLike = false;
        // Not is taken for Like only when Like follows right after it. A Not anywhere else after
        // an operand reaches Unexpected below.
        if (IsKeyword(c_.peek(), "NOT") && IsKeyword(c_.peek(1), "LIKE")) {
            c_.next();
            negLike = true;
        }
        if (c_.acceptKw("LIKE")) {
            // The pattern must be a quoted text literal; a field or a number after Like is
            // rejected.
            if (c_.peek().kind != TokenKind::Str) c_.Unexpected();
            const QString pattern = c_.next().text;
            return like(left, pattern, negLike);
        }
        // Operators arrive from the tokenizer, which has already turned != into <>.
        if (c_.peek().kind == TokenKind::Op && IsComparison(c_.peek().text)) {
            QString op = c_.next().text;
            const Operand right = operand();
            return compare(left, op, right);
        }
        // An operand with nothing after it, such as a bare field name, is not a condition.
        c_.Unexpected();
    }

    static bool IsComparison(const QString& op) {
        return op == u"=" || op == u"<>" || op == u"<" || op == u"<=" || op == u">" || op == u">=";
    }
    // Decides whether a leading True or False is the left side of a predicate; it covers every
    // token that parsePrimary accepts after an operand.
    static bool StartsPredicate(const Token& t) {
        return (t.kind == TokenKind::Op && IsComparison(t.text)) || IsKeyword(t, "IS") ||
               IsKeyword(t, "LIKE") || IsKeyword(t, "NOT");
    }

    // Reads one operand and moves past it. A sign and its number are separate tokens, so "-5" is
    // put together here.
    Operand operand() {
        const Token& t = c_.peek();
        Operand o;
        if (t.kind == TokenKind::Name && (IsKeyword(t, "NULL"))) {
            c_.next();
            o.k = Operand::Null;
            return o;
        }
        if (t.kind == TokenKind::Name && (IsKeyword(t, "TRUE") || IsKeyword(t, "FALSE"))) {
            o.k = Operand::Bool;
            o.b = IsKeyword(c_.next(), "TRUE");
            return o;
        }
        // Keywords other than Null, True and False cannot start an operand, so a missing operand,
        // as in "[A] = AND", fails here.
        if (t.kind == TokenKind::Name && (IsKeyword(t, "AND") || IsKeyword(t, "OR") || IsKeyword(t, "NOT") ||
                                          IsKeyword(t, "LIKE") || IsKeyword(t, "IS")))
            c_.Unexpected();
        if (IsName(t)) {
            // A name followed by '(' would be a function call, which the dialect does not have.
            if (c_.peek(1).kind == TokenKind::LParen) c_.Unexpected();  // no function calls
            o.k = Operand::Field;
            // An unknown name throws NoSuchField in fieldIndex, so every field in the output is
            // one of the table's own columns.
            o.field = fieldIndex(c_.next().text);
            return o;
        }
        if (t.kind == TokenKind::Str) {
            o.k = Operand::Text;
            o.text = c_.next().text;
            return o;
        }
        QString sign;
        // A sign must be followed directly by a number token. A '+' is dropped and a '-' is kept
        // in the spelling, so "+5" yields the text "5" and "-5" yields "-5".
        if (t.kind == TokenKind::Op && (t.text == u"-" || t.text == u"+")) {
            sign = c_.next().text;
            if (c_.peek().kind != TokenKind::Num) c_.Unexpected();
        }
        if (c_.peek().kind == TokenKind::Num) {
            o.k = Operand::Number;
            o.text = (sign == u"-" ? sign : QString()) + c_.next().text;
            bool ok = false;
            o.num = o.text.toDouble(&ok);
            if (!ok) ThrowEngineError(EngineErr::Syntax, QStringLiteral("数字格式错误"));
            return o;
        }
        if (t.kind == TokenKind::Date) {
            // The text between the # signs is checked only here; an unreadable date is a syntax
            // error that quotes at most 40 of its characters.
            const auto dt = Convert::ParseDateTime(c_.next().text);
            if (!dt)
                ThrowEngineError(EngineErr::Syntax, QStringLiteral("日期 #%1# 无效").arg(t.text.left(40)));
            o.k = Operand::Date;
            o.dt = *dt;
            return o;
        }
        c_.Unexpected();
    }

    // An exact match wins over a case-insensitive one, so columns "Name" and "NAME" both stay
    // reachable. Otherwise the first case-insensitive match is used.
    int fieldIndex(const QString& name) {
        for (int i = 0; i < fields_.size(); ++i)
            if (fields_[i].name == name) return i;
        for (int i = 0; i < fields_.size(); ++i)
            if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
        ThrowEngineError(EngineErr::NoSuchField, QStringLiteral("字段“%1”").arg(name.left(40)));
    }

    // Placeholders are numbered from 1 in binding order: the first literal becomes ?1 and the
    // second ?2, matching their positions in params_.
    QString bind(const QVariant& v) {
        params_.push_back(v);
        return QStringLiteral("?%1").arg(params_.size());
    }

    // A literal's value in its own kind, for comparisons without a field.
    QString plain(const Operand& o) {
        // Fields become quoted column names, every literal is bound as a parameter (True as -1,
        // False as 0, a date as its storage text), and Null is written inline as the keyword.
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
        // Reached only when o.k holds a value outside the enum.
        return QStringLiteral("NULL");
    }

    // Thrown when a literal cannot be converted to the kind of the field it is compared with.
    [[noreturn]] void Mismatch(const FieldDef& f) {
        ThrowEngineError(EngineErr::TypeMismatch, QStringLiteral("字段“%1”").arg(f.name));
    }

    // A literal converted to the kind of the field it is compared with.
    QString literalFor(const FieldDef& f, const Operand& o) {
        // Null needs no conversion for any field type, Image included.
        if (o.k == Operand::Null) return QStringLiteral("NULL");
        switch (f.type) {
            case FieldType::Text:
            case FieldType::Memo:
                // A number compared with a text field is bound as its spelling, so "[Code] = 007"
                // compares with the text "007", not with 7.
                if (o.k == Operand::Text || o.k == Operand::Number) return bind(o.text);
                if (o.k == Operand::Date) return bind(Convert::StorageDateText(o.dt));
                // Mismatch never returns, so no case falls through into the next one; a Bool
                // literal against a text field ends here.
                Mismatch(f);
            case FieldType::Date:
                if (o.k == Operand::Date) return bind(Convert::StorageDateText(o.dt));
                // A text literal compared with a date field must parse as a date. It is then bound
                // in the same storage form as a #...# literal.
                if (o.k == Operand::Text) {
                    if (const auto dt = Convert::ParseDateTime(o.text))
                        return bind(Convert::StorageDateText(*dt));
                }
                Mismatch(f);
            case FieldType::Single:
                // Numbers are rounded through ToSingle so the bound value equals what a Single
                // column holds. A text literal is trimmed and parsed as a number first.
                if (o.k == Operand::Number) return bind(Convert::ToSingle(o.num));
                if (o.k == Operand::Text) {
                    bool ok = false;
                    const double v = o.text.trimmed().toDouble(&ok);
                    if (ok) return bind(Convert::ToSingle(v));
                }
                Mismatch(f);
            case FieldType::Image:
                // Image fields cannot be compared with any literal other than Null.
                Mismatch(f);
            case FieldType::Other:
                // For Other fields the literal is bound in its own kind by plain.
                break;
        }
        return plain(o);
    }

    QString compare(const Operand& l, QString op, const Operand& r) {
        // For two fields no conversion is made. NOCASE is added only when both sides are
        // text-like; otherwise SQLite's own comparison rules apply.
        if (l.k == Operand::Field && r.k == Operand::Field) {
            const FieldDef& a = fields_[l.field];
            const FieldDef& b = fields_[r.field];
            const bool nocase = TextLike(a.type) && TextLike(b.type);
            return QStringLiteral("(%1 %2 %3%4)")
                .arg(QuoteName(a.name), op, QuoteName(b.name),
                     nocase ? QStringLiteral(" COLLATE NOCASE") : QString());
        }
        // For two literals, each is bound in its own kind, so "1 = 1" becomes "(?1 = ?2)" with two
        // parameters.
        if (l.k != Operand::Field && r.k != Operand::Field) {
            return QStringLiteral("(%1 %2 %3)").arg(plain(l), op, plain(r));
        }
        // For one field and one literal, the field always goes on the left, and the operator is
        // mirrored when the field was written on the right.
        const Operand& fo = l.k == Operand::Field ? l : r;
        const Operand& lit = l.k == Operand::Field ? r : l;
        if (l.k != Operand::Field) op = Mirror(op);
        const FieldDef& f = fields_[fo.field];
        const QString value = literalFor(f, lit);
        // Text fields compare case-insensitively; SQLite's NOCASE folds only ASCII letters.
        return QStringLiteral("(%1 %2 %3%4)")
            .arg(QuoteName(f.name), op, value,
                 TextLike(f.type) ? QStringLiteral(" COLLATE NOCASE") : QString());
    }

    // Translates to a call of quelvar_like, registered by RegisterFunctions. The third argument
    // tells the function how to render the subject: 0 as text, 1 as a date, 2 as a Single.
    QString like(const Operand& l, const QString& pattern, bool neg) {
        int kind = 0;
        QString subject;
        if (l.k == Operand::Field) {
            const FieldDef& f = fields_[l.field];
            if (f.type == FieldType::Image) Mismatch(f);
            kind = f.type == FieldType::Date ? 1 : f.type == FieldType::Single ? 2 : 0;
            subject = QuoteName(f.name);
        } else {
            // A literal subject is bound in its own kind and passed with kind 0.
            subject = plain(l);
        }
        // The pattern is always bound as a parameter, which lets the function keep its compiled
        // form across rows.
        const QString call = QStringLiteral("quelvar_like(%1, %2, %3)").arg(subject, bind(pattern)).arg(kind);
        // Not Like wraps the call in NOT. A null subject makes the call null, and its negation
        // stays null.
        return neg ? QStringLiteral("(NOT %1)").arg(call) : call;
    }

    // Scoped counter: the constructor raises depth_ and throws past kMaxDepth, and the destructor
    // lowers it again, also while unwinding from an error.
    struct Depth {
        explicit Depth(ConditionParser* p) : p_(p) {
            if (++p_->depth_ > kMaxDepth)
                ThrowEngineError(EngineErr::Syntax, QStringLiteral("表达式嵌套太深"));
        }
        ~Depth() { --p_->depth_; }
        ConditionParser* p_;
    };

    TokenCursor c_;
    // Held by reference, so the field list passed to the constructor must outlive the parser.
    const QList<FieldDef>& fields_;
    QVariantList params_;
    int depth_ = 0;
};

}  // namespace

// Wraps the name in double quotes and doubles any inner quote, so a"b becomes "a""b".
QString QuoteName(const QString& name) {
    QString q = name;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// For example, it's becomes 'it''s'.
QString QuoteText(const QString& value) {
    QString out = value;
    out.replace(u'\'', QStringLiteral("''"));
    return u'\'' + out + u'\'';
}

// For example, 5*? becomes 5[*][?]. The characters ']' and '!' need no escaping, because outside a
// class the matcher reads them as literals.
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

// A text width of 0 or less is written as 255, the width ParseDdl gives an unsized TEXT. Other has
// no declared type and yields an empty string.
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
    // Matching works on the trimmed, uppercased text, so declared types are recognised in any
    // case.
    const QString u = declared.trimmed().toUpper();
    // open is the index of '(' in u, and a missing or non-positive width gives 255. For example,
    // "TEXT(40)" has open 4 and yields 40.
    auto width = [&](int open) {
        const int close = u.indexOf(u')', open);
        bool ok = false;
        const int n = u.mid(open + 1, close - open - 1).trimmed().toInt(&ok);
        return ok && n > 0 ? n : 255;
    };
    for (const char* w : {"TEXT(", "CHAR(", "VARCHAR(", "NVARCHAR(", "CHARACTER("}) {
        if (u.startsWith(QLatin1String(w))) {
            f.type = FieldType::Text;
            // qstrlen(w) - 1 is the position of the '(' that ends each prefix.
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

// Parses exactly one CREATE TABLE or ALTER TABLE ... ADD [COLUMN] statement; anything after it
// fails in expectEnd.
DdlStatement ParseDdl(const QString& text) {
    TokenCursor c(text);
    DdlStatement st;
    // Reads "<name> <type word> [(<n>)]". A width is accepted after any type word, but only Text
    // keeps it.
    auto column = [&]() {
        FieldDef f;
        f.name = c.name();
        if (c.peek().kind != TokenKind::Name) c.Unexpected();
        const QString word = c.next().text.toUpper();
        int size = 0;
        if (c.peek().kind == TokenKind::LParen) {
            c.next();
            if (c.peek().kind != TokenKind::Num) c.Unexpected();
            bool ok = false;
            size = c.next().text.toInt(&ok);
            if (!ok) ThrowEngineError(EngineErr::Syntax, QStringLiteral("字段宽度无效"));
            c.expect(TokenKind::RParen);
        }
        // An unsized text column, or one written as TEXT(0), gets 255; widths above 255 are
        // rejected.
        if (word == u"TEXT" || word == u"CHAR" || word == u"VARCHAR" || word == u"STRING") {
            f.type = FieldType::Text;
            f.size = size == 0 ? 255 : size;
            if (f.size < 1 || f.size > 255)
                ThrowEngineError(EngineErr::Syntax, QStringLiteral("字段宽度无效"));
        } else if (word == u"MEMO" || word == u"LONGTEXT" || word == u"NOTE") {
            f.type = FieldType::Memo;
        } else if (word == u"DATE" || word == u"DATETIME") {
            f.type = FieldType::Date;
        } else if (word == u"SINGLE" || word == u"REAL" || word == u"FLOAT4") {
            f.type = FieldType::Single;
        } else if (word == u"IMAGE" || word == u"LONGBINARY" || word == u"OLEOBJECT" || word == u"GENERAL") {
            f.type = FieldType::Image;
        } else {
            ThrowEngineError(EngineErr::Syntax, QStringLiteral("不能识别的字段类型“%1”").arg(word.left(20)));
        }
        return f;
    };
    if (c.acceptKw("CREATE")) {
        c.expectKw("TABLE");
        st.kind = DdlStatement::CreateTable;
        st.table = c.name();
        c.expect(TokenKind::LParen);
        for (;;) {
            const FieldDef f = column();
            // Duplicate names are refused regardless of case, so "Id" after "ID" throws
            // FieldExists.
            for (const FieldDef& g : st.columns)
                if (g.name.compare(f.name, Qt::CaseInsensitive) == 0)
                    ThrowEngineError(EngineErr::FieldExists, f.name);
            st.columns << f;
            // Columns are comma-separated and the loop ends only at ')', so "CREATE TABLE t ()"
            // fails inside column().
            if (c.peek().kind == TokenKind::Comma) {
                c.next();
                continue;
            }
            c.expect(TokenKind::RParen);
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
        ThrowEngineError(EngineErr::Syntax, QStringLiteral("只接受 CREATE TABLE 与 ALTER TABLE 语句"));
    }
    c.expectEnd();
    return st;
}

// Expects a statement shaped as ParseDdl returns it: AddColumn uses only the first column, which
// must exist.
QString DdlSql(const DdlStatement& st) {
    if (st.kind == DdlStatement::AddColumn) {
        const FieldDef& f = st.columns.first();
        return QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
            .arg(QuoteName(st.table), QuoteName(f.name), DeclaredType(f));
    }
    QStringList cols;
    // Each column is written as "<quoted name> <declared type>", and the columns are joined with
    // ", ".
    for (const FieldDef& f : st.columns) cols << QuoteName(f.name) + u' ' + DeclaredType(f);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(QuoteName(st.table), cols.join(QStringLiteral(", ")));
}

QString ParseSource(const QString& source, QString* where) {
    TokenCursor c(source);
    QString table;
    // where is cleared first, so it stays empty for a bare name and for a SELECT without WHERE.
    if (where) where->clear();
    if (c.acceptKw("SELECT")) {
        // Only "SELECT *" is accepted; a column list fails at expect.
        c.expect(TokenKind::Star);
        c.expectKw("FROM");
        table = c.name();
        if (c.peek().kind == TokenKind::End) return table;
        if (!IsKeyword(c.peek(), "WHERE")) c.Unexpected();
        // pos is where the WHERE token starts, so pos + 5 is just past the keyword. The condition
        // is cut from the original text rather than rebuilt from tokens.
        const int at = c.next().pos + 5;
        // A WHERE with nothing after it is refused here; any other condition text is checked only
        // later, by TranslateCondition.
        if (c.peek().kind == TokenKind::End)
            ThrowEngineError(EngineErr::Syntax, QStringLiteral("WHERE 后缺少条件"));
        if (where) *where = source.mid(at);
        return table;
    }
    // A bare source must be a single name and nothing else.
    table = c.name();
    c.expectEnd();
    return table;
}

Translated TranslateCondition(const QString& condition, const QList<FieldDef>& fields) {
    // Each call builds a fresh parser, so parameter numbering always starts at ?1.
    return ConditionParser(condition, fields).run();
}

Translated TranslateSource(const QString& source,
                           const std::function<QList<FieldDef>(const QString&)>& fieldsOf, QString* table) {
    QString where;
    const QString t = ParseSource(source, &where);
    // fieldsOf runs before *table is set, so an unknown table leaves *table unchanged.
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
    // The condition's parameters carry over unchanged; only its SQL is wrapped in the SELECT.
    out = TranslateCondition(where, fields);
    out.sql = QStringLiteral("SELECT rowid FROM %1 WHERE %2").arg(QuoteName(t), out.sql);
    return out;
}

}  // namespace Dialect
