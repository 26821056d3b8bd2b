#include "server/SchemaRules.h"

namespace {
const char *const kFrozenBill = "已审核或已作废的单据不能修改！";
const char *const kNotANumber = "金额必须是数字！";

QString raise(const char *text)
{
    return QStringLiteral("select raise(abort, '%1')").arg(QString::fromUtf8(text));
}

// "new.a is not old.a or new.b is not old.b ..."
QString changed(const QStringList &columns)
{
    QStringList tests;
    for (const QString &c : columns)
        tests.append(QStringLiteral("new.%1 is not old.%1").arg(c));
    return tests.join(QStringLiteral(" or "));
}

// "typeof(new.a) not in ('integer', 'real') or ..."
QString notNumbers(const QStringList &columns)
{
    QStringList tests;
    for (const QString &c : columns)
        tests.append(QStringLiteral("typeof(new.%1) not in ('integer', 'real')").arg(c));
    return tests.join(QStringLiteral(" or "));
}

} // namespace

QStringList SchemaRules::statements()
{
    const QStringList saleFrozen = {QStringLiteral("totalqty"), QStringLiteral("totaltaxamt"),
                                    QStringLiteral("totalamt"), QStringLiteral("totalcostamt"),
                                    QStringLiteral("discamt"),  QStringLiteral("factamt")};
    const QStringList chargeFrozen = {QStringLiteral("totalamt"), QStringLiteral("discamt"),
                                      QStringLiteral("factamt"), QStringLiteral("invoiceamt")};
    const QStringList saleMoney = {QStringLiteral("totalamt"), QStringLiteral("discamt"),
                                   QStringLiteral("factamt")};
    const QStringList lineMoney = {QStringLiteral("qty"), QStringLiteral("price")};
    const QString saleState = QStringLiteral("(select billstate from ss_sale where saleid = %1.saleid) <> 0");
    const QString chargeState =
        QStringLiteral("(select billstate from ss_charge where chargeid = %1.chargeid) <> 0");
    const QString begin = QStringLiteral(" begin ");
    const QString end = QStringLiteral("; end");
    QStringList s;
    // Bills that are no longer pending.
    s << QStringLiteral("create trigger if not exists rule_sale_frozen before update on ss_sale when "
                        "old.billstate <> 0 and (") +
             changed(saleFrozen) + u')' + begin + raise(kFrozenBill) + end;
    s << QStringLiteral("create trigger if not exists rule_charge_frozen before update on ss_charge when "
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
        s << QStringLiteral("create trigger if not exists rule_saleline_%1 before %1 on ss_saledetail when ")
                     .arg(QLatin1String(op)) +
                 saleWhen + begin + raise(kFrozenBill) + end;
        s << QStringLiteral(
                 "create trigger if not exists rule_chargeline_%1 before %1 on ss_chargedetail when ")
                     .arg(QLatin1String(op)) +
                 chargeWhen + begin + raise(kFrozenBill) + end;
    }
    // Amounts are numbers, as stored (after the column's affinity made "12.5" a number).
    for (const char *op : {"insert", "update"}) {
        s << QStringLiteral("create trigger if not exists rule_sale_numbers_%1 after %1 on ss_sale when ")
                     .arg(QLatin1String(op)) +
                 notNumbers(saleMoney) + begin + raise(kNotANumber) + end;
        s << QStringLiteral("create trigger if not exists rule_charge_numbers_%1 after %1 on ss_charge when ")
                     .arg(QLatin1String(op)) +
                 notNumbers(saleMoney) + begin + raise(kNotANumber) + end;
        s << QStringLiteral("create trigger if not exists rule_saleline_numbers_%1 after %1 on ss_saledetail "
                            "when ")
                     .arg(QLatin1String(op)) +
                 notNumbers(lineMoney) + begin + raise(kNotANumber) + end;
        // A receipt line's amount is a number. (The notes' outstanding amounts follow the
        // lines through the schema's own triggers.)
        s << QStringLiteral(
                 "create trigger if not exists rule_chargeline_checks_%1 after %1 on ss_chargedetail "
                 "begin ")
                     .arg(QLatin1String(op)) +
                 raise(kNotANumber) + QStringLiteral(" where typeof(new.amt) not in ('integer', 'real')") + end;
    }
    return s;
}

bool SchemaRules::isRefusal(const QString &text)
{
    for (const char *t : {kFrozenBill, kNotANumber})
        if (text == QString::fromUtf8(t))
            return true;
    return false;
}
