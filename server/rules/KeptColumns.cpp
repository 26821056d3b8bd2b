#include "server/rules/KeptColumns.h"

namespace {

// A note of a typed name, without a customer record ("" for ss_sale's own row).
QString typed(const QString &row)
{
    const QString at = row.isEmpty() ? QString() : row + u'.';
    return QStringLiteral("(%1companyid is null or %1companyid = 0)").arg(at);
}

// The key every note of the typed name `name` shares: worked out once per statement, the
// expression naming no row of the update.
QString typedKey(const QString &name)
{
    return QStringLiteral("-(select min(t.saleid) from ss_sale t where %1 and t.kh_name = %2)")
        .arg(typed(QStringLiteral("t")), name);
}

const char *const kOutstanding = "round(factamt - %1, 4)";

QString outstanding()
{
    return QLatin1String(kOutstanding).arg(KeptColumns::collected(QStringLiteral("ss_sale.saleid")));
}

// One statement of a trigger: the kept column of the rows `where` names is set to `value`
// where it differs.
struct KeptWrite
{
    QString value;
    QString where;
};

struct Keeper
{
    const char *column;
    const char *name;
    const char *event; // "after ..."
    QString when;      // empty: always
    QList<KeptWrite> writes;
};

QList<Keeper> keepers()
{
    const QString key = QStringLiteral("companyid");
    const QString fromNew = typedKey(QStringLiteral("new.kh_name"));
    const QString fromOld = typedKey(QStringLiteral("old.kh_name"));
    const QString ofNewName = typed(QString()) + QStringLiteral(" and kh_name = new.kh_name");
    const QString ofOldName = typed(QString()) + QStringLiteral(" and kh_name = old.kh_name");
    const QString amount = outstanding();
    return {
        {"companykey",
         "ss_sale_companykey_insert",
         "after insert on ss_sale",
         QStringLiteral("not ") + typed(QStringLiteral("new")),
         {{key, QStringLiteral("saleid = new.saleid")}}},
        {"companykey",
         "ss_sale_companykey_insert_typed",
         "after insert on ss_sale",
         typed(QStringLiteral("new")),
         {{fromNew, ofNewName}}},
        {"companykey",
         "ss_sale_companykey_update",
         "after update of saleid, companyid, kh_name, companykey on ss_sale",
         QString(),
         {{key, QStringLiteral("saleid = new.saleid and not ") + typed(QString())},
          {fromNew,
           QStringLiteral("(%1 or %2) and ").arg(typed(QStringLiteral("old")), typed(QStringLiteral("new"))) +
               ofNewName},
          {fromOld, typed(QStringLiteral("old")) +
                        QStringLiteral(" and old.kh_name is not new.kh_name and ") + ofOldName}}},
        {"companykey",
         "ss_sale_companykey_delete",
         "after delete on ss_sale",
         typed(QStringLiteral("old")),
         {{fromOld, ofOldName}}},
        {"d_rveamt",
         "ss_sale_rveamt_insert",
         "after insert on ss_sale",
         QString(),
         {{amount, QStringLiteral("saleid = new.saleid")}}},
        {"d_rveamt",
         "ss_sale_rveamt_update",
         "after update of factamt, d_rveamt on ss_sale",
         QString(),
         {{amount, QStringLiteral("saleid = new.saleid")}}},
        {"d_rveamt",
         "ss_chargedetail_rveamt_insert",
         "after insert on ss_chargedetail",
         QStringLiteral("new.referbilltype = 0"),
         {{amount, QStringLiteral("saleid = new.referbillid")}}},
        {"d_rveamt",
         "ss_chargedetail_rveamt_delete",
         "after delete on ss_chargedetail",
         QStringLiteral("old.referbilltype = 0"),
         {{amount, QStringLiteral("saleid = old.referbillid")}}},
        {"d_rveamt",
         "ss_chargedetail_rveamt_update",
         "after update of referbilltype, referbillid, amt on ss_chargedetail",
         QString(),
         {{amount, QStringLiteral("saleid in (old.referbillid, new.referbillid)")}}},
    };
}

QString write(const char *column, const QString &value, const QString &where)
{
    return QStringLiteral("update ss_sale set %1 = %2 where %3 and %1 is not %2")
        .arg(QLatin1String(column), value, where);
}

} // namespace

QStringList KeptColumns::triggers()
{
    QStringList out;
    for (const Keeper &k : keepers()) {
        QStringList body;
        for (const KeptWrite &w : k.writes)
            body.append(write(k.column, w.value, w.where));
        out.append(QStringLiteral("create trigger %1 %2%3 begin %4; end")
                       .arg(QLatin1String(k.name), QLatin1String(k.event),
                            k.when.isEmpty() ? QString() : QStringLiteral(" when ") + k.when,
                            body.join(QStringLiteral("; "))));
    }
    return out;
}

QStringList KeptColumns::triggerNames()
{
    QStringList out;
    for (const Keeper &k : keepers())
        out.append(QLatin1String(k.name));
    return out;
}

QStringList KeptColumns::fills()
{
    return {
        write("companykey", QStringLiteral("companyid"), QStringLiteral("not ") + typed(QString())),
        QStringLiteral("update ss_sale set companykey = k.key from (select kh_name, -min(saleid) as key from "
                       "ss_sale where %1 group by kh_name) k where %2 and ss_sale.kh_name = k.kh_name and "
                       "ss_sale.companykey is not k.key")
            .arg(typed(QString()), typed(QStringLiteral("ss_sale"))),
        write("d_rveamt", outstanding(), QStringLiteral("1")),
    };
}

QString KeptColumns::collected(const QString &saleId, const QString &lines)
{
    return QStringLiteral("coalesce((select sum(x.amt) from ss_chargedetail x where x.referbilltype = 0 and "
                          "x.referbillid = %1 and typeof(x.amt) in ('integer', 'real')%2), 0)")
        .arg(saleId, lines.isEmpty() ? QString() : QStringLiteral(" and ") + lines);
}
