#include "server/rules/SchemaRules.h"

#include "server/rules/WritePolicy.h"
#include "server/sql/SqlTokenizer.h"
#include "server/sql/SqlTranslator.h"
#include "server/sql/ValueCheck.h"

#include <QSet>

namespace {
const char *const kFrozenBill = "已审核或已作废的单据不能修改！";
const char *const kNoAuditedNote = "收款明细必须对应一张已审核的送货单！";
const char *const kOtherCustomer = "收款明细的送货单不是本收款单客户的单据，不能收款！";
const char *const kBeyondOwed = "收款金额超过了送货单的未收金额，不能保存！";
const char *const kCollected = "该送货单已被收款，不能反审核、作废、删除或改换客户！";

// The amounts of the bills and their lines, by the captions their grids give them.
struct SchemaRulesNumber
{
    const char *table;
    const char *column;
    const char16_t *caption;
};
const SchemaRulesNumber kNumbers[] = {
    {"ss_sale", "totalamt", u"总金额"},    {"ss_sale", "discamt", u"优惠金额"},
    {"ss_sale", "factamt", u"实际金额"},   {"ss_charge", "totalamt", u"本次应收"},
    {"ss_charge", "discamt", u"本次优惠"}, {"ss_charge", "factamt", u"本次实收"},
    {"ss_saledetail", "qty", u"数量"},     {"ss_saledetail", "price", u"单价"},
    {"ss_saledetail", "amt", u"金额"},     {"ss_chargedetail", "amt", u"本次收款"},
};

bool isBillNumber(const QString &table, const QString &column)
{
    for (const SchemaRulesNumber &n : kNumbers)
        if (table == QLatin1String(n.table) && column == QLatin1String(n.column))
            return true;
    return false;
}

QString numberRefusal(const SchemaRulesNumber &n)
{
    return ValueCheck::notFinite(QString::fromUtf16(n.caption));
}

QString raiseOf(const QString &text)
{
    return QStringLiteral("raise(abort, '%1')").arg(QString(text).replace(u'\'', QStringLiteral("''")));
}

QString raise(const QString &text)
{
    return QStringLiteral("select ") + raiseOf(text);
}

QString raise(const char *text)
{
    return raise(QString::fromUtf8(text));
}

// "new.a is not old.a or new.b is not old.b ..."
QString changed(const QStringList &columns)
{
    QStringList tests;
    for (const QString &c : columns)
        tests.append(QStringLiteral("new.%1 is not old.%1").arg(c));
    return tests.join(QStringLiteral(" or "));
}

// Whether receipt `c` may collect for note `s`: a customer's receipt for his own notes; a
// typed customer's receipt (no customer record) for the notes of that typed name, named by
// its key (the negative of the first such note's id) until the server stores it as 0.
const char *const kSameCustomer =
    "case when c.companyid <> 0 then c.companyid = case when s.companyid is null or s.companyid = 0 "
    "then -(select min(t.saleid) from ss_sale t where (t.companyid is null or t.companyid = 0) and "
    "t.kh_name = s.kh_name) else s.companyid end "
    "else (s.companyid is null or s.companyid = 0) and s.kh_name = c.kh_name end";

// What the new line's note owes after the other receipts' lines, and what the line's
// receipt collects for it, both with the line in place.
const char *const kOwedAndCollected =
    "(select round(s.factamt - coalesce((select sum(x.amt) from ss_chargedetail x where x.referbilltype = 0 "
    "and x.referbillid = s.saleid and x.chargeid <> new.chargeid), 0), 4) as owed, "
    "coalesce((select sum(x.amt) from ss_chargedetail x where x.referbilltype = 0 and x.referbillid = "
    "s.saleid and x.chargeid = new.chargeid), 0) as mine from ss_sale s where s.saleid = new.referbillid) n";

// Money is kept to four places; amounts are compared at that precision.
const char *const kOutside = "%1 < min(0, n.owed) - 0.00005 or %1 > max(0, n.owed) + 0.00005";

QString receiptLineChecks()
{
    const QString outside = QLatin1String(kOutside);
    return raise(kNoAuditedNote) +
           QStringLiteral(" where new.referbilltype is not 0 or not exists (select 1 from ss_sale s where "
                          "s.saleid = new.referbillid and s.billstate = 1); ") +
           raise(kOtherCustomer) +
           QStringLiteral(" where not exists (select 1 from ss_charge c join ss_sale s on s.saleid = "
                          "new.referbillid where c.chargeid = new.chargeid and (") +
           QLatin1String(kSameCustomer) + QStringLiteral(")); ") + raise(kBeyondOwed) +
           QStringLiteral(" from ") + QLatin1String(kOwedAndCollected) + QStringLiteral(" where ") +
           outside.arg(QStringLiteral("new.amt")) + QStringLiteral(" or ") +
           outside.arg(QStringLiteral("n.mine"));
}

// A number column as the schema script declares it.
struct SchemaRulesColumn
{
    QString name;
    bool notNull = false;
};
struct SchemaRulesTable
{
    QString name;
    QList<SchemaRulesColumn> numbers;
};

// The declared types the schema keeps numbers in (its dates and texts aside).
bool isNumberType(const QString &type)
{
    static const QSet<QString> types = {
        QStringLiteral("integer"),  QStringLiteral("int"),     QStringLiteral("bigint"),
        QStringLiteral("smallint"), QStringLiteral("tinyint"), QStringLiteral("bit"),
        QStringLiteral("boolean"),  QStringLiteral("money"),   QStringLiteral("decimal"),
        QStringLiteral("numeric"),  QStringLiteral("real"),    QStringLiteral("double"),
        QStringLiteral("float")};
    return types.contains(type);
}

// The number columns of each table the script makes, keys aside (a key holds only integers).
QList<SchemaRulesTable> numberColumns(const QStringList &script)
{
    static const QSet<QString> notColumns = {QStringLiteral("primary"), QStringLiteral("unique"),
                                             QStringLiteral("foreign"), QStringLiteral("check"),
                                             QStringLiteral("constraint")};
    QList<SchemaRulesTable> tables;
    for (const QString &statement : script) {
        QList<SqlTokenizer::Token> t = SqlTokenizer::tokenize(statement);
        t.removeIf([](const SqlTokenizer::Token &k) { return k.kind == SqlTokenizer::Kind::Comment; });
        if (t.size() < 4 || !t[0].isWord(QLatin1String("create")) || !t[1].isWord(QLatin1String("table")) ||
            !t[3].isSymbol('('))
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
        SchemaRulesTable table{t[2].value().toLower(), {}};
        for (const QList<SqlTokenizer::Token> &item : std::as_const(items)) {
            if (item.size() < 2 || notColumns.contains(item[0].value().toLower()) ||
                !isNumberType(item[1].value().toLower()))
                continue;
            SchemaRulesColumn column{item[0].value().toLower()};
            bool key = false;
            for (qsizetype i = 2; i < item.size(); ++i) {
                key = key || item[i].isWord(QLatin1String("primary"));
                column.notNull =
                    column.notNull || (item[i].isWord(QLatin1String("not")) && i + 1 < item.size() &&
                                       item[i + 1].isWord(QLatin1String("null")));
            }
            if (!key)
                table.numbers.append(column);
        }
        tables.append(table);
    }
    return tables;
}

// Every number a client may write is finite, in every table he may write: an infinity is
// refused, and so is a NULL where the column takes none (what SQLite makes of a NaN, named
// here by the column rather than as a missing value). A nullable column keeps its NULL,
// which a NaN cannot be told from. A value already stored may stay as it is. The bill
// amounts have their own rule above; the outstanding amount is worked out by the schema.
QStringList finiteNumberRules(const QStringList &script)
{
    SqlTranslator captions;
    captions.setColumnCaptions(SqlTranslator::defaultColumnCaptions());
    QStringList s;
    for (const SchemaRulesTable &table : numberColumns(script)) {
        if (WritePolicy::serverOwnedTables().contains(table.name))
            continue;
        QStringList names;
        QStringList inserted;
        QStringList updated;
        for (const SchemaRulesColumn &c : table.numbers) {
            if (isBillNumber(table.name, c.name) || (table.name == u"ss_sale" && c.name == u"d_rveamt"))
                continue;
            const QString bad = (c.notNull ? QStringLiteral("(new.%1 is null or new.%1 in (9e999, -9e999))")
                                           : QStringLiteral("new.%1 in (9e999, -9e999)"))
                                    .arg(c.name);
            const QString then = QStringLiteral(" then ") +
                                 raiseOf(ValueCheck::notFinite(captions.caption(table.name, c.name)));
            names.append(c.name);
            inserted.append(QStringLiteral("when ") + bad + then);
            updated.append(QStringLiteral("when new.%1 is not old.%1 and ").arg(c.name) + bad + then);
        }
        if (names.isEmpty())
            continue;
        s << QStringLiteral("create trigger rule_%1_finite_insert before insert on %1 begin select case ")
                     .arg(table.name) +
                 inserted.join(u' ') + QStringLiteral(" end; end");
        s << QStringLiteral(
                 "create trigger rule_%1_finite_update before update of %2 on %1 begin select case ")
                     .arg(table.name, names.join(QStringLiteral(", "))) +
                 updated.join(u' ') + QStringLiteral(" end; end");
    }
    return s;
}

} // namespace

