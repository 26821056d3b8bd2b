/*
 * Rewrites query fragments in SQL Server's dialect as SQLite statements and refuses what it does
 * not recognise. Each fragment gets a Parser of its own, which screens all its tokens and then
 * walks them by recursive descent, writing new SQL as it goes and resolving names against the
 * schema. A Scope carries the tables of the from list to the parts that name their columns, so the
 * from list has to be parsed first. Errors stick: the first fail() fixes the refusal, later steps
 * return empty results, and finish() reports the failure or refuses leftover tokens. The statement
 * functions at the end wrap the translated pieces.
 */
#include "server/sql/SqlTranslator.h"

#include "server/sql/DeniedColumns.h"
#include "server/sql/ServerClock.h"
#include "server/sql/SqlTokenizer.h"
#include "server/sql/ValueCheck.h"

#include "core/grid/GridCfgSeed.h"
#include "core/lookup/DictionaryKinds.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>
#include <cstdlib>

namespace {
using Token = SqlTokenizer::Token;
using Kind = SqlTokenizer::Kind;
using Source = SqlTranslator::Source;
using Column = SqlTranslator::Column;

// Refusal texts that callers receive through *why; %1 and %2 are filled in where the refusal is
// raised. The general ones, such as kBadCondition, are handed to a Parser's constructor and stand
// in when fail() is called without a text.
const QString kMultiple = QStringLiteral("查询语句中不允许有多条语句！");
const QString kComment = QStringLiteral("查询语句中不允许有注释！");
const QString kQuotes = QStringLiteral("查询语句中的引号不成对！");
const QString kBrackets = QStringLiteral("查询语句中的括号不成对！");
const QString kCommand = QStringLiteral("查询语句中不允许使用 %1 命令！");
const QString kSystem = QStringLiteral("查询语句中不允许访问系统表！");
const QString kDenied = QStringLiteral("查询语句中不允许使用密码字段！");
const QString kTooLong = QStringLiteral("查询语句太长！");
const QString kControl = QStringLiteral("查询语句中不允许有控制字符或无效的字符！");
const QString kValueTooLong = QStringLiteral("“%1”的内容太长，最多只能有%2个字符！");
const QString kNotFinite = QStringLiteral("数字超出范围：%1！");
const QString kUnknownSource = QStringLiteral("未知的数据表或视图：%1！");
const QString kUnknownTable = QStringLiteral("未知的数据表：%1！");
const QString kView = QStringLiteral("视图不能修改：%1！");
const QString kServerOwned = QStringLiteral("系统数据表不能修改：%1！");
const QString kUnknownColumn = QStringLiteral("未知的字段：%1！");
const QString kAmbiguous = QStringLiteral("字段名称不明确：%1！");
const QString kUnknownAlias = QStringLiteral("未知的表别名：%1！");
const QString kFunction = QStringLiteral("不支持的函数：%1！");
const QString kDatePart = QStringLiteral("不支持的日期部分：%1！");
const QString kNoSource = QStringLiteral("没有指定数据表！");
const QString kBadSource = QStringLiteral("数据表名称无效！");
const QString kBadFields = QStringLiteral("字段列表无效！");
const QString kBadCondition = QStringLiteral("查询条件无效！");
const QString kBadSort = QStringLiteral("排序方式无效！");
const QString kBadSet = QStringLiteral("更新内容无效！");
const QString kBadInsert = QStringLiteral("新增内容无效！");
const QString kCountMismatch = QStringLiteral("新增内容无效：字段与值的个数不一致！");
const QString kNoCondition = QStringLiteral("修改或删除数据必须有条件！");

// Counted in UTF-16 units and tested before the text is tokenized.
constexpr qsizetype kMaxFragment = 1'000'000;
// What a translation may give back: each argument is written once, so this is never
// reached by what a client sends in earnest.
constexpr qsizetype kMaxOutput = 4'000'000;
// expression(), notExpr() and primary() each hold one Deeper, hence the three. A condition with 84
// nested brackets around a plain value still passes (3 × 85 = 255); with 85 it needs 258 and is
// refused.
constexpr int kMaxDepth = 256; // steps of recursion: a bracket costs three

// What an expression yields, as far as the translation needs to know: text decides
// between + and ||, and whether a comparison is case-insensitive.
enum class Type
{
    // Counts as possible text beside a text in a comparison, but "+" does not take it for one.
    Unknown,
    Text,
    Number,
    Date,
    Null,
};

// The operator at the top of an expression, so that chains need no parentheses.
enum class Op
{
    None, // a single operand: a literal, a name, a call, a parenthesised expression
    Concat,
    Add,
    Multiply,
    Other,
};

// The finished SQL of one sub-expression with what the level above must know about it. The sql is
// not parsed again; type and op steer how it is joined to its neighbours, and the date fields are
// read by predicate() alone.
struct Expr
{
    QString sql;
    Type type = Type::Unknown;
    Op op = Op::None;
    // Lengths add up when literals are joined: 'ab' + 'cde' gives 5. Once a part is not a literal
    // the sum is -1, which lengthRefusal() lets pass.
    qsizetype literal = -1; // the characters of a text known to the letter (a literal), else -1
    bool now = false;       // getdate()
    // datediff(unit, a date column, getdate()): the column, the unit's letter and the moment,
    // so that "= N" can become a range on the column that its index serves.
    QString dateDiffColumn;
    char dateDiffUnit = 0;
    QString dateDiffNow;
};

// The days of a column that datediff(unit, column, now) = count selects, as the half-open
// range [first, end): nullopt for a count whose range no date can hold.
std::optional<QPair<QDate, QDate>> dateDiffRange(char unit, const QString &now, qint64 count)
{
    // Only the day part of the moment matters, since datediff counts boundaries and not elapsed
    // hours.
    const QDate today = QDate::fromString(now.left(10), QStringLiteral("yyyy-MM-dd"));
    // The caller lets up to six digits through, so a count from 100001 to 999999 ends here and the
    // difference is computed row by row as written.
    if (!today.isValid() || count < 0 || count > 100000)
        return std::nullopt;
    const int n = int(count);
    QDate first;
    QDate end;
    switch (unit) {
    case 'd':
        // With today 2024-03-15 and a count of 1 this gives 2024-03-14 up to, but not including,
        // 2024-03-15.
        first = today.addDays(-n);
        end = first.addDays(1);
        break;
    case 'w': // weeks begin on Sunday
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so the remainder by 7 is the number
        // of days since Sunday. Friday 2024-03-15 goes back 5 days to 2024-03-10, and a count of 0
        // selects 2024-03-10 up to 2024-03-17.
        first = today.addDays(-(today.dayOfWeek() % 7) - 7 * qint64(n));
        end = first.addDays(7);
        break;
    case 'm':
        // Going to the first of the month before subtracting keeps addMonths() from clamping a day
        // such as the 31st. From 2024-03-15 a count of 1 selects 2024-02-01 up to 2024-03-01.
        first = QDate(today.year(), today.month(), 1).addMonths(-n);
        end = first.addMonths(1);
        break;
    case 'y':
        // A count of 0 in 2024 selects 2024-01-01 up to 2025-01-01.
        first = QDate(today.year() - n, 1, 1);
        end = first.addYears(1);
        break;
    default:
        return std::nullopt;
    }
    // The bounds are compared with the column as text, and text sorts like dates only while years
    // have four digits. A count of 3000 years from 2024 would fall below year 1 and gives no
    // range.
    if (!first.isValid() || !end.isValid() || first.year() < 1 || end.year() > 9999)
        return std::nullopt;
    return QPair<QDate, QDate>{first, end};
}

// Judges a declared type by the words in it, text first, then dates, then numbers: varchar(20) is
// Text, smalldatetime is Date, decimal(18,2) is Number. An empty type and one such as blob are
// Unknown.
Type typeOfDeclared(const QString &declared)
{
    const QString t = declared.toLower();
    if (t.isEmpty())
        return Type::Unknown;
    if (t.contains(QLatin1String("char")) || t.contains(QLatin1String("text")) ||
        t.contains(QLatin1String("clob")) || t.contains(QLatin1String("memo")))
        return Type::Text;
    if (t.startsWith(QLatin1String("date")) || t.contains(QLatin1String("time")))
        return Type::Date;
    for (const char *n : {"int", "money", "float", "real", "doub", "dec", "num", "bit", "bool"})
        if (t.contains(QLatin1String(n)))
            return Type::Number;
    return Type::Unknown;
}

// A comparison between these is one of text, made case-insensitive.
bool comparesText(Type a, Type b)
{
    // One side must be known as text and the other may be: Text beside Unknown ignores case, while
    // Text beside Number or Null does not, and neither do two Unknowns.
    const auto textual = [](Type t) { return t == Type::Text || t == Type::Unknown; };
    return (a == Type::Text || b == Type::Text) && textual(a) && textual(b);
}

// Puts brackets round anything with an operator at its top, so the result can stand beside any
// other operator. An expression that was bracketed in the source has Op::None with its brackets
// already in the sql, so they are not doubled.
QString operand(const Expr &e)
{
    return e.op == Op::None ? e.sql : u'(' + e.sql + u')';
}

// Words that cannot be a name unless quoted. Optional aliases depend on this: in "aa_goods where
// id = 1" the word where would otherwise be read as the alias of aa_goods. A word missing here is
// open to use as a name or alias.
const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        "select", "from",    "where",  "group",   "by",    "having",  "order",     "and",     "or",
        "not",    "null",    "like",   "escape",  "in",    "between", "is",        "exists",  "case",
        "when",   "then",    "else",   "end",     "as",    "on",      "join",      "left",    "right",
        "inner",  "outer",   "full",   "cross",   "union", "all",     "distinct",  "top",     "asc",
        "desc",   "collate", "limit",  "offset",  "into",  "values",  "set",       "update",  "delete",
        "insert", "create",  "drop",   "alter",   "table", "with",    "attach",    "detach",  "pragma",
        "glob",   "regexp",  "match",  "natural", "using", "except",  "intersect", "percent", "returning",
        "window", "over",    "filter", "indexed", "cast",  "exec",    "execute",   "replace"};
    return words;
}

