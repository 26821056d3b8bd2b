/*
 * Turns the text of one expression into a tree and works out its value. parse cuts the whole text
 * into tokens first, then a recursive-descent parser with one method per precedence level builds
 * the nodes; a failure in either step leaves the expression without a root. Evaluation walks the
 * tree from the root and keeps no state of its own: fields, variables, aggregates, registered
 * functions and the clock come from the context passed down. From loosest to tightest the levels
 * are or/xor, and, not, comparison, + - &, * / div mod, sign.
 */
#include "platform/report/ReportExpression.h"

#include "platform/report/ReportFormat.h"
#include "platform/report/ReportValue.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <vector>

// One tree node; kind decides which members are filled. Operands and arguments sit in args in
// written order, one for a unary operator and two for a binary one, and eval indexes those without
// a check. Nodes are handed on as const, so copies of an expression can share one tree.
struct ReportExpression::Node
{
    enum class Kind
    {
        Literal,
        Field,
        Variable,
        Unary,
        Binary,
        Call
    };
    Kind kind = Kind::Literal;
    QVariant value;
    QString a, b; // dataset and field; variable or function name; operator
    std::vector<std::shared_ptr<const Node>> args;
};

namespace {

using NodePtr = std::shared_ptr<const ReportExpression::Node>;
using Node = ReportExpression::Node;

struct Token
{
    enum class Type
    {
        End,
        Number,
        String,
        Ident,
        Op
    };
    Type type = Type::End;
    QString text;
    double number = 0;
    int pos = 0;
};

class Lexer
{
public:
    explicit Lexer(const QString &s) : m_s(s) {}

    // Stops at the first character or literal it cannot read. On success the list ends with an End
    // token, which the parser relies on; on failure out keeps the tokens cut so far.
    bool tokenize(std::vector<Token> &out, QString *error)
    {
        int i = 0;
        const int n = int(m_s.size());
        while (i < n) {
            const QChar c = m_s[i];
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c.isDigit() || (c == u'.' && i + 1 < n && m_s[i + 1].isDigit())) {
                int j = i;
                // Digits and dots are taken greedily, so 1.2.3 is one slice that fails the
                // conversion instead of splitting into two numbers.
                while (j < n && (m_s[j].isDigit() || m_s[j] == u'.'))
                    ++j;
                // An exponent counts only when a digit follows: 2e+3 is one number, while in 2em
                // the number ends at 2 and em becomes a name.
                if (j < n && (m_s[j] == u'e' || m_s[j] == u'E')) {
                    int k = j + 1;
                    if (k < n && (m_s[k] == u'+' || m_s[k] == u'-'))
                        ++k;
                    if (k < n && m_s[k].isDigit()) {
                        j = k;
                        while (j < n && m_s[j].isDigit())
                            ++j;
                    }
                }
                bool ok = false;
                t.type = Token::Type::Number;
                t.number = QLocale::c().toDouble(m_s.mid(i, j - i), &ok);
                if (!ok)
                    return fail(error, i, QStringLiteral("bad number"));
                i = j;
            } else if (c == u'\'' || c == u'"') {
                QString text;
                int j = i + 1;
                bool closed = false;
                while (j < n) {
                    if (m_s[j] == c) {
                        // A doubled quote of the kind that opened the text stands for one such
                        // quote: 'it''s' gives it's. The other kind needs no doubling.
                        if (j + 1 < n && m_s[j + 1] == c) {
                            text += c;
                            j += 2;
                            continue;
                        }
                        closed = true;
                        ++j;
                        break;
                    }
                    text += m_s[j++];
                }
                if (!closed)
                    return fail(error, i, QStringLiteral("unterminated text"));
                t.type = Token::Type::String;
                t.text = text;
                t.number = c == u'"' ? 1 : 0; // 1: double-quoted, may name a field
                i = j;
            } else if (c.isLetter() || c == u'_') {
                int j = i + 1;
                while (j < n && (m_s[j].isLetterOrNumber() || m_s[j] == u'_'))
                    ++j;
                if (j < n && m_s[j] == u'#')
                    ++j;
                t.type = Token::Type::Ident;
                t.text = m_s.mid(i, j - i);
                i = j;
            } else {
                static const QString twoChar[] = {QStringLiteral("<>"), QStringLiteral("<="),
                                                  QStringLiteral(">="), QStringLiteral("!=")};
                t.type = Token::Type::Op;
                // Two-character operators are tried first, otherwise <= would come out as < and =.
                // The spelling != is stored as <>, so the parser and the evaluator need to know
                // only one form.
                const QString two = m_s.mid(i, 2);
                bool matched = false;
                for (const QString &op : twoChar) {
                    if (two == op) {
                        t.text = op == u"!=" ? QStringLiteral("<>") : op;
                        i += 2;
                        matched = true;
                        break;
                    }
                }
                if (!matched) {
                    if (!QStringLiteral("+-*/=<>(),.&").contains(c))
                        return fail(error, i, QStringLiteral("unexpected character '%1'").arg(c));
                    t.text = c;
                    ++i;
                }
            }
            out.push_back(t);
        }
        Token end;
        end.pos = n;
        out.push_back(end);
        return true;
    }

private:
    static bool fail(QString *error, int pos, const QString &what)
    {
        if (error)
            *error = QStringLiteral("%1 at %2").arg(what).arg(pos + 1);
        return false;
    }
    const QString &m_s;
};

