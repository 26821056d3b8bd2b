/*
 * Fills session defaults in two passes over short request lists, each entry pairing a query with
 * the session field its answer goes to. Both passes reuse the caller's table, so a result is read
 * out before the next request is made. A dictionary takes the first row it gets, while a staff
 * role accepts a name only when exactly one row comes back.
 */
#include "shell/LoadBillDefaults.h"

#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"

namespace {
// The name column of the last read; false when the read failed (no such column).
bool nameColumn(const MemTable &table, int &col)
{
    col = table.fieldIndex(QStringLiteral("name"));
    return table.isActive() && col >= 0;
}
} // namespace

void LoadBillDefaults(HttpClient &client, MemTable &table)
{
    Session &s = session();
    struct Dictionary
    {
        const char *table;
        QString *value;
    };
    const Dictionary dictionaries[] = {
        {"aa_batchno a", &s.DefBatchNo}, {"aa_deliverytype a", &s.DefDeliveryType},
        {"aa_carno a", &s.DefCarNo},     {"aa_chargetype a", &s.DefChargeType},
        {"aa_invoice a", &s.DefInvoice},
    };
    int col = -1;
    for (const Dictionary &d : dictionaries) {
        SrvGetPackData(table, client, 0, QLatin1String(d.table), QStringLiteral("top 1 name"),
                       QStringLiteral("defaultflag asc,name asc"), 1,
                       QStringLiteral("defaultflag=1 and useflag=0"));
        // A read without rows still passes this check and clears the default to an empty text;
        // only an inactive table or a missing column ends the whole run.
        if (!nameColumn(table, col))
            return;
        *d.value = table.rowCount() > 0 ? table.value(0, col).toString() : QString();
    }

    struct Role
    {
        const char *condition;
        QString *value;
        QString fallback;
    };
    const Role roles[] = {
        {"zg_flag=1 and useflag=0", &s.DefSupervisor, QString()},
        {"kj_flag=1 and useflag=0", &s.DefAccountant, QString()},
        {"sk_flag=1 and useflag=0", &s.DefCollector, s.OpName},
    };
    // The fallback goes in before the request, so no match, several matches or a failed read all
    // leave it: with two collectors DefCollector stays OpName.
    for (const Role &r : roles) {
        *r.value = r.fallback;
        SrvGetPackData(table, client, 3, QStringLiteral("aa_staff a"), QStringLiteral("name"),
                       QStringLiteral("name asc"), 1, QLatin1String(r.condition));
        if (!nameColumn(table, col))
            return;
        if (table.rowCount() == 1)
            *r.value = table.value(0, col).toString();
    }
}
