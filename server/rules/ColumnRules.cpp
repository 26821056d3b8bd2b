#include "server/rules/ColumnRules.h"

#include "server/rules/WritePolicy.h"
#include "server/sql/SqlTokenizer.h"
#include "server/sql/SqlTranslator.h"
#include "server/sql/ValueCheck.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

namespace {

// The amounts of the bills and their lines, by the captions their editors give them.
struct ColumnRulesCaption
{
    const char *column; // table.column
    const char16_t *caption;
};
const ColumnRulesCaption kBillCaptions[] = {
    {"ss_sale.totalamt", u"总金额"},    {"ss_sale.discamt", u"优惠金额"},
    {"ss_sale.factamt", u"实际金额"},   {"ss_charge.totalamt", u"本次应收"},
    {"ss_charge.discamt", u"本次优惠"}, {"ss_charge.factamt", u"本次实收"},
    {"ss_saledetail.qty", u"数量"},     {"ss_saledetail.price", u"单价"},
    {"ss_saledetail.amt", u"金额"},     {"ss_chargedetail.amt", u"本次收款"},
};

// The declared types, by their first word, of the columns that hold numbers; money and
// the decimals hold amounts and quantities. Dates, times and blobs have no rule here.
std::optional<ColumnRules::Kind> kindOf(const QString &type)
{
    static const QHash<QString, ColumnRules::Kind> kinds = {
        {QStringLiteral("integer"), ColumnRules::Kind::Whole},
        {QStringLiteral("int"), ColumnRules::Kind::Whole},
        {QStringLiteral("bigint"), ColumnRules::Kind::Whole},
        {QStringLiteral("smallint"), ColumnRules::Kind::Whole},
        {QStringLiteral("tinyint"), ColumnRules::Kind::Whole},
        {QStringLiteral("bit"), ColumnRules::Kind::Whole},
        {QStringLiteral("boolean"), ColumnRules::Kind::Whole},
        {QStringLiteral("real"), ColumnRules::Kind::Number},
        {QStringLiteral("double"), ColumnRules::Kind::Number},
        {QStringLiteral("float"), ColumnRules::Kind::Number},
        {QStringLiteral("money"), ColumnRules::Kind::Amount},
        {QStringLiteral("decimal"), ColumnRules::Kind::Amount},
        {QStringLiteral("numeric"), ColumnRules::Kind::Amount},
        {QStringLiteral("varchar"), ColumnRules::Kind::Text},
        {QStringLiteral("nvarchar"), ColumnRules::Kind::Text},
        {QStringLiteral("char"), ColumnRules::Kind::Text},
        {QStringLiteral("nchar"), ColumnRules::Kind::Text},
        {QStringLiteral("text"), ColumnRules::Kind::Text},
    };
    const auto it = kinds.constFind(type);
    if (it == kinds.cend())
        return std::nullopt;
    return *it;
}

// The control characters a stored text may not hold, as a GLOB class; NUL, which ends a
// GLOB pattern, is looked for in the text's bytes. Written as one blob literal: every
// connection parses each rule's text, and a list of char() codes was a third of it.
QString controlClass()
{
    QByteArray pattern("*[");
    for (char16_t c = 1; c < 0x80; ++c)
        if (ValueCheck::isControlCharacter(c))
            pattern.append(char(c));
    pattern.append("]*");
    return QStringLiteral("cast(x'%1' as text)").arg(QLatin1String(pattern.toHex()));
}

} // namespace

QList<ColumnRules::Column> ColumnRules::columns(const QStringList &script)
{
    static const QSet<QString> notColumns = {QStringLiteral("primary"), QStringLiteral("unique"),
                                             QStringLiteral("foreign"), QStringLiteral("check"),
                                             QStringLiteral("constraint")};
    QList<Column> out;
    for (const QString &statement : script) {
        QList<SqlTokenizer::Token> t = SqlTokenizer::tokenize(statement);
        t.removeIf([](const SqlTokenizer::Token &k) { return k.kind == SqlTokenizer::Kind::Comment; });
        if (t.size() < 4 || !t[0].isWord(QLatin1String("create")) || !t[1].isWord(QLatin1String("table")) ||
            !t[3].isSymbol('('))
            continue;
        const QString table = t[2].value().toLower();
        if (WritePolicy::serverOwnedTables().contains(table))
            continue;
        // The definitions between the outer brackets, split at their commas.
        QList<QList<SqlTokenizer::Token>> items(1);
        int depth = 0;
        for (qsizetype i = 4; i < t.size(); ++i) {
            if (t[i].isSymbol(')') && depth-- == 0)
                break;
            if (t[i].isSymbol('('))
                ++depth;
            if (t[i].isSymbol(',') && depth == 0)
                items.append(QList<SqlTokenizer::Token>());
            else
                items.last().append(t[i]);
        }
        for (const QList<SqlTokenizer::Token> &item : std::as_const(items)) {
            if (item.size() < 2 || notColumns.contains(item[0].value().toLower()))
                continue;
            const std::optional<Kind> kind = kindOf(item[1].value().toLower());
            const QString name = item[0].value().toLower();
            if (!kind)
                continue;
            Column c{table, name, *kind};
            // The declared type with its brackets, as SQLite keeps it.
            QString declared = item[1].text;
            bool key = false;
            for (qsizetype i = 2; i < item.size(); ++i) {
                key = key || item[i].isWord(QLatin1String("primary"));
                c.notNull = c.notNull || (item[i].isWord(QLatin1String("not")) && i + 1 < item.size() &&
                                          item[i + 1].isWord(QLatin1String("null")));
                if (i == 2 && item[i].isSymbol('('))
                    for (qsizetype j = i; j < item.size(); ++j) {
                        declared += item[j].text;
                        if (item[j].isSymbol(')'))
                            break;
                    }
            }
            if (key)
                continue;
            if (c.kind == Kind::Text)
                c.length = SqlTranslator::declaredLength(declared);
            out.append(c);
        }
    }
    return out;
}