// Recursive descent over the token list: a level calls the next tighter one for its operands. A
// null node means that the error is already recorded, and callers pass it up at once without
// reading further.
class Parser
{
public:
    Parser(std::vector<Token> tokens, QString *error) : m_t(std::move(tokens)), m_error(error) {}

    NodePtr parseAll()
    {
        NodePtr n = parseOr();
        if (n && peek().type != Token::Type::End)
            return fail(QStringLiteral("unexpected '%1'").arg(peek().text));
        return n;
    }

private:
    // Both peek and take clamp to the last token, so looking two ahead near the end, or reading
    // past it, yields End instead of leaving the list.
    const Token &peek(int ahead = 0) const { return m_t[size_t(qMin(m_i + ahead, int(m_t.size()) - 1))]; }
    const Token &take() { return m_t[size_t(qMin(m_i++, int(m_t.size()) - 1))]; }
    bool isOp(const char *op, int ahead = 0) const
    {
        const Token &t = peek(ahead);
        return t.type == Token::Type::Op && t.text == QLatin1String(op);
    }
    bool isWord(const char *w) const
    {
        const Token &t = peek();
        return t.type == Token::Type::Ident && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    NodePtr fail(const QString &what)
    {
        if (m_error && m_error->isEmpty())
            *m_error = QStringLiteral("%1 at %2").arg(what).arg(peek().pos + 1);
        return nullptr;
    }
    static NodePtr binary(const QString &op, NodePtr l, NodePtr r)
    {
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Binary;
        n->a = op;
        n->args = {std::move(l), std::move(r)};
        return n;
    }
    // Counts one level of nesting and refuses the 201st, which bounds the recursion for brackets,
    // signs, nots and call arguments. After a success the caller must lower m_depth once the
    // nested parse returns, so that siblings do not add up; after a refusal the whole parse ends
    // anyway.
    bool enter()
    {
        if (++m_depth > 200) {
            fail(QStringLiteral("expression nested too deeply"));
            return false;
        }
        return true;
    }

    NodePtr parseOr()
    {
        NodePtr l = parseAnd();
        // Both words share one level and group from the left: a or b xor c is (a or b) xor c.
        while (l && (isWord("or") || isWord("xor"))) {
            // Lower case, because the evaluator compares operator words exactly while isWord
            // accepts any case.
            const QString op = take().text.toLower();
            NodePtr r = parseAnd();
            if (!r)
                return nullptr;
            l = binary(op, l, r);
        }
        return l;
    }
    NodePtr parseAnd()
    {
        NodePtr l = parseNot();
        while (l && isWord("and")) {
            take();
            NodePtr r = parseNot();
            if (!r)
                return nullptr;
            l = binary(QStringLiteral("and"), l, r);
        }
        return l;
    }
    // Binds looser than comparison, so not a = b means not (a = b). It calls itself to allow not
    // not a.
    NodePtr parseNot()
    {
        if (isWord("not")) {
            take();
            if (!enter())
                return nullptr;
            NodePtr a = parseNot();
            --m_depth;
            if (!a)
                return nullptr;
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Unary;
            n->a = QStringLiteral("not");
            n->args = {a};
            return n;
        }
        return parseCompare();
    }
    NodePtr parseCompare()
    {
        NodePtr l = parseAdd();
        if (!l)
            return nullptr;
        // Takes at most one comparison per level: in a < b < c the second < stays unread and makes
        // the parse fail, unless brackets group a pair. Since and/or sit on looser levels, a = 1
        // and b = 2 needs no brackets.
        for (const char *op : {"=", "<>", "<=", ">=", "<", ">"}) {
            if (isOp(op)) {
                take();
                NodePtr r = parseAdd();
                if (!r)
                    return nullptr;
                return binary(QString::fromLatin1(op), l, r);
            }
        }
        return l;
    }
    NodePtr parseAdd()
    {
        NodePtr l = parseMul();
        while (l && (isOp("+") || isOp("-") || isOp("&"))) {
            const QString op = take().text;
            NodePtr r = parseMul();
            if (!r)
                return nullptr;
            // Feeding the result back as the left operand makes 10 - 3 - 2 come out as (10 - 3) -
            // 2 = 5.
            l = binary(op, l, r);
        }
        return l;
    }
    NodePtr parseMul()
    {
        NodePtr l = parseUnary();
        while (l && (isOp("*") || isOp("/") || isWord("div") || isWord("mod"))) {
            const QString op = take().text.toLower();
            NodePtr r = parseUnary();
            if (!r)
                return nullptr;
            l = binary(op, l, r);
        }
        return l;
    }
    NodePtr parseUnary()
    {
        if (isOp("-") || isOp("+")) {
            const QString op = take().text;
            if (!enter())
                return nullptr;
            NodePtr a = parseUnary();
            --m_depth;
            if (!a)
                return nullptr;
            // A plus sign leaves no node, so +x keeps the type of x; a minus sign turns its
            // operand into a number.
            if (op == u"+")
                return a;
            auto n = std::make_shared<Node>();
            n->kind = Node::Kind::Unary;
            n->a = op;
            n->args = {a};
            return n;
        }
        return parsePrimary();
    }
    NodePtr fieldAfterDataset(const QString &dataset)
    {
        take(); // the dot
        const Token &f = take();
        if (f.type != Token::Type::String && f.type != Token::Type::Ident)
            return fail(QStringLiteral("a field name must follow %1.").arg(dataset));
        auto n = std::make_shared<Node>();
        n->kind = Node::Kind::Field;
        n->a = dataset;
        n->b = f.text;
        return n;
    }
    NodePtr parsePrimary()
    {
        const Token &t = peek();
        switch (t.type) {
        case Token::Type::Number: {
            auto n = std::make_shared<Node>();
            n->value = take().number;
            return n;
        }
        case Token::Type::String: {
            auto n = std::make_shared<Node>();
            n->value = take().text;
            return n;
        }
        case Token::Type::Ident: {
            const QString name = take().text;
            // The dot is tested before the bracket and the reserved words, so true.x is still a
            // field of a dataset named true. A name ending in # is not accepted as a dataset.
            if (isOp(".") && !name.endsWith(u'#'))
                return fieldAfterDataset(name);
            if (isOp("(")) {
                take();
                auto n = std::make_shared<Node>();
                n->kind = Node::Kind::Call;
                n->a = name;
                if (!isOp(")")) {
                    for (;;) {
                        if (!enter())
                            return nullptr;
                        NodePtr arg = parseOr();
                        --m_depth;
                        if (!arg)
                            return nullptr;
                        n->args.push_back(arg);
                        if (isOp(",")) {
                            take();
                            continue;
                        }
                        break;
                    }
                }
                if (!isOp(")"))
                    return fail(QStringLiteral("')' missing after the arguments of %1").arg(name));
                take();
                return n;
            }
            auto n = std::make_shared<Node>();
            if (name.compare(u"true", Qt::CaseInsensitive) == 0) {
                n->value = true;
            } else if (name.compare(u"false", Qt::CaseInsensitive) == 0) {
                n->value = false;
            } else if (name.compare(u"null", Qt::CaseInsensitive) == 0) {
                n->value = QVariant();
            } else {
                n->kind = Node::Kind::Variable;
                n->a = name;
            }
            return n;
        }
        case Token::Type::Op:
            if (isOp("(")) {
                take();
                if (!enter())
                    return nullptr;
                NodePtr inner = parseOr();
                --m_depth;
                if (!inner)
                    return nullptr;
                if (!isOp(")"))
                    return fail(QStringLiteral("')' missing"));
                take();
                return inner;
            }
            // Where an operand is expected, < can only open a bracketed field. Checking two tokens
            // ahead makes anything else fail as an unexpected '<' and not as a missing field name.
            if (isOp("<") && peek(1).type == Token::Type::Ident && isOp(".", 2)) {
                take();
                const QString dataset = take().text;
                NodePtr f = fieldAfterDataset(dataset);
                if (!f)
                    return nullptr;
                if (!isOp(">"))
                    return fail(QStringLiteral("'>' missing after the field"));
                take();
                return f;
            }
            return fail(QStringLiteral("unexpected '%1'").arg(t.text));
        case Token::Type::End:
            return fail(QStringLiteral("the expression ends too early"));
        }
        return nullptr;
    }

    std::vector<Token> m_t;
    int m_i = 0;
    int m_depth = 0;
    QString *m_error;
};

} // namespace