// The result points into the schema and carries the schema's spelling of the name, which is what
// the output uses instead of the fragment's.
const Column *findColumn(const Source *source, QStringView name)
{
    for (const Column &c : source->columns)
        if (QStringView(c.name).compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

bool hasDeniedColumn(const Source *source)
{
    for (const Column &c : source->columns)
        if (DeniedColumns::isDenied(c.name))
            return true;
    return false;
}

// A table or view in a from list, under the name the fragments use for it: its alias,
// or its own name when it has none.
struct Bound
{
    QString alias;
    // Points into the translator's schema, which must stay unchanged while the scope is in use.
    const Source *source;
};

// What names mean at one level of query. column() searches the sources here and then outwards
// through outer, so an inner name hides an outer one. The outer scope lives on the caller's stack
// and must outlast this one.
struct Scope
{
    const Scope *outer = nullptr; // the enclosing query of a sub-query
    QList<Bound> sources;
    // Filled by selectList() and consulted only while useAliases is set, which is why the list
    // must be translated before the order by.
    QHash<QString, Type> aliases; // of the select list, by lower-case name
    bool useAliases = false;      // an order by may name them
};

bool isPlainText(QStringView text);

class Parser
{
public:
    // The schema is kept by reference and must outlive the parser. When the text is refused for
    // its length or its characters the token list stays empty, so screen() has nothing to look at
    // and the first reason stands.
    Parser(const SqlTranslator::Schema &schema, QStringView text, QString generic)
        : m_schema(schema), m_generic(std::move(generic))
    {
        if (text.size() > kMaxFragment)
            fail(kTooLong);
        else if (!isPlainText(text))
            fail(kControl);
        else
            m_tokens = SqlTokenizer::tokenize(text);
        screen();
    }

    bool ok() const { return !m_failed; }
    bool isEmpty() const { return m_tokens.isEmpty(); }
    QString refusal() const { return m_refusal.isEmpty() ? m_generic : m_refusal; }
    // The whole fragment was read; refuses it when something is left over.
    bool finish()
    {
        // Without this test "a = 1 b = 2" would pass as "a = 1", since the grammar simply stops at
        // the first token it cannot use.
        if (ok() && m_pos < m_tokens.size())
            fail();
        return ok();
    }

    Expr expression(const Scope &scope);
    QString sources(Scope &scope);
    QString selectList(Scope &scope, Type *firstType = nullptr);
    QString allColumns(const Scope &scope) { return star(scope, nullptr); }
    QString groupBy(const Scope &scope);
    QString orderList(const Scope &scope);
    qint64 top();
    bool acceptWord(const char *w)
    {
        // The cursor moves only on a match, so callers can try one alternative after another.
        if (!word(0, w))
            return false;
        ++m_pos;
        return true;
    }
    bool acceptSymbol(const char *s)
    {
        if (!symbol(0, s))
            return false;
        ++m_pos;
        return true;
    }
    bool word(qsizetype k, const char *w) const
    {
        const Token *t = peek(k);
        return t && t->isWord(QLatin1StringView(w));
    }
    bool isName(qsizetype k) const;
    QString takeName(); // the name at the cursor, unquoted
    void fail(const QString &why = {})
    {
        // Keeps the first reason: once a parse has failed, the steps after it tend to fail as
        // well, and their texts would hide the real cause. The cursor is left alone, so loops have
        // to test ok() to stop.
        if (!m_failed) {
            m_failed = true;
            m_refusal = why;
        }
    }
    // The fragment was refused for a number beyond a double's range; a caller that knows
    // the column the number was for names it instead.
    bool failedOnNumber() const { return m_failed && m_failedOnNumber; }
    // Replaces the text directly, because a second fail() would be ignored.
    void renameRefusal(const QString &why) { m_refusal = why; }

private:
    // Holds one step of depth for as long as it lives, so every return path gives the step back.
    // Going past the limit marks the parse as failed like any other refusal.
    class Deeper
    {
    public:
        explicit Deeper(Parser *p) : m_p(p)
        {
            if (++m_p->m_depth > kMaxDepth)
                m_p->fail();
        }
        ~Deeper() { --m_p->m_depth; }

    private:
        Parser *m_p;
    };

    const Token *peek(qsizetype k = 0) const
    {
        // Past the last token this gives null, and word() and symbol() then answer false. The
        // pointer stays good after the cursor moves, since the token list does not change once the
        // constructor is done.
        const qsizetype j = m_pos + k;
        return j < m_tokens.size() ? &m_tokens[j] : nullptr;
    }
    bool symbol(qsizetype k, const char *s) const
    {
        const Token *t = peek(k);
        return t && t->kind == Kind::Symbol && t->text == QLatin1String(s);
    }
    void expectWord(const char *w)
    {
        if (!acceptWord(w))
            fail();
    }
    void expectSymbol(const char *s)
    {
        if (!acceptSymbol(s))
            fail();
    }

    void screen();
    Expr orExpr(const Scope &scope);
    Expr andExpr(const Scope &scope);
    Expr notExpr(const Scope &scope);
    Expr predicate(const Scope &scope);
    Expr additive(const Scope &scope);
    Expr multiplicative(const Scope &scope);
    Expr unary(const Scope &scope);
    Expr primary(const Scope &scope);
    Expr caseExpr(const Scope &scope);
    Expr function(const Scope &scope);
    Expr dateDiff(const Scope &scope);
    Expr convert(const Scope &scope, bool isCast);
    QList<Expr> arguments(const Scope &scope);
    Expr column(const Scope &scope, const QString &qualifier, const QString &name);
    QString star(const Scope &scope, const QString *qualifier);
    QString sourceItem(Scope &scope);
    QString subquery(const Scope &outer, Type *firstType);
    QString collated(const Expr &left, std::initializer_list<Type> others) const;

    const SqlTranslator::Schema &m_schema;
    QString m_generic;
    QList<Token> m_tokens;
    // Moves forward, except in subquery(), which reads the from list before the select list and so
    // has to set it back.
    qsizetype m_pos = 0;
    int m_depth = 0;
    bool m_failed = false;
    bool m_failedOnNumber = false;
    QString m_refusal;
};

// Text SQLite reads as the translator does: no control character but tab, line feed and
// carriage return (a NUL would end the statement early), and no half of a surrogate pair
// (converted, it would swallow the character after it). The position of the first
// character that breaks it, or -1.
qsizetype firstUnplain(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if ((c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0x7F)
            return i;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return i;
            // Steps over the low half of a whole pair, which would otherwise be met next and be
            // taken for a lone one.
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return i;
        }
    }
    return -1;
}

bool isPlainText(QStringView text)
{
    return firstUnplain(text) < 0;
}

// The item of a comma list (a SET list's items, an insert's values) in which `text` first
// breaks isPlainText(), counted from 0, with the tokens of that item before the break;
// -1 when the text is plain.
qsizetype unplainItem(QStringView text, QList<Token> *head)
{
    const qsizetype bad = firstUnplain(text);
    if (bad < 0)
        return -1;
    qsizetype item = 0;
    int depth = 0;
    head->clear();
    for (const Token &t : SqlTokenizer::tokenize(text)) {
        // A token that reaches the bad character ends the walk. Take "a = 1, b = 'x…'" with the
        // break inside the string: the comma has made the item 1 and emptied the head, which now
        // holds b and "=".
        if (t.pos + t.length > bad)
            break;
        if (t.isSymbol('('))
            ++depth;
        else if (t.isSymbol(')'))
            --depth;
        // A comma inside brackets separates the arguments of a call, as in isnull(a, 0), and does
        // not begin a new item.
        if (depth == 0 && t.isSymbol(',')) {
            ++item;
            head->clear();
        } else {
            head->append(t);
        }
    }
    return item;
}

// What no fragment may hold, wherever it stands.
void Parser::screen()
{
    // Runs over all tokens before any parsing, so these reasons win over a syntax error found
    // later.
    int depth = 0;
    for (const Token &t : std::as_const(m_tokens)) {
        switch (t.kind) {
        case Kind::Unterminated:
            if (t.text.startsWith(QLatin1String("/*")))
                return fail(kComment);
            return fail(t.text.startsWith(u'[') ? kBrackets : kQuotes);
        case Kind::Comment:
            return fail(kComment);
        case Kind::Symbol:
            // A ";" inside a string or a quoted name is part of that token and does not get here.
            if (t.isSymbol(';'))
                return fail(kMultiple);
            // Counting is not enough: "a) or (b" has as many opening as closing brackets, yet the
            // depth falls to -1 at the first ")" and the text is refused.
            if (t.isSymbol('('))
                ++depth;
            else if (t.isSymbol(')') && --depth < 0)
                return fail(kBrackets);
            break;
        case Kind::Word:
            // Tested on bare words alone, whatever their place; the same word in quotes is a name
            // and passes.
            for (const char *command : {"attach", "detach", "pragma"})
                if (t.isWord(QLatin1StringView(command)))
                    return fail(kCommand.arg(t.text.toUpper()));
            break;
        case Kind::QuotedName:
            if (t.text.startsWith(u'`')) // not SQL Server's
                return fail();
            break;
        default:
            break;
        }
        // value() undoes the quoting first, so [sqlite_master] is refused just like sqlite_master.
        // Strings are not examined: they are data.
        if (t.kind == Kind::Word || t.kind == Kind::QuotedName) {
            const QString name = t.value().toLower();
            if (name.startsWith(QLatin1String("sqlite_")) || name.startsWith(QLatin1String("pragma_")))
                return fail(kSystem);
        }
    }
    if (depth != 0)
        fail(kBrackets);
}

// Looks k tokens ahead of the cursor. Quoting lifts the reservation: [order] is a name, order is
// not.
bool Parser::isName(qsizetype k) const
{
    const Token *t = peek(k);
    if (!t)
        return false;
    if (t->kind == Kind::QuotedName)
        return true;
    return t->kind == Kind::Word && !reservedWords().contains(t->text.toLower());
}

QString Parser::takeName()
{
    // On failure the cursor stays and the name is empty, so callers test ok() before they use the
    // result.
    if (!isName(0)) {
        fail();
        return {};
    }
    return m_tokens[m_pos++].value();
}

// The top of the precedence ladder. Below it come or, and, not, predicate, additive,
// multiplicative, unary and primary, from the loosest to the tightest; each level reads its
// operands from the next one down, and that order of calls is what gives operators their
// precedence.
Expr Parser::expression(const Scope &scope)
{
    Deeper deeper(this);
    if (!ok())
        return {};
    return orExpr(scope);
}

Expr Parser::orExpr(const Scope &scope)
{
    Expr left = andExpr(scope);
    // With no "or" the operand passes through unchanged, with its type and literal length.
    // translateSetList() and translateInsert() depend on that when they measure a plain value.
    // With an "or" the result is a truth value, which SQLite holds as a number.
    while (ok() && acceptWord("or")) {
        const Expr right = andExpr(scope);
        left.sql += QStringLiteral(" or ") + right.sql;
        left.type = Type::Number;
        left.op = Op::Other;
    }
    return left;
}

Expr Parser::andExpr(const Scope &scope)
{
    // Comparisons and "not" bind tighter than "and" in both dialects, and an "or" inside
    // came in parentheses: the operands need none of their own.
    Expr left = notExpr(scope);
    while (ok() && acceptWord("and")) {
        const Expr right = notExpr(scope);
        left.sql += QStringLiteral(" and ") + right.sql;
        left.type = Type::Number;
        left.op = Op::Other;
    }
    return left;
}

Expr Parser::notExpr(const Scope &scope)
{
    Deeper deeper(this);
    // Reading itself again allows "not not x". The operand is bracketed, so "not a = 1" is written
    // as not (a = 1).
    if (acceptWord("not")) {
        const Expr e = notExpr(scope);
        return {QStringLiteral("not ") + operand(e), Type::Number, Op::Other};
    }
    return predicate(scope);
}

QString Parser::collated(const Expr &left, std::initializer_list<Type> others) const
{
    // In SQLite an explicit collation on the left operand governs the whole comparison, so one is
    // enough, for both bounds of a between too. It makes name = 'abc' match ABC as well; nocase
    // folds ASCII letters only.
    for (Type t : others)
        if (comparesText(left.type, t))
            return operand(left) + QStringLiteral(" collate nocase");
    return operand(left);
}

Expr Parser::predicate(const Scope &scope)
{
    // "not exists" needs no case here, as notExpr() has already taken the "not".
    if (acceptWord("exists")) {
        expectSymbol("(");
        const QString sub = subquery(scope, nullptr);
        expectSymbol(")");
        return {QStringLiteral("exists (") + sub + u')', Type::Number, Op::Other};
    }
    const Expr left = additive(scope);
    if (!ok())
        return {};
    static const QStringList comparisons = {"=", "<>", "!=", "<", ">", "<=", ">="};
    const Token *t = peek();
    // Comparisons do not chain: in "a = b = 1" the second "=" is left over and the fragment is
    // refused further up.
    if (t && t->kind == Kind::Symbol && comparisons.contains(t->text)) {
        ++m_pos;
        const QString op = t->text == QLatin1String("!=") ? QStringLiteral("<>") : t->text;
        const Expr right = additive(scope);
        // A date preset ("datediff(month,billdate,getdate())=0") reads the column's range,
        // which its index finds, instead of computing the difference on every row.
        static const QRegularExpression wholeCount(QStringLiteral("^[0-9]{1,6}$"));
        // Asks for a plain count of one to six digits: a signed number arrives with Op::Other, and
        // 1.5 fails the pattern. Anything else takes the ordinary comparison below.
        if (op == u"=" && !left.dateDiffColumn.isEmpty() && right.op == Op::None &&
            right.type == Type::Number && wholeCount.match(right.sql).hasMatch()) {
            if (const auto range =
                    dateDiffRange(left.dateDiffUnit, left.dateDiffNow, right.sql.toLongLong())) {
                // On 2024-03-15, datediff(month, billdate, getdate()) = 0 becomes billdate >=
                // '2024-03-01' and billdate < '2024-04-01'. A stored '2024-03-31 23:59:59' sorts
                // before the upper bound and so is included. The brackets make the pair a single
                // operand, hence Op::None.
                const QString c = left.dateDiffColumn;
                return {u'(' + c + QStringLiteral(" >= '") + range->first.toString(Qt::ISODate) +
                            QStringLiteral("' and ") + c + QStringLiteral(" < '") +
                            range->second.toString(Qt::ISODate) + QStringLiteral("')"),
                        Type::Number, Op::None};
            }
        }
        return {collated(left, {right.type}) + u' ' + op + u' ' + operand(right), Type::Number, Op::Other};
    }
    bool negated = false;
    // The "not" is taken only when like, in or between follows it; otherwise it stays for the
    // caller, which has no use for it and refuses.
    if (word(0, "not") && (word(1, "like") || word(1, "in") || word(1, "between"))) {
        negated = true;
        ++m_pos;
    }
    const QString no = negated ? QStringLiteral("not ") : QString();
    if (acceptWord("like")) {
        // SQLite's LIKE already ignores the case of ASCII letters.
        const Expr pattern = additive(scope);
        // The pattern may be put together, as in '%' + name + '%'. It then comes back as a
        // concatenation and gets brackets of its own.
        QString sql = operand(left) + u' ' + no + QStringLiteral("like ") + operand(pattern);
        if (acceptWord("escape"))
            sql += QStringLiteral(" escape ") + operand(additive(scope));
        return {sql, Type::Number, Op::Other};
    }
    if (acceptWord("between")) {
        // Both bounds are read by additive(), which stops at "and". Read with expression(), the
        // low bound would swallow that "and" as a logical one.
        const Expr low = additive(scope);
        expectWord("and");
        const Expr high = additive(scope);
        return {collated(left, {low.type, high.type}) + u' ' + no + QStringLiteral("between ") +
                    operand(low) + QStringLiteral(" and ") + operand(high),
                Type::Number, Op::Other};
    }
    if (acceptWord("in")) {
        expectSymbol("(");
        // The type of the sub-query's first column decides the collation, as the type of a right
        // operand does elsewhere.
        if (word(0, "select")) {
            Type first = Type::Unknown;
            const QString sub = subquery(scope, &first);
            expectSymbol(")");
            return {collated(left, {first}) + u' ' + no + QStringLiteral("in (") + sub + u')', Type::Number,
                    Op::Other};
        }
        QStringList items;
        bool text = false;
        // Takes at least one item: for "in ()" primary() meets the ")" and fails. Items are
        // separated by commas and need no brackets of their own.
        do {
            const Expr item = expression(scope);
            items.append(item.sql);
            // One item that compares as text is enough to make the whole list ignore case.
            text = text || comparesText(left.type, item.type);
        } while (ok() && acceptSymbol(","));
        expectSymbol(")");
        // IN compares with the collation of its left side.
        const QString lhs = operand(left) + (text ? QStringLiteral(" collate nocase") : QString());
        return {lhs + u' ' + no + QStringLiteral("in (") + items.join(QStringLiteral(", ")) + u')',
                Type::Number, Op::Other};
    }
    if (acceptWord("is")) {
        const bool isNot = acceptWord("not");
        expectWord("null");
        return {operand(left) + (isNot ? QStringLiteral(" is not null") : QStringLiteral(" is null")),
                Type::Number, Op::Other};
    }
    // A value without a comparison is fine here, because select lists, call arguments and set
    // values come through this level too.
    return left;
}

Expr Parser::additive(const Scope &scope)
{
    Expr left = multiplicative(scope);
    while (ok() && (symbol(0, "+") || symbol(0, "-"))) {
        const bool plus = symbol(0, "+");
        ++m_pos;
        const Expr right = multiplicative(scope);
        if (!ok())
            return {};
        // A date plus a number is a later day in SQL Server and a number in SQLite.
        if (left.type == Type::Date || right.type == Type::Date) {
            fail();
            return {};
        }
        // One side known as text turns "+" into a join. With a column of unknown type beside a
        // number it stays an addition, and the result is Unknown.
        if (plus && (left.type == Type::Text || right.type == Type::Text)) {
            // A running chain is extended without brackets, giving a || b || c. A chain of another
            // kind is closed first: 1 + 2 + 'x' becomes (1 + 2) || 'x', which keeps the reading
            // from left to right.
            left.sql =
                (left.op == Op::Concat ? left.sql : operand(left)) + QStringLiteral(" || ") + operand(right);
            left.type = Type::Text;
            left.op = Op::Concat;
            left.literal = left.literal >= 0 && right.literal >= 0 ? left.literal + right.literal : -1;
        } else {
            // The left side of a sum needs no brackets, as a - b + c groups from the left in both
            // dialects; the right operand gets them whenever it has an operator at its top.
            left.sql = (left.op == Op::Add ? left.sql : operand(left)) +
                       (plus ? QStringLiteral(" + ") : QStringLiteral(" - ")) + operand(right);
            left.type =
                left.type == Type::Number && right.type == Type::Number ? Type::Number : Type::Unknown;
            left.op = Op::Add;
            left.literal = -1;
        }
    }
    return left;
}

Expr Parser::multiplicative(const Scope &scope)
{
    Expr left = unary(scope);
    while (ok() && (symbol(0, "*") || symbol(0, "/") || symbol(0, "%"))) {
        const QString op = peek()->text;
        ++m_pos;
        const Expr right = unary(scope);
        if (left.type == Type::Date || right.type == Type::Date) {
            fail();
            return {};
        }
        // As with sums, a chain such as a * b / c keeps its order without brackets.
        left.sql = (left.op == Op::Multiply ? left.sql : operand(left)) + u' ' + op + u' ' + operand(right);
        left.type = Type::Number;
        left.op = Op::Multiply;
    }
    return left;
}

Expr Parser::unary(const Scope &scope)
{
    if (symbol(0, "-") || symbol(0, "+")) {
        Deeper deeper(this);
        const bool minus = symbol(0, "-");
        ++m_pos;
        const Expr e = unary(scope);
        if (e.type == Type::Date || e.type == Type::Text)
            fail();
        // The brackets matter for a repeated sign: "- -5" is written as -(-5), whereas the two
        // signs side by side would begin a comment in SQLite.
        return {(minus ? QStringLiteral("-") : QStringLiteral("+")) + operand(e), Type::Number, Op::Other};
    }
    return primary(scope);
}

Expr Parser::primary(const Scope &scope)
{
    Deeper deeper(this);
    const Token *t = peek();
    if (!ok() || !t) {
        // Reached at the end of the tokens or after an earlier failure, whose reason is kept.
        fail();
        return {};
    }
    switch (t->kind) {
    case Kind::Number:
        // Each break in this switch leads to the fail() after it, so 0x1F is refused here instead
        // of being taken as an integer, as SQLite would read it.
        if (t->text.size() > 1 && (t->text[1] == u'x' || t->text[1] == u'X')) // a binary literal there
            break;
        // SQLite would read a number beyond a double's range as infinity.
        if (!std::isfinite(std::strtod(t->text.toLatin1().constData(), nullptr))) {
            // Has to be read before fail() sets m_failed. The flag then means that the number was
            // the first reason, so a caller may rename the refusal without hiding another one.
            m_failedOnNumber = !m_failed;
            fail(kNotFinite.arg(t->text));
            return {};
        }
        ++m_pos;
        return {t->text, Type::Number, Op::None};
    case Kind::String:
        ++m_pos;
        // The length is that of the contents with the quoting undone: 'it''s' counts as 4.
        return {t->text, Type::Text, Op::None, t->value().size()};
    case Kind::Symbol:
        if (t->isSymbol('(')) {
            ++m_pos;
            // A sub-query standing as a value has the type of its first column.
            if (word(0, "select")) {
                Type first = Type::Unknown;
                const QString sub = subquery(scope, &first);
                expectSymbol(")");
                return {u'(' + sub + u')', first, Op::None};
            }
            const Expr e = expression(scope);
            expectSymbol(")");
            // The source's own brackets are written out again, so its grouping survives and
            // operand() adds no more.
            return {u'(' + e.sql + u')', e.type, Op::None};
        }
        break;
    case Kind::Word: {
        if (t->isWord(QLatin1StringView("null"))) {
            ++m_pos;
            return {QStringLiteral("NULL"), Type::Null, Op::None};
        }
        // N'...': SQLite's text is Unicode already.
        const Token *next = peek(1);
        // The quote must touch the letter. In "N 'x'", with a space between, N is an ordinary name
        // followed by a string.
        if ((t->text == u"N" || t->text == u"n") && next && next->kind == Kind::String &&
            next->pos == t->pos + 1) {
            m_pos += 2;
            return {next->text, Type::Text, Op::None, next->value().size()};
        }
        if (t->isWord(QLatin1StringView("case")))
            return caseExpr(scope);
        // Comes before the test for reserved words, so left( and right( reach function() although
        // both words are reserved.
        if (symbol(1, "("))
            return function(scope);
        [[fallthrough]];
    }
    case Kind::QuotedName: {
        if (!isName(0))
            break;
        const QString first = takeName();
        // At most one qualifier is read: in "a.b.c" the second dot is left over and the fragment
        // is refused.
        if (acceptSymbol(".")) {
            const QString second = takeName();
            return column(scope, first, second);
        }
        return column(scope, QString(), first);
    }
    default:
        break;
    }
    fail();
    return {};
}

Expr Parser::caseExpr(const Scope &scope)
{
    expectWord("case");
    QString sql = QStringLiteral("case");
    // Tells the two forms apart: without a "when" next, as in "case state when 1 then ...", the
    // value to compare comes first.
    if (!word(0, "when"))
        sql += u' ' + operand(expression(scope));
    Type type = Type::Unknown;
    bool any = false;
    while (ok() && acceptWord("when")) {
        sql += QStringLiteral(" when ") + operand(expression(scope));
        expectWord("then");
        const Expr then = expression(scope);
        sql += QStringLiteral(" then ") + operand(then);
        // The result's type is that of the last "then" that is not NULL. The "else" value has no
        // say in it.
        if (then.type != Type::Null)
            type = then.type;
        any = true;
    }
    // A case without a single "when" is refused.
    if (!any)
        fail();
    if (acceptWord("else"))
        sql += QStringLiteral(" else ") + operand(expression(scope));
    expectWord("end");
    return {sql + QStringLiteral(" end"), type, Op::None};
}

QList<Expr> Parser::arguments(const Scope &scope)
{
    QList<Expr> args;
    // The caller has taken the "(" already. An empty list is returned as such, and the check on
    // the number of arguments is left to the caller.
    if (acceptSymbol(")"))
        return args;
    do
        args.append(expression(scope));
    while (ok() && acceptSymbol(","));
    expectSymbol(")");
    return args;
}

Expr Parser::function(const Scope &scope)
{
    const QString name = peek()->text.toLower();
    // From here a name must match one of the functions listed; any other is refused at the end. A
    // SQLite function is therefore reachable only where it is listed under that name, or written
    // by the translation itself.
    m_pos += 2; // the name and "("
    // The moment becomes a literal taken from ServerClock while translating, so SQLite's own clock
    // plays no part. The mark lets dateDiff() recognise a difference that is counted up to now.
    if (name == u"getdate") {
        expectSymbol(")");
        Expr now{u'\'' + ServerClock::nowText() + u'\'', Type::Date, Op::None};
        now.now = true;
        return now;
    }
    // These read their arguments themselves, because a unit such as day or a type such as
    // varchar(10) is not an expression: arguments() would look it up as a column and refuse it.
    if (name == u"datediff")
        return dateDiff(scope);
    if (name == u"convert" || name == u"cast")
        return convert(scope, name == u"cast");

    if (name == u"count" || name == u"sum" || name == u"avg" || name == u"min" || name == u"max") {
        QString inner;
        // count, sum and avg yield numbers. For min and max the Unknown is replaced by the
        // argument's type, so the max of a text column is still compared without regard to case.
        Type type = name == u"min" || name == u"max" ? Type::Unknown : Type::Number;
        if (name == u"count" && acceptSymbol("*")) {
            inner = QStringLiteral("*");
        } else {
            const bool distinct = acceptWord("distinct");
            const Expr arg = expression(scope);
            inner = (distinct ? QStringLiteral("distinct ") : QString()) + arg.sql;
            if (type == Type::Unknown)
                type = arg.type;
        }
        expectSymbol(")");
        return {name + u'(' + inner + u')', type, Op::None};
    }

    const QList<Expr> args = arguments(scope);
    if (!ok())
        return {};
    // A wrong number of arguments fails the parse at once. The "&&" behind each name is then
    // false, control falls through the remaining tests, and the empty result at the end is
    // returned.
    const auto count = [&](qsizetype low, qsizetype high) {
        if (args.size() < low || args.size() > high)
            fail();
        return ok();
    };
    const auto call = [&](const QString &sqliteName, Type type) {
        QStringList sql;
        for (const Expr &a : args)
            sql.append(a.sql);
        return Expr{sqliteName + u'(' + sql.join(QStringLiteral(", ")) + u')', type, Op::None};
    };
    // Skips NULL and values of unknown type, so isnull(null, 'a') counts as text.
    const auto firstKnown = [&]() {
        for (const Expr &a : args)
            if (a.type != Type::Null && a.type != Type::Unknown)
                return a.type;
        return Type::Unknown;
    };

    if (name == u"isnull" && count(2, 2))
        return call(QStringLiteral("ifnull"), firstKnown());
    if (name == u"coalesce" && count(2, 1000))
        return call(QStringLiteral("coalesce"), firstKnown());
    if ((name == u"upper" || name == u"lower" || name == u"ltrim" || name == u"rtrim") && count(1, 1))
        return call(name, Type::Text);
    if (name == u"abs" && count(1, 1))
        return call(name, Type::Number);
    if (name == u"round" && count(2, 2))
        return call(name, Type::Number);
    if (name == u"substring" && count(3, 3))
        return call(QStringLiteral("substr"), Type::Text);
    // len() leaves trailing blanks out.
    if (name == u"len" && count(1, 1))
        return {QStringLiteral("length(rtrim(") + args[0].sql + QStringLiteral("))"), Type::Number, Op::None};
    if (name == u"left" && count(2, 2))
        return {QStringLiteral("substr(") + args[0].sql + QStringLiteral(", 1, ") + args[1].sql + u')',
                Type::Text, Op::None};
    // The last n characters; each argument is written once, under a name of its own.
    if (name == u"right" && count(2, 2))
        return {QStringLiteral("(select case when \"r\".\"n\" > 0 then substr(\"r\".\"x\", -\"r\".\"n\", "
                               "\"r\".\"n\") else '' end from (select ") +
                    args[0].sql + QStringLiteral(" as \"x\", ") + args[1].sql +
                    QStringLiteral(" as \"n\") as \"r\")"),
                Type::Text, Op::None};
    if ((name == u"year" || name == u"month" || name == u"day") && count(1, 1)) {
        // strftime() gives text with leading zeros; the cast turns '03' into 3, so that month(d) =
        // 3 compares numbers.
        const QLatin1StringView part(name == u"year" ? "%Y" : name == u"month" ? "%m" : "%d");
        return {QStringLiteral("cast(strftime('") + part + QStringLiteral("', ") + args[0].sql +
                    QStringLiteral(") as integer)"),
                Type::Number, Op::None};
    }
    // Names the function only when it is unknown. A known one with the wrong number of arguments
    // has failed already and keeps the general refusal.
    if (ok())
        fail(kFunction.arg(name));
    return {};
}

// SQL Server counts the boundaries of the unit between the two moments: from Saturday
// to Sunday is one week, from 31 December to 1 January one year.
Expr Parser::dateDiff(const Scope &scope)
{
    const Token *u = peek();
    if (!u || u->kind != Kind::Word) {
        fail();
        return {};
    }
    const QString unit = u->text.toLower();
    ++m_pos;
    expectSymbol(",");
    const Expr from = expression(scope);
    expectSymbol(",");
    const Expr to = expression(scope);
    expectSymbol(")");
    if (!ok())
        return {};
    // The result is b minus a, negative when the second moment is the earlier one. For weeks,
    // Saturday 2024-03-09 has the number 2460380 and Sunday 2024-03-10 the number 2460381; divided
    // by 7 as integers they give 351482 and 351483, so the difference is 1.
    const QString &a = from.sql;
    const QString &b = to.sql;
    QString sql;
    if (unit == u"day" || unit == u"dd" || unit == u"d") {
        // date() drops the time before the subtraction: from 2024-03-14 23:00 to 2024-03-15 01:00
        // is one day, although only two hours pass.
        sql = QStringLiteral("cast(julianday(date(") + b + QStringLiteral(")) - julianday(date(") + a +
              QStringLiteral(")) as integer)");
    } else if (unit == u"week" || unit == u"wk" || unit == u"ww") {
        // julianday() + 1.5 of a date is its day number + 1, a multiple of 7 on Sundays.
        sql = QStringLiteral("(cast(julianday(date(") + b +
              QStringLiteral(")) + 1.5 as integer) / 7 - "
                             "cast(julianday(date(") +
              a + QStringLiteral(")) + 1.5 as integer) / 7)");
    } else if (unit == u"month" || unit == u"mm" || unit == u"m") {
        // Year and month of each moment: the moments are named once and read twice.
        sql = QStringLiteral("(select (cast(strftime('%Y', \"d\".\"b\") as integer) - "
                             "cast(strftime('%Y', \"d\".\"a\") as integer)) * 12 + "
                             "cast(strftime('%m', \"d\".\"b\") as integer) - "
                             "cast(strftime('%m', \"d\".\"a\") as integer) from (select ") +
              a + QStringLiteral(" as \"a\", ") + b + QStringLiteral(" as \"b\") as \"d\")");
    } else if (unit == u"year" || unit == u"yy" || unit == u"yyyy") {
        sql = QStringLiteral("(cast(strftime('%Y', ") + b +
              QStringLiteral(") as integer) - cast(strftime('%Y', ") + a + QStringLiteral(") as integer))");
    } else {
        fail(kDatePart.arg(unit));
        return {};
    }
    Expr diff{sql, Type::Number, Op::None};
    // Marks the difference for predicate() when it runs from a bare date column to getdate(). A
    // column's sql begins with a double quote, while a call, a literal or a bracketed expression
    // begins otherwise and keeps the computed form.
    if (to.now && from.type == Type::Date && from.op == Op::None && from.sql.startsWith(u'"')) {
        diff.dateDiffColumn = from.sql;
        // Only accepted units get this far, so the first letter is enough: dd and day both begin
        // with d, wk and ww with w, mm with m and yyyy with y.
        diff.dateDiffUnit = unit.startsWith(u'd')   ? 'd'
                            : unit.startsWith(u'w') ? 'w'
                            : unit.startsWith(u'm') ? 'm'
                                                    : 'y';
        // Takes the quotes off the literal again, leaving the bare moment for dateDiffRange().
        diff.dateDiffNow = to.sql.mid(1, to.sql.size() - 2);
    }
    return diff;
}

// convert(type, x[, style]) and cast(x as type).
Expr Parser::convert(const Scope &scope, bool isCast)
{
    Expr value;
    // The two forms hold the same parts in another order: cast has the value before its type,
    // convert has it after the type and may add a style.
    if (isCast) {
        value = expression(scope);
        expectWord("as");
    }
    const Token *t = peek();
    if (!ok() || !t || t->kind != Kind::Word) {
        fail();
        return {};
    }
    const QString type = t->text.toLower();
    ++m_pos;
    int length = -1;
    // For decimal(18,2) the length is 18 and the scale 2. A real type uses the scale alone, to
    // round; a text type uses the length alone, to cut.
    int scale = -1;
    if (acceptSymbol("(")) {
        bool numberOk = false;
        if (acceptWord("max"))
            numberOk = true;
        else if (peek() && peek()->kind == Kind::Number)
            length = m_tokens[m_pos++].text.toInt(&numberOk);
        if (numberOk && acceptSymbol(",")) {
            numberOk = peek() && peek()->kind == Kind::Number;
            if (numberOk)
                scale = m_tokens[m_pos++].text.toInt(&numberOk);
        }
        if (!numberOk)
            fail();
        expectSymbol(")");
    }
    // Stays -1 when no style is given, and the value is then cast to text as it stands. A style is
    // meant for dates and picks a strftime() format from the table below.
    int style = -1;
    if (!isCast) {
        expectSymbol(",");
        value = expression(scope);
        if (acceptSymbol(",")) {
            bool numberOk = peek() && peek()->kind == Kind::Number;
            if (numberOk)
                style = m_tokens[m_pos++].text.toInt(&numberOk);
            if (!numberOk)
                fail();
        }
    }
    expectSymbol(")");
    if (!ok())
        return {};

    static const QStringList textTypes = {"varchar", "nvarchar", "char", "nchar"};
    static const QStringList wholeTypes = {"int", "integer", "bigint", "smallint", "tinyint", "bit"};
    static const QStringList realTypes = {"decimal", "numeric", "float", "real", "money"};
    if (textTypes.contains(type)) {
        if (length < 0)
            length = 30; // SQL Server's length when none is given
        if (style < 0)
            return {QStringLiteral("substr(cast(") + value.sql + QStringLiteral(" as text), 1, ") +
                        QString::number(length) + u')',
                    Type::Text, Op::None};
        struct DateStyle
        {
            int style;
            const char *format;
            int size;
        };
        // Each row gives the style, its format and the length of the finished text. %f writes
        // seconds with thousandths, which makes 23 characters instead of 19.
        static const DateStyle styles[] = {
            {23, "%Y-%m-%d", 10},
            {20, "%Y-%m-%d %H:%M:%S", 19},
            {120, "%Y-%m-%d %H:%M:%S", 19},
            {21, "%Y-%m-%d %H:%M:%f", 23},
            {121, "%Y-%m-%d %H:%M:%f", 23},
            {102, "%Y.%m.%d", 10},
            {111, "%Y/%m/%d", 10},
            {112, "%Y%m%d", 8},
            {8, "%H:%M:%S", 8},
            {108, "%H:%M:%S", 8},
        };
        for (const DateStyle &s : styles) {
            if (s.style != style)
                continue;
            const QString text = QStringLiteral("strftime('") + QLatin1StringView(s.format) +
                                 QStringLiteral("', ") + value.sql + u')';
            // A shorter length cuts the text: convert(varchar(7), billdate, 120) keeps the first 7
            // of 19 characters, for example 2024-03.
            if (length >= s.size)
                return {text, Type::Text, Op::None};
            return {QStringLiteral("substr(") + text + QStringLiteral(", 1, ") + QString::number(length) +
                        u')',
                    Type::Text, Op::None};
        }
        // A style missing from the table is refused instead of being given some default form.
        fail();
        return {};
    }
    if (wholeTypes.contains(type))
        return {QStringLiteral("cast(") + value.sql + QStringLiteral(" as integer)"), Type::Number, Op::None};
    if (realTypes.contains(type)) {
        const QString real = QStringLiteral("cast(") + value.sql + QStringLiteral(" as real)");
        if (scale >= 0)
            return {QStringLiteral("round(") + real + QStringLiteral(", ") + QString::number(scale) + u')',
                    Type::Number, Op::None};
        return {real, Type::Number, Op::None};
    }
    // SQLite's date() returns text, but the result is typed as Date, so that adding a number to it
    // is refused as it is for a date column.
    if (type == u"date")
        return {QStringLiteral("date(") + value.sql + u')', Type::Date, Op::None};
    if (type == u"datetime" || type == u"datetime2" || type == u"smalldatetime")
        return {QStringLiteral("datetime(") + value.sql + u')', Type::Date, Op::None};
    fail();
    return {};
}

Expr Parser::column(const Scope &scope, const QString &qualifier, const QString &name)
{
    // Refused by name before any look-up, whether or not a source has such a column, and whichever
    // table, view or alias it is asked through.
    if (DeniedColumns::isDenied(name)) {
        fail(kDenied);
        return {};
    }
    // The column is written with its source's alias even where the fragment left it out, so SQLite
    // resolves it to the very source found here.
    const auto found = [&](const Bound &b, const Column &c) {
        return Expr{SqlTranslator::quoteName(b.alias) + u'.' + SqlTranslator::quoteName(c.name),
                    typeOfDeclared(c.type), Op::None};
    };
    if (!qualifier.isEmpty()) {
        // Searches from the innermost level outwards. The first source with that alias settles it:
        // if it lacks the column the name is refused, and outer levels are not tried.
        for (const Scope *s = &scope; s; s = s->outer) {
            for (const Bound &b : s->sources) {
                if (b.alias.compare(qualifier, Qt::CaseInsensitive) != 0)
                    continue;
                if (const Column *c = findColumn(b.source, name))
                    return found(b, *c);
                fail(kUnknownColumn.arg(qualifier + u'.' + name));
                return {};
            }
        }
        fail(kUnknownAlias.arg(qualifier));
        return {};
    }
    // In an order by, a name from the select list wins over a column of the same name. It is
    // written without a qualifier and brings the type of its expression, on which the collation of
    // the sort depends.
    if (scope.useAliases) {
        const auto alias = scope.aliases.constFind(name.toLower());
        if (alias != scope.aliases.cend())
            return {SqlTranslator::quoteName(name), *alias, Op::None};
    }
    // Two sources of one level that both have the column make the name ambiguous. A match at an
    // inner level ends the search, so the same name further out does no harm.
    for (const Scope *s = &scope; s; s = s->outer) {
        const Bound *match = nullptr;
        const Column *matchColumn = nullptr;
        for (const Bound &b : s->sources) {
            if (const Column *c = findColumn(b.source, name)) {
                if (match) {
                    fail(kAmbiguous.arg(name));
                    return {};
                }
                match = &b;
                matchColumn = c;
            }
        }
        if (match)
            return found(*match, *matchColumn);
    }
    fail(kUnknownColumn.arg(name));
    return {};
}

// "*" or "a.*"; spelled out when a source holds a denied column, which is left out.
QString Parser::star(const Scope &scope, const QString *qualifier)
{
    QList<const Bound *> targets;
    // Looks at the sources of this level only: a star in a sub-query does not take in the
    // enclosing query's tables.
    for (const Bound &b : scope.sources)
        if (!qualifier || b.alias.compare(*qualifier, Qt::CaseInsensitive) == 0)
            targets.append(&b);
    if (targets.isEmpty()) {
        fail(qualifier ? kUnknownAlias.arg(*qualifier) : QString());
        return {};
    }
    bool denied = false;
    for (const Bound *b : targets)
        denied = denied || hasDeniedColumn(b->source);
    if (!denied)
        return qualifier ? SqlTranslator::quoteName(targets.first()->alias) + QStringLiteral(".*")
                         : QStringLiteral("*");
    // Spelled out source by source in the schema's column order, each name under its alias, such
    // as "g"."id", "g"."name".
    QStringList columns;
    for (const Bound *b : targets)
        for (const Column &c : b->source->columns)
            if (!DeniedColumns::isDenied(c.name))
                columns.append(SqlTranslator::quoteName(b->alias) + u'.' + SqlTranslator::quoteName(c.name));
    return columns.join(QStringLiteral(", "));
}

// Changes the scope as well: each alias is recorded with its type, for the order by that comes
// later. When the first item is a star, firstType stays Unknown.
QString Parser::selectList(Scope &scope, Type *firstType)
{
    QStringList items;
    if (firstType)
        *firstType = Type::Unknown;
    do {
        if (acceptSymbol("*")) {
            items.append(star(scope, nullptr));
            // In a do-while loop, continue jumps to the condition, so the comma behind the star is
            // still taken.
            continue;
        }
        if (isName(0) && symbol(1, ".") && symbol(2, "*")) {
            const QString qualifier = takeName();
            m_pos += 2;
            items.append(star(scope, &qualifier));
            continue;
        }
        const Expr e = expression(scope);
        if (firstType && items.isEmpty())
            *firstType = e.type;
        QString alias;
        if (acceptWord("as")) {
            if (peek() && peek()->kind == Kind::String)
                alias = m_tokens[m_pos++].value();
            else
                alias = takeName();
        } else if (isName(0) || (peek() && peek()->kind == Kind::String)) {
            // The alias without "as". isName() turns down reserved words, so the "from" that ends
            // the list of a sub-query is not mistaken for one.
            alias = m_tokens[m_pos++].value();
        }
        if (alias.isEmpty()) {
            items.append(e.sql);
        } else {
            scope.aliases.insert(alias.toLower(), e.type);
            items.append(e.sql + QStringLiteral(" as ") + SqlTranslator::quoteName(alias));
        }
    } while (ok() && acceptSymbol(","));
    return items.join(QStringLiteral(", "));
}

// "top N" or "top (N)"; -1 when the list has none.
qint64 Parser::top()
{
    if (!acceptWord("top"))
        return -1;
    const bool bracketed = acceptSymbol("(");
    const Token *t = peek();
    bool numberOk = false;
    qint64 n = -1;
    if (t && t->kind == Kind::Number) {
        n = t->text.toLongLong(&numberOk);
        ++m_pos;
    }
    // Accepts whole numbers from zero up: 1.5 does not convert and a sign is not a number token,
    // so both are refused.
    if (!numberOk || n < 0)
        fail();
    if (bracketed)
        expectSymbol(")");
    // "percent" and "with" would give the number another meaning than a fixed count of rows, which
    // is all that a limit can express.
    if (word(0, "percent") || word(0, "with"))
        fail();
    return n;
}

QString Parser::sourceItem(Scope &scope)
{
    // Only a name can stand here, so a sub-query in a from list is refused at its bracket.
    if (!isName(0)) {
        fail(kBadSource);
        return {};
    }
    const QString name = takeName();
    const auto source = m_schema.constFind(name.toLower());
    if (source == m_schema.cend()) {
        fail(kUnknownSource.arg(name));
        return {};
    }
    QString alias;
    if (acceptWord("as"))
        alias = takeName();
    else if (isName(0))
        alias = takeName();
    // An alias replaces the table's name: after "aa_goods g", g.name is found and aa_goods.name is
    // not.
    const QString bound = alias.isEmpty() ? name : alias;
    // Joining a table to itself needs an alias for one of the two; otherwise a qualified name
    // could mean either.
    for (const Bound &b : std::as_const(scope.sources))
        if (b.alias.compare(bound, Qt::CaseInsensitive) == 0)
            fail(kBadSource);
    scope.sources.append(Bound{bound, &*source});
    return SqlTranslator::quoteName(source->name) +
           (alias.isEmpty() ? QString() : QStringLiteral(" as ") + SqlTranslator::quoteName(alias));
}

QString Parser::sources(Scope &scope)
{
    QString sql = sourceItem(scope);
    // Ends at the first token that does not continue the list. What is left over is for the caller
    // to judge: the closing bracket or the "where" of a sub-query, or finish() for a whole
    // fragment.
    while (ok() && m_pos < m_tokens.size()) {
        if (acceptSymbol(",")) {
            sql += QStringLiteral(", ") + sourceItem(scope);
            continue;
        }
        QString join;
        if (acceptWord("inner")) {
            join = QStringLiteral("inner join");
        } else if (acceptWord("left")) {
            acceptWord("outer");
            join = QStringLiteral("left join");
        } else if (acceptWord("right")) {
            acceptWord("outer");
            join = QStringLiteral("right join");
        } else if (acceptWord("full")) {
            acceptWord("outer");
            join = QStringLiteral("full join");
        } else if (acceptWord("cross")) {
            join = QStringLiteral("cross join");
        } else if (word(0, "join")) {
            // Looks without taking the word, because the expectWord() after this chain takes the
            // "join" of every form.
            join = QStringLiteral("join");
        } else {
            break;
        }
        expectWord("join");
        // Must be read before the "on" condition, since reading it is what puts the new table into
        // the scope.
        const QString item = sourceItem(scope);
        if (join == u"cross join") {
            sql += QStringLiteral(" cross join ") + item;
            continue;
        }
        expectWord("on");
        // The condition sees the sources joined so far, as in SQL Server.
        const Expr on = expression(scope);
        sql += u' ' + join + u' ' + item + QStringLiteral(" on ") + on.sql;
    }
    return sql;
}

QString Parser::groupBy(const Scope &scope)
{
    expectWord("group");
    expectWord("by");
    QStringList items;
    do {
        const Expr e = expression(scope);
        // Text is grouped without regard to case, so abc and ABC fall into one group, as they
        // match in comparisons.
        items.append(e.type == Type::Text ? operand(e) + QStringLiteral(" collate nocase") : e.sql);
    } while (ok() && acceptSymbol(","));
    // The words "group by" are consumed here but not returned; the callers write them.
    QString sql = items.join(QStringLiteral(", "));
    if (acceptWord("having"))
        sql += QStringLiteral(" having ") + expression(scope).sql;
    return sql;
}

QString Parser::orderList(const Scope &scope)
{
    QStringList items;
    do {
        const Expr e = expression(scope);
        // Text sorts without regard to case. The words "order by" are not read here: a sort
        // fragment comes without them, and subquery() takes them before the call.
        QString item = e.type == Type::Text ? operand(e) + QStringLiteral(" collate nocase") : e.sql;
        if (acceptWord("asc"))
            item += QStringLiteral(" asc");
        else if (acceptWord("desc"))
            item += QStringLiteral(" desc");
        items.append(item);
    } while (ok() && acceptSymbol(","));
    return items.join(QStringLiteral(", "));
}

// select [distinct] [top N] list from sources [where] [group by] [order by], up to the
// ")" that closes it. The list names the sources that follow it, so those come first.
QString Parser::subquery(const Scope &outer, Type *firstType)
{
    Deeper deeper(this);
    expectWord("select");
    const bool distinct = acceptWord("distinct");
    const qint64 limit = top();
    if (!ok())
        return {};
    const qsizetype listStart = m_pos;
    qsizetype fromPos = -1;
    int depth = 0;
    // Finds the "from" that belongs to this query. Nested brackets are passed over, so the "from"
    // of a sub-query in the list does not count, and a ")" at depth 0 means that this query has
    // none.
    for (qsizetype j = m_pos; j < m_tokens.size() && fromPos < 0; ++j) {
        const Token &t = m_tokens[j];
        if (t.isSymbol('('))
            ++depth;
        else if (t.isSymbol(')') && --depth < 0)
            break;
        else if (depth == 0 && t.isWord(QLatin1StringView("from")))
            fromPos = j;
    }
    if (fromPos < 0) {
        fail();
        return {};
    }
    Scope scope;
    // Lets conditions inside name columns of the enclosing query.
    scope.outer = &outer;
    m_pos = fromPos + 1;
    const QString from = sources(scope);
    const qsizetype afterFrom = m_pos;
    // Goes back to the list now that the tables are known. For "select g.name from aa_goods g" the
    // order of reading is aa_goods g, then g.name, then whatever follows the from list.
    m_pos = listStart;
    const QString fields = selectList(scope, firstType);
    // The list must end exactly at the "from"; in "select a b c from t" the c is left over and
    // refused.
    if (ok() && m_pos != fromPos)
        fail();
    m_pos = afterFrom;
    QString sql = QStringLiteral("select ") + (distinct ? QStringLiteral("distinct ") : QString()) + fields +
                  QStringLiteral(" from ") + from;
    if (acceptWord("where"))
        sql += QStringLiteral(" where ") + expression(scope).sql;
    if (word(0, "group"))
        sql += QStringLiteral(" group by ") + groupBy(scope);
    if (acceptWord("order")) {
        expectWord("by");
        // The order by works on a copy with aliases switched on, made after the list has filled
        // them in. The where and group by above did without.
        Scope ordered = scope;
        ordered.useAliases = true;
        sql += QStringLiteral(" order by ") + orderList(ordered);
    }
    // SQL Server states the number of rows first and SQLite last, so it is kept until here; -1
    // means that none was given.
    if (limit >= 0)
        sql += QStringLiteral(" limit ") + QString::number(limit);
    return sql;
}
} // namespace