QStringList SchemaRules::statements(const QStringList &script)
{
    const QStringList saleFrozen = {QStringLiteral("totalqty"), QStringLiteral("totaltaxamt"),
                                    QStringLiteral("totalamt"), QStringLiteral("totalcostamt"),
                                    QStringLiteral("discamt"),  QStringLiteral("factamt")};
    const QStringList chargeFrozen = {QStringLiteral("totalamt"), QStringLiteral("discamt"),
                                      QStringLiteral("factamt"), QStringLiteral("invoiceamt")};
    const QString saleState = QStringLiteral("(select billstate from ss_sale where saleid = %1.saleid) <> 0");
    const QString chargeState =
        QStringLiteral("(select billstate from ss_charge where chargeid = %1.chargeid) <> 0");
    const QString begin = QStringLiteral(" begin ");
    const QString end = QStringLiteral("; end");
    QStringList s;
    // Bills that are no longer pending.
    s << QStringLiteral("create trigger rule_sale_frozen before update on ss_sale when "
                        "old.billstate <> 0 and (") +
             changed(saleFrozen) + u')' + begin + raise(kFrozenBill) + end;
    s << QStringLiteral("create trigger rule_charge_frozen before update on ss_charge when "
                        "old.billstate <> 0 and (") +
             changed(chargeFrozen) + u')' + begin + raise(kFrozenBill) + end;
    for (const char *op : {"insert", "update", "delete"}) {
        const QString row = QLatin1String(qstrcmp(op, "delete") == 0 ? "old" : "new");
        QString saleWhen = saleState.arg(row);
        QString chargeWhen = chargeState.arg(row);
        if (qstrcmp(op, "update") == 0) {
            saleWhen += QStringLiteral(" or ") + saleState.arg(QStringLiteral("old"));
            chargeWhen += QStringLiteral(" or ") + chargeState.arg(QStringLiteral("old"));
        }
        s << QStringLiteral("create trigger rule_saleline_%1 before %1 on ss_saledetail when ")
                     .arg(QLatin1String(op)) +
                 saleWhen + begin + raise(kFrozenBill) + end;
        s << QStringLiteral("create trigger rule_chargeline_%1 before %1 on ss_chargedetail when ")
                     .arg(QLatin1String(op)) +
                 chargeWhen + begin + raise(kFrozenBill) + end;
    }

    // Amounts are finite numbers, as they will be stored: the column's affinity has made
    // "12.5" a number, and SQLite stores a NaN as NULL.
    const std::pair<const char *, const char *> numbered[] = {{"ss_sale", "sale"},
                                                              {"ss_charge", "charge"},
                                                              {"ss_saledetail", "saleline"},
                                                              {"ss_chargedetail", "chargeline"}};
    for (const auto &[table, name] : numbered) {
        QStringList columns;
        QStringList checks;
        for (const SchemaRulesNumber &n : kNumbers) {
            if (qstrcmp(n.table, table) != 0)
                continue;
            columns.append(QLatin1String(n.column));
            checks.append(raise(numberRefusal(n)) +
                          QStringLiteral(" where typeof(new.%1) not in ('integer', 'real') or "
                                         "abs(new.%1) = 9e999")
                              .arg(QLatin1String(n.column)));
        }
        const QString body = begin + checks.join(QStringLiteral("; ")) + end;
        s << QStringLiteral("create trigger rule_%1_numbers_insert before insert on %2")
                     .arg(QLatin1String(name), QLatin1String(table)) +
                 body;
        s << QStringLiteral("create trigger rule_%1_numbers_update before update of %3 on %2")
                     .arg(QLatin1String(name), QLatin1String(table), columns.join(QStringLiteral(", "))) +
                 body;
    }

    // What a receipt line collects for.
    s << QStringLiteral("create trigger rule_chargeline_collects_insert after insert on ss_chargedetail") +
             begin + receiptLineChecks() + end;
    s << QStringLiteral("create trigger rule_chargeline_collects_update after update of chargeid, "
                        "referbilltype, referbillid, amt on ss_chargedetail") +
             begin + receiptLineChecks() + end;
    s << QStringLiteral(
             "create trigger rule_charge_customer after update of companyid, kh_name on ss_charge") +
             begin + raise(kOtherCustomer) +
             QStringLiteral(" where exists (select 1 from ss_chargedetail d join ss_sale s on s.saleid = "
                            "d.referbillid and d.referbilltype = 0 join ss_charge c on c.chargeid = "
                            "d.chargeid where d.chargeid = new.chargeid and not (") +
             QLatin1String(kSameCustomer) + QStringLiteral("))") + end;
    // A note that is collected for.
    const QString collected = QStringLiteral(
        "exists (select 1 from ss_chargedetail d where d.referbilltype = 0 and d.referbillid = old.saleid)");
    s << QStringLiteral("create trigger rule_sale_collected_update before update of saleid, billstate, "
                        "companyid, kh_name on ss_sale when (new.saleid is not old.saleid or new.billstate "
                        "is not 1 or new.companyid is not old.companyid or new.kh_name is not old.kh_name) "
                        "and ") +
             collected + begin + raise(kCollected) + end;
    s << QStringLiteral("create trigger rule_sale_collected_delete before delete on ss_sale when ") +
             collected + begin + raise(kCollected) + end;
    return s + finiteNumberRules(script);
}

bool SchemaRules::isReceiptLineRefusal(const QString &text)
{
    for (const char *t : {kNoAuditedNote, kOtherCustomer, kBeyondOwed})
        if (text.startsWith(QString::fromUtf8(t)))
            return true;
    return false;
}

QString SchemaRules::sameCustomer()
{
    return u'(' + QLatin1String(kSameCustomer) + u')';
}

bool SchemaRules::isRefusal(const QString &text)
{
    for (const char *t : {kFrozenBill, kCollected, kNoAuditedNote, kOtherCustomer, kBeyondOwed})
        if (text == QString::fromUtf8(t))
            return true;
    return ValueCheck::isNotFinite(text);
}