// Evaluation; a friend of ReportExpression so that aggregates can hand their argument on.
class ReportExpressionEvaluator
{
public:
    static QVariant eval(const Node &n, ReportEvalContext &ctx);

private:
    static QVariant evalArg(const Node &n, size_t i, ReportEvalContext &ctx)
    {
        return i < n.args.size() ? eval(*n.args[i], ctx) : QVariant();
    }
    static QVariant arithmetic(const QString &op, const QVariant &l, const QVariant &r);
    static QVariant call(const Node &n, ReportEvalContext &ctx);
};

namespace {
bool sameName(const QString &a, const char *b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}
} // namespace

QVariant ReportExpressionEvaluator::arithmetic(const QString &op, const QVariant &l, const QVariant &r)
{
    if (op == u"+" || op == u"&") {
        // + adds numbers and joins texts; a null side counts as nothing.
        const bool lNum = ReportValue::isNumeric(l) || !l.isValid() || l.isNull();
        const bool rNum = ReportValue::isNumeric(r) || !r.isValid() || r.isNull();
        // Adding needs a number on at least one side and a number or null on the other: 5 + null
        // adds, while null + null and 'a' + 5 join as texts. The & operator joins whatever the
        // types are.
        if (op == u"&" || !lNum || !rNum || (!ReportValue::isNumeric(l) && !ReportValue::isNumeric(r)))
            return ReportValue::toText(l) + ReportValue::toText(r);
        return ReportValue::toNumber(l) + ReportValue::toNumber(r);
    }
    const double x = ReportValue::toNumber(l);
    const double y = ReportValue::toNumber(r);
    if (op == u"-")
        return x - y;
    if (op == u"*")
        return x * y;
    // A division by zero prints nothing rather than "inf".
    if (op == u"/")
        return y == 0 ? QVariant() : QVariant(x / y);
    // Divides first and then cuts the fraction toward zero: -7 div 2 is -3, and 7.5 div 2.5 is 3.
    if (op == u"div")
        return y == 0 ? QVariant() : QVariant(std::trunc(x / y));
    // Cuts both sides before dividing, so the zero test looks at the cut divisor: 7 mod 0.5 gives
    // null. 7.5 mod 2.5 becomes 7 mod 2 = 1. The sign follows the left side: -7 mod 3 is -1.
    if (op == u"mod")
        return std::trunc(y) == 0 ? QVariant() : QVariant(std::fmod(std::trunc(x), std::trunc(y)));
    return {};
}