// Doubles a quote inside the name, so a"b becomes "a""b" and the quote cannot end the name early.
QString SqlTranslator::quoteName(const QString &name)
{
    QString n = name;
    return u'"' + n.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The select without its order and row limit, which statement() adds. Empty parts are left out
// together with their keywords.
QString SqlTranslator::Read::rows() const
{
    QString sql = QStringLiteral("select ") + fields + QStringLiteral(" from ") + from;
    if (!where.isEmpty())
        sql += QStringLiteral(" where ") + where;
    if (!groupBy.isEmpty())
        sql += QStringLiteral(" group by ") + groupBy;
    return sql;
}

// Judges by the text of the field list whether each row read gives one row of the result. Any "("
// counts against it, since it may belong to a count(*) that folds many rows into one; upper(name)
// therefore answers false as well.
bool SqlTranslator::Read::plainRows() const
{
    const QString f = fields.trimmed();
    return groupBy.isEmpty() && !f.contains(u'(') &&
           !f.startsWith(QLatin1String("distinct"), Qt::CaseInsensitive);
}

QString SqlTranslator::Read::statement() const
{
    QString sql = rows();
    if (!orderBy.isEmpty())
        sql += QStringLiteral(" order by ") + orderBy;
    // A top of 0 is kept and gives no rows; -1 writes no limit at all.
    if (top >= 0)
        sql += QStringLiteral(" limit ") + QString::number(top);
    return sql;
}

std::optional<SqlTranslator::Schema> SqlTranslator::readSchema(const QSqlDatabase &db, QString *error,
                                                               const DeclaredTypes &declaredTypes)
{
    auto fail = [&](const QSqlQuery &q) {
        if (error)
            *error = QStringLiteral("Cannot read the schema: ") + q.lastError().text();
        return std::nullopt;
    };
    QSqlQuery names(db);
    // The underscore is a wildcard in like, so it is escaped: only names that begin with sqlite_
    // are left out.
    if (!names.exec(QStringLiteral("select name, type from sqlite_master where type in ('table', 'view') and "
                                   "name not like 'sqlite\\_%' escape '\\'")))
        return fail(names);
    Schema schema;
    QSqlQuery info(db);
    if (!info.prepare(QStringLiteral("select name, type from pragma_table_info(?) order by cid")))
        return fail(info);
    while (names.next()) {
        Source source;
        source.name = names.value(0).toString();
        source.view = names.value(1).toString() == u"view";
        info.addBindValue(source.name);
        if (!info.exec())
            return fail(info);
        const QHash<QString, QString> known =
            declaredTypes ? declaredTypes(source.name) : QHash<QString, QString>();
        while (info.next()) {
            Column c{info.value(0).toString(), info.value(1).toString()};
            // SQLite may report no type for a column, as for an expression in a view. The caller's
            // map, keyed by lower-case name, fills that gap and does not override a declared type.
            if (c.type.isEmpty())
                c.type = known.value(c.name.toLower());
            source.columns.append(c);
        }
        schema.insert(source.name.toLower(), std::move(source));
    }
    return schema;
}

bool SqlTranslator::isTable(const QString &name) const
{
    const auto it = m_schema.constFind(name.toLower());
    return it != m_schema.cend() && !it->view;
}

std::optional<SqlTranslator::Read> SqlTranslator::translateRead(const ReadFragments &f, QString *why) const
{
    const auto refuse = [&](const Parser &p) {
        if (why)
            *why = p.refusal();
        return std::nullopt;
    };
    Read read;
    Scope scope;
    // Four parsers share one scope, and their order matters: the from list supplies the tables,
    // the field list uses them and supplies the aliases, and the sort may use both.
    Parser from(m_schema, f.tablename, kBadSource);
    if (from.ok() && from.isEmpty())
        from.fail(kNoSource);
    if (from.ok())
        read.from = from.sources(scope);
    if (!from.finish())
        return refuse(from);
    // There is at least one source here, as finish() has just confirmed that the from list was
    // read.
    read.source = scope.sources.first().source->name.toLower();

    Parser fields(m_schema, f.fldname, kBadFields);
    if (fields.ok() && fields.isEmpty()) {
        // As for "*": every column but the denied ones, spelled out.
        read.fields = fields.allColumns(scope);
    } else if (fields.ok()) {
        // The same order as in a sub-query: distinct, then top, then the list. The number is kept
        // apart in read.top and becomes a limit in statement().
        const bool distinct = fields.acceptWord("distinct");
        read.top = fields.top();
        read.fields = (distinct ? QStringLiteral("distinct ") : QString()) +
                      (fields.ok() ? fields.selectList(scope) : QString());
    }
    if (!fields.finish())
        return refuse(fields);

    Parser condition(m_schema, f.condition, kBadCondition);
    if (condition.ok() && !condition.isEmpty()) {
        // The client puts a group by at the end of some conditions.
        if (!condition.word(0, "group"))
            read.where = condition.expression(scope).sql;
        // Serves both a condition followed by a group by and one that is nothing but a group by.
        if (condition.ok() && condition.word(0, "group"))
            read.groupBy = condition.groupBy(scope);
    }
    if (!condition.finish())
        return refuse(condition);

    Parser sort(m_schema, f.sort, kBadSort);
    // Switched on only after the condition has been read, so a where cannot name an alias.
    scope.useAliases = true;
    if (sort.ok() && !sort.isEmpty())
        read.orderBy = sort.orderList(scope);
    if (!sort.finish())
        return refuse(sort);
    // Adds up the pieces before they are joined; the keywords that statement() puts between them
    // are not counted.
    if (read.fields.size() + read.from.size() + read.where.size() + read.groupBy.size() +
            read.orderBy.size() >
        kMaxOutput) {
        if (why)
            *why = kTooLong;
        return std::nullopt;
    }
    return read;
}

// The gate that every write and every count passes first. It ignores blanks around the name and
// the name's case, and gives null with a reason for an unknown table, a view or a table of the
// server's own.
const SqlTranslator::Source *SqlTranslator::writableTable(const QString &table, QString *why) const
{
    const auto it = m_schema.constFind(table.trimmed().toLower());
    if (it == m_schema.cend() || it->view) {
        if (why)
            *why = (it == m_schema.cend() ? kUnknownTable : kView).arg(table.trimmed());
        return nullptr;
    }
    if (m_serverOwned.contains(it->name)) {
        if (why)
            *why = kServerOwned.arg(table.trimmed());
        return nullptr;
    }
    return &*it;
}

void SqlTranslator::setServerSetColumns(const QHash<QString, QSet<QString>> &columns)
{
    // Replaces the earlier set. Names are stored in lower case, and keys that differ only in case
    // are merged instead of overwriting one another.
    m_serverSet.clear();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        for (const QString &c : it.value())
            m_serverSet[it.key().toLower()].insert(c.toLower());
}

// These columns are dropped from inserts, while the server-set ones are dropped from inserts and
// updates alike.
void SqlTranslator::setNewRowKeys(const QHash<QString, QSet<QString>> &columns)
{
    m_newRowKeys.clear();
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        for (const QString &c : it.value())
            m_newRowKeys[it.key().toLower()].insert(c.toLower());
}

bool SqlTranslator::isServerSet(const QString &table, const QString &column) const
{
    const auto it = m_serverSet.constFind(table.toLower());
    return it != m_serverSet.cend() && it->contains(column.toLower());
}

void SqlTranslator::setColumnCaptions(const QHash<QString, QString> &captions)
{
    // A key is either a bare column name or "table.column"; caption() tries the longer form first.
    m_captions.clear();
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        m_captions.insert(it.key().toLower(), it.value());
}

QHash<QString, QString> SqlTranslator::defaultColumnCaptions()
{
    QHash<QString, QString> out;
    const std::optional<QList<GridCfgRow>> rows = GridCfgSeed::parse(GridCfgSeed::builtIn(), nullptr);
    // The first caption found for a column name stays. When the built-in rows cannot be parsed,
    // the result holds just the table-specific captions added below.
    if (rows)
        for (const GridCfgRow &row : *rows)
            if (!row.s_truecolname.isEmpty() && !row.d_colcaption.isEmpty() &&
                !out.contains(row.s_truecolname.toLower()))
                out.insert(row.s_truecolname.toLower(), row.d_colcaption);
    // A name shared by many tables is captioned by its table: the dictionaries' names as
    // their entry forms call them, the master tables' as their windows do, and the goods'
    // customer prices as their grid does.
    for (const DictionaryKind &kind : DictionaryKinds())
        out.insert(kind.table + QStringLiteral(".name"), kind.fieldCaption);
    const std::pair<const char *, const char16_t *> names[] = {
        {"aa_company.name", u"客户名称"},
        {"aa_goods.name", u"产品名称"},
        {"aa_staff.name", u"员工姓名"},
        {"aa_department.name", u"部门名称"},
        {"aa_goodstype.name", u"类别名称"},
        {"aa_companytype.name", u"类别名称"},
        {"aa_goodsprice.price", u"单价"},
        // The bills' typed customers as their editors call them, and the print styles'
        // uploader as the style window does.
        {"ss_sale.kh_name", u"客户名称"},
        {"ss_charge.kh_name", u"客户名称"},
        {"xt_printcfg.postop", u"更新人"},
        {"aa_goods.tablecode", u"产品编号"},
    };
    // insert() replaces an entry with the same key, so these captions win over the ones added
    // before them.
    for (const auto &[column, caption] : names)
        out.insert(QLatin1String(column), QString::fromUtf16(caption));
    return out;
}

int SqlTranslator::declaredLength(const QString &declared)
{
    // Anchored at both ends: varchar(50), nvarchar(50) and NCHAR( 8 ) give their number, whereas
    // text and decimal(18,2) give -1, which means no limit.
    static const QRegularExpression form(QStringLiteral(R"(^\s*n?(?:var)?char\s*\(\s*(\d+)\s*\)\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = form.match(declared);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString SqlTranslator::lengthRefusal(const QString &table, const Column &column, qsizetype literal) const
{
    const int length = declaredLength(column.type);
    // A computed value arrives with -1 and passes, as its length is not known here. For a
    // varchar(4) column 'abcde' is refused, since 5 is more than 4.
    if (length < 0 || literal <= length)
        return {};
    return kValueTooLong.arg(caption(table, column.name), QString::number(length));
}

QString SqlTranslator::caption(const QString &table, const QString &column) const
{
    const QString name = column.toLower();
    // The table's own caption comes first, then the one shared by all tables, and last the
    // column's name as given.
    const auto own = m_captions.constFind(table.toLower() + u'.' + name);
    return own != m_captions.cend() ? *own : m_captions.value(name, column);
}

void SqlTranslator::setServerOwnedTables(const QSet<QString> &tables)
{
    m_serverOwned.clear();
    for (const QString &t : tables)
        m_serverOwned.insert(t.toLower());
}

std::optional<QString> SqlTranslator::translateCondition(const QString &table, QStringView text,
                                                         QString *why) const
{
    const Source *source = writableTable(table, why);
    if (!source)
        return std::nullopt;
    Scope scope;
    // The table is bound under its own name, so a condition may say id or aa_goods.id, and both
    // come out qualified in a form that an update or a delete accepts.
    scope.sources.append(Bound{source->name, source});
    Parser p(m_schema, text, kBadCondition);
    QString sql;
    // An empty condition gives an empty string and is not a refusal. updateStatement() and
    // deleteStatement() turn it down, while countStatement() counts every row.
    if (p.ok() && !p.isEmpty())
        sql = p.expression(scope).sql;
    if (p.ok() && sql.size() > kMaxOutput)
        p.fail(kTooLong);
    if (!p.finish()) {
        if (why)
            *why = p.refusal();
        return std::nullopt;
    }
    return sql;
}

std::optional<QString> SqlTranslator::translateSetList(const QString &table, QStringView text, QString *why,
                                                       const QSet<QString> &kept) const
{
    const Source *source = writableTable(table, why);
    if (!source)
        return std::nullopt;
    // A value the translator refuses is named by its column where the list says which.
    QList<Token> head;
    // Done before the parser is made, because that would refuse the text without saying which
    // column it was. The item's first two tokens must be a name and "="; otherwise, or for a
    // denied column, the general refusal follows.
    if (unplainItem(text, &head) >= 0 && head.size() >= 2 && head[1].isSymbol('=') &&
        (head[0].kind == Kind::Word || head[0].kind == Kind::QuotedName) &&
        !DeniedColumns::isDenied(head[0].value())) {
        if (const Column *c = findColumn(source, head[0].value())) {
            if (why)
                *why = ValueCheck::controlCharacter(caption(source->name, c->name));
            return std::nullopt;
        }
    }
    Scope scope;
    scope.sources.append(Bound{source->name, source});
    Parser p(m_schema, text, kBadSet);
    if (p.ok() && p.isEmpty())
        p.fail();
    QStringList items;
    bool dropped = false;
    while (p.ok()) {
        const QString name = p.takeName();
        const Column *c = p.ok() ? findColumn(source, name) : nullptr;
        if (p.ok() && DeniedColumns::isDenied(name))
            p.fail(kDenied);
        else if (p.ok() && !c)
            p.fail(kUnknownColumn.arg(name));
        if (!p.acceptSymbol("="))
            p.fail();
        // The row's other columns are in scope, so "price = price * 2" works.
        const Expr value = p.expression(scope);
        // c is set whenever this is true: a bad name fails before the value is read, and
        // failedOnNumber() then stays false.
        if (p.failedOnNumber())
            p.renameRefusal(ValueCheck::notFinite(caption(source->name, c->name)));
        if (p.ok()) {
            const QString tooLong = lengthRefusal(source->name, *c, value.literal);
            if (!tooLong.isEmpty())
                p.fail(tooLong);
        }
        // Dropped only after its value has been parsed and measured, so a faulty value is refused
        // even for a column that would not be written. A kept item is written with the bare column
        // name on its left, as SQLite's set does not take a qualified one.
        if (p.ok() && (isServerSet(source->name, c->name) || kept.contains(c->name.toLower())))
            dropped = true; // the server's own, whatever the client says
        else if (p.ok())
            items.append(quoteName(c->name) + QStringLiteral(" = ") + value.sql);
        if (!p.acceptSymbol(","))
            break;
    }
    if (!p.finish()) {
        if (why)
            *why = p.refusal();
        return std::nullopt;
    }
    // A list of nothing but the server's columns still finds its rows, and changes nothing:
    // one of the client's columns is set to itself.
    if (items.isEmpty() && dropped) {
        // Writes something like "name" = "name" for the first column that is neither the server's,
        // nor in kept, nor a key of new rows.
        for (const Column &c : source->columns) {
            const QString name = c.name.toLower();
            if (isServerSet(source->name, name) || kept.contains(name) ||
                m_newRowKeys.value(source->name.toLower()).contains(name))
                continue;
            items.append(quoteName(c.name) + QStringLiteral(" = ") + quoteName(c.name));
            break;
        }
    }
    QString sql = items.join(QStringLiteral(", "));
    if (sql.size() > kMaxOutput) {
        if (why)
            *why = kTooLong;
        return std::nullopt;
    }
    return sql;
}

std::optional<SqlTranslator::Insert> SqlTranslator::translateInsert(const QString &table, QStringView columns,
                                                                    QStringView values, QString *why) const
{
    const Source *source = writableTable(table, why);
    if (!source)
        return std::nullopt;
    const auto refuse = [&](const Parser &p) {
        if (why)
            *why = p.refusal();
        return std::nullopt;
    };
    Parser names(m_schema, columns, kBadInsert);
    if (names.ok() && names.isEmpty())
        names.fail();
    // Runs parallel to valueList below: the value at index i belongs to the column at index i.
    QList<const Column *> columnList;
    while (names.ok()) {
        const QString name = names.takeName();
        const Column *c = names.ok() ? findColumn(source, name) : nullptr;
        if (names.ok() && DeniedColumns::isDenied(name))
            names.fail(kDenied);
        else if (names.ok() && !c)
            names.fail(kUnknownColumn.arg(name));
        if (names.ok())
            columnList.append(c);
        if (!names.acceptSymbol(","))
            break;
    }
    if (!names.finish())
        return refuse(names);

    // A value the translator refuses is named by its column.
    QList<Token> head;
    const qsizetype unplain = unplainItem(values, &head);
    // A value beyond the last column has no name to report; the parser below then refuses the text
    // in general terms.
    if (unplain >= 0 && unplain < columnList.size()) {
        if (why)
            *why = ValueCheck::controlCharacter(caption(source->name, columnList[unplain]->name));
        return std::nullopt;
    }
    // Values stand alone: no column is in scope.
    const Scope none;
    Parser list(m_schema, values, kBadInsert);
    if (list.ok() && list.isEmpty())
        list.fail();
    QList<Expr> valueList;
    while (list.ok()) {
        valueList.append(list.expression(none));
        // The value has been appended before this test, so the one that failed is the last, at
        // size() - 1. The comparison before it covers a list with more values than columns.
        if (list.failedOnNumber() && valueList.size() <= columnList.size())
            list.renameRefusal(
                ValueCheck::notFinite(caption(source->name, columnList[valueList.size() - 1]->name)));
        if (!list.acceptSymbol(","))
            break;
    }
    if (!list.finish())
        return refuse(list);
    // Compared before anything is dropped, since the pairing goes by position.
    if (valueList.size() != columnList.size()) {
        if (why)
            *why = kCountMismatch;
        return std::nullopt;
    }
    QStringList outColumns;
    QStringList outValues;
    for (qsizetype i = 0; i < columnList.size(); ++i) {
        const QString tooLong = lengthRefusal(source->name, *columnList[i], valueList[i].literal);
        if (!tooLong.isEmpty()) {
            if (why)
                *why = tooLong;
            return std::nullopt;
        }
        // Column and value leave together. With id among the keys of new rows, (id, name) and (5,
        // 'x') become ("name") and ('x').
        if (isServerSet(source->name, columnList[i]->name) ||
            m_newRowKeys.value(source->name.toLower()).contains(columnList[i]->name.toLower()))
            continue; // the server's own, whatever the client says
        outColumns.append(quoteName(columnList[i]->name));
        outValues.append(valueList[i].sql);
    }
    // Happens when every column named was one the server fills; an insert without columns is
    // refused.
    if (outColumns.isEmpty()) {
        if (why)
            *why = kBadInsert;
        return std::nullopt;
    }
    const Insert insert{outColumns.join(QStringLiteral(", ")), outValues.join(QStringLiteral(", "))};
    if (insert.columns.size() + insert.values.size() > kMaxOutput) {
        if (why)
            *why = kTooLong;
        return std::nullopt;
    }
    return insert;
}

std::optional<QString> SqlTranslator::insertStatement(const QString &table, QStringView columns,
                                                      QStringView values, QString *why) const
{
    const std::optional<Insert> insert = translateInsert(table, columns, values, why);
    if (!insert)
        return std::nullopt;
    // The second look-up cannot come back empty, because translateInsert() has passed the same
    // table through writableTable(). It supplies the schema's spelling of the name.
    return QStringLiteral("insert into ") + quoteName(writableTable(table, nullptr)->name) +
           QStringLiteral(" (") + insert->columns + QStringLiteral(") values (") + insert->values + u')';
}

std::optional<QString> SqlTranslator::updateStatement(const QString &table, QStringView setList,
                                                      QStringView condition, QString *why) const
{
    // Translated before the condition, so when both are faulty the reason given is that of the set
    // list.
    const std::optional<QString> set = translateSetList(table, setList, why);
    if (!set)
        return std::nullopt;
    const std::optional<QString> where = translateCondition(table, condition, why);
    if (!where)
        return std::nullopt;
    // An empty condition would change every row of the table.
    if (where->isEmpty()) {
        if (why)
            *why = kNoCondition;
        return std::nullopt;
    }
    return QStringLiteral("update ") + quoteName(writableTable(table, nullptr)->name) +
           QStringLiteral(" set ") + *set + QStringLiteral(" where ") + *where;
}

std::optional<QString> SqlTranslator::deleteStatement(const QString &table, QStringView condition,
                                                      QString *why) const
{
    const std::optional<QString> where = translateCondition(table, condition, why);
    if (!where)
        return std::nullopt;
    // The same rule as for an update: without a condition the whole table would be emptied.
    if (where->isEmpty()) {
        if (why)
            *why = kNoCondition;
        return std::nullopt;
    }
    return QStringLiteral("delete from ") + quoteName(writableTable(table, nullptr)->name) +
           QStringLiteral(" where ") + *where;
}

std::optional<QString> SqlTranslator::countStatement(const QString &table, QStringView condition,
                                                     QString *why) const
{
    // Goes through translateCondition(), so a view or one of the server's own tables is refused
    // here as it is for a write. A condition is optional.
    const std::optional<QString> where = translateCondition(table, condition, why);
    if (!where)
        return std::nullopt;
    return QStringLiteral("select count(*) from ") + quoteName(writableTable(table, nullptr)->name) +
           (where->isEmpty() ? QString() : QStringLiteral(" where ") + *where);
}