QString ColumnRules::caption(const QString &table, const QString &column)
{
    static const SqlTranslator captions = [] {
        SqlTranslator t;
        QHash<QString, QString> all = SqlTranslator::defaultColumnCaptions();
        for (const ColumnRulesCaption &c : kBillCaptions)
            all.insert(QLatin1String(c.column), QString::fromUtf16(c.caption));
        t.setColumnCaptions(all);
        return t;
    }();
    return captions.caption(table, column);
}

QList<std::pair<QString, QString>> ColumnRules::checks(const Column &column, const QString &value)
{
    const QString caption = ColumnRules::caption(column.table, column.name);
    const QString v = value;
    QList<std::pair<QString, QString>> out;
    if (column.kind == Kind::Text) {
        // A NULL where none is taken is the NOT NULL constraint's.
        out.append({QStringLiteral("typeof(%1) not in ('text', 'null')").arg(v),
                    ValueCheck::controlCharacter(caption)});
        if (column.length >= 0)
            out.append({QStringLiteral("length(%1) > %2").arg(v).arg(column.length),
                        ValueCheck::tooLong(caption, column.length)});
        out.append({QStringLiteral("%1 glob %2 or instr(cast(%1 as blob), x'00') > 0").arg(v, controlClass()),
                    ValueCheck::controlCharacter(caption)});
        return out;
    }
    // SQLite stores a NaN as NULL, and a number column's affinity has made "12.5" a number.
    // The bounds without abs(), an error on the smallest 64-bit integer (SQLite weighs both
    // sides of an "or" in a value). A text or a blob, above every number, meets the first rule
    // before a bound is weighed.
    out.append({QStringLiteral("typeof(%1) not in ('integer', 'real'%2) or %1 in (9e999, -9e999)")
                    .arg(v, column.notNull ? QString() : QStringLiteral(", 'null'")),
                ValueCheck::notFinite(caption)});
    if (column.kind == Kind::Amount)
        out.append({QStringLiteral("%1 <= -%2 or %1 >= %2")
                        .arg(v, QString::number(ValueCheck::amountBound(), 'g', 17)),
                    ValueCheck::outOfRange(caption)});
    if (column.kind == Kind::Whole)
        out.append(
            {QStringLiteral("%1 < -2147483647 or %1 > 2147483647").arg(v), ValueCheck::outOfRange(caption)});
    return out;
}

QStringList ColumnRules::statements(const QStringList &script)
{
    QStringList s;
    const QList<Column> all = columns(script);
    for (qsizetype from = 0; from < all.size();) {
        const QString table = all[from].table;
        QStringList names;
        QStringList inserted;
        QStringList updated;
        for (; from < all.size() && all[from].table == table; ++from) {
            const Column &c = all[from];
            const QString value = QStringLiteral("new.") + c.name;
            names.append(c.name);
            for (const auto &[bad, refusal] : checks(c, value)) {
                const QString then = QStringLiteral(" then ") + raiseOf(refusal);
                inserted.append(QStringLiteral("when ") + bad + then);
                updated.append(QStringLiteral("when %1 is not old.%2 and (").arg(value, c.name) + bad + u')' +
                               then);
            }
        }
        s << QStringLiteral("create trigger rule_%1_values_insert before insert on %1 begin select case ")
                     .arg(table) +
                 inserted.join(u' ') + QStringLiteral(" end; end");
        s << QStringLiteral(
                 "create trigger rule_%1_values_update before update of %2 on %1 begin select case ")
                     .arg(table, names.join(QStringLiteral(", "))) +
                 updated.join(u' ') + QStringLiteral(" end; end");
    }
    return s;
}

QString ColumnRules::raiseOf(const QString &text)
{
    return QStringLiteral("raise(abort, '%1')").arg(QString(text).replace(u'\'', QStringLiteral("''")));
}