// Looks a name up in a fixed order: IIF, the aggregates, the built-in functions, then those the
// caller registered, so a registered function cannot replace a built-in one. IIF and the
// aggregates must come before the argument list is evaluated, because they decide themselves what
// happens to their arguments.
QVariant ReportExpressionEvaluator::call(const Node &n, ReportEvalContext &ctx)
{
    const QString &f = n.a;
    // Only the chosen branch is evaluated: IIF(x = 0, 0, f(x)) does not call f when x is 0.
    if (sameName(f, "IIF"))
        return ReportValue::toBool(evalArg(n, 0, ctx)) ? evalArg(n, 1, ctx) : evalArg(n, 2, ctx);

    static const struct
    {
        const char *name;
        ReportExpression::Aggregate kind;
    } kAggregates[] = {{"SUM", ReportExpression::Aggregate::Sum},
                       {"COUNT", ReportExpression::Aggregate::Count},
                       {"AVG", ReportExpression::Aggregate::Avg},
                       {"MIN", ReportExpression::Aggregate::Min},
                       {"MAX", ReportExpression::Aggregate::Max}};
    for (const auto &a : kAggregates) {
        if (!sameName(f, a.name))
            continue;
        // SUM(expr[, band]); COUNT([band])
        const bool count = a.kind == ReportExpression::Aggregate::Count;
        ReportExpression arg;
        // The context gets the argument as an unevaluated tree, since its value differs from row
        // to row. The node is shared, not copied. For COUNT, and for a call without arguments, the
        // expression stays invalid.
        if (!count && !n.args.empty())
            arg.m_root = n.args[0];
        const size_t bandArg = count ? 0 : 1;
        QString band;
        if (bandArg < n.args.size()) {
            const Node &b = *n.args[bandArg];
            // A bare name is the band's name itself and is not looked up as a variable: SUM(x,
            // Band1) passes Band1, just as SUM(x, 'Band1') does. Other forms are evaluated to
            // text.
            band = b.kind == Node::Kind::Variable ? b.a : ReportValue::toText(eval(b, ctx));
        }
        return ctx.aggregate(a.kind, arg, band);
    }

    QVariantList args;
    args.reserve(qsizetype(n.args.size()));
    for (const auto &a : n.args)
        args << eval(*a, ctx);
    // Past the end of the list value(i) gives a null value, so too few arguments do not read out
    // of range.
    const auto text = [&](int i) { return ReportValue::toText(args.value(i)); };
    const auto number = [&](int i) { return ReportValue::toNumber(args.value(i)); };
    if (sameName(f, "FormatFloat"))
        return ReportFormat::formatNumber(text(0), number(1));
    if (sameName(f, "FormatDateTime"))
        return ReportFormat::apply(text(0), args.value(1));
    if (sameName(f, "Date"))
        return ctx.now().date();
    if (sameName(f, "Time"))
        return ctx.now().time();
    if (sameName(f, "Now"))
        return ctx.now();
    if (sameName(f, "Copy")) {
        const QString s = text(0);
        // Positions count from 1: Copy('abcdef', 2, 3) reads from index 1 and gives bcd. A start
        // below 1 is raised to 1 without shortening the count; with no count the rest of the text
        // is taken.
        const int from = qMax(1, int(number(1)));
        const int count = args.size() > 2 ? qMax(0, int(number(2))) : int(s.size());
        return s.mid(from - 1, count);
    }
    if (sameName(f, "Length"))
        return double(text(0).size());
    if (sameName(f, "Trim"))
        return text(0).trimmed();
    if (sameName(f, "UpperCase"))
        return text(0).toUpper();
    if (sameName(f, "LowerCase"))
        return text(0).toLower();
    if (sameName(f, "Abs"))
        return std::fabs(number(0));
    if (sameName(f, "Round")) {
        // Digits are held between 0 and 10, so Round(1234, -2) stays 1234. Round(1.26, 1) scales
        // to 12.6, rounds to 13 and gives 1.3. Halves go away from zero: -2.5 becomes -3.
        const double scale = std::pow(10.0, qBound(0, args.size() > 1 ? int(number(1)) : 0, 10));
        return std::round(number(0) * scale) / scale;
    }
    if (sameName(f, "IntToStr") || sameName(f, "FloatToStr") || sameName(f, "VarToStr"))
        return text(0);
    if (sameName(f, "StrToFloat") || sameName(f, "StrToInt"))
        return number(0);

    QVariant result;
    if (ctx.callFunction(f, args, &result))
        return result;
    return QString(); // an unknown function gives the empty text
}

QVariant ReportExpressionEvaluator::eval(const Node &n, ReportEvalContext &ctx)
{
    switch (n.kind) {
    case Node::Kind::Literal:
        return n.value;
    case Node::Kind::Field:
        return ctx.field(n.a, n.b);
    case Node::Kind::Variable:
        // These three names also work without brackets and win over context variables of the same
        // name.
        if (sameName(n.a, "Date"))
            return ctx.now().date();
        if (sameName(n.a, "Time"))
            return ctx.now().time();
        if (sameName(n.a, "Now"))
            return ctx.now();
        return ctx.variable(n.a);
    case Node::Kind::Unary: {
        const QVariant v = eval(*n.args[0], ctx);
        if (n.a == u"not")
            return !ReportValue::toBool(v);
        return -ReportValue::toNumber(v);
    }
    case Node::Kind::Binary: {
        const QString &op = n.a;
        // These two operators stop early: the right side is not evaluated once the left one
        // settles the result, so it may depend on the left test, as in x <> 0 and f(x). The
        // operators further down need both values, so their operands are evaluated only after this
        // point.
        if (op == u"and")
            return ReportValue::toBool(eval(*n.args[0], ctx)) && ReportValue::toBool(eval(*n.args[1], ctx));
        if (op == u"or")
            return ReportValue::toBool(eval(*n.args[0], ctx)) || ReportValue::toBool(eval(*n.args[1], ctx));
        const QVariant l = eval(*n.args[0], ctx);
        const QVariant r = eval(*n.args[1], ctx);
        if (op == u"xor")
            return ReportValue::toBool(l) != ReportValue::toBool(r);
        if (op == u"=")
            return ReportValue::compare(l, r) == 0;
        if (op == u"<>")
            return ReportValue::compare(l, r) != 0;
        if (op == u"<")
            return ReportValue::compare(l, r) < 0;
        if (op == u">")
            return ReportValue::compare(l, r) > 0;
        if (op == u"<=")
            return ReportValue::compare(l, r) <= 0;
        if (op == u">=")
            return ReportValue::compare(l, r) >= 0;
        return arithmetic(op, l, r);
    }
    case Node::Kind::Call:
        return call(n, ctx);
    }
    return {};
}

QVariant ReportExpression::evaluate(ReportEvalContext &context) const
{
    return m_root ? ReportExpressionEvaluator::eval(*m_root, context) : QVariant();
}

// Lexer and parser write to the local err, so the caller may pass no error pointer and
// Parser::fail can still see whether a message exists. The source text is kept even when parsing
// fails.
ReportExpression ReportExpression::parse(const QString &text, QString *error)
{
    if (error)
        error->clear();
    ReportExpression e;
    e.m_source = text;
    std::vector<Token> tokens;
    QString err;
    if (!Lexer(text).tokenize(tokens, &err)) {
        if (error)
            *error = err;
        return e;
    }
    Parser p(std::move(tokens), &err);
    e.m_root = p.parseAll();
    if (!e.m_root && error)
        *error = err.isEmpty() ? QStringLiteral("not an expression") : err;
    return e;
}
