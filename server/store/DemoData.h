#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct ServerSettings;

// The rows of a demo run, the same every time so that tests may count on them: two
// account sets (one in use), the company, the account-set settings and bill-number rules
// the schema starts with, departments, staff with an administrator and an operator (names
// and passwords from the settings, the passwords stored as hashes) and the operator's
// rights, every dictionary, goods categories with 169 goods (Chinese names, one per pack
// size, six price levels) and customer prices, customer categories and customers, a
// dozen delivery notes with their lines in all three bill states, receipts against the
// audited ones, their log rows, column settings of a few grids, a notice, notes and an
// attachment. Replaces whatever business data the database held; runs inside the
// caller's transaction.
class DemoData
{
public:
    static bool fill(QSqlDatabase db, const ServerSettings &settings, QString *error);

    static constexpr int kGoodsCount = 169;
    static constexpr int kCustomerCount = 8;
    static constexpr int kSaleCount = 15;
    static constexpr int kChargeCount = 3;
    static constexpr int kAdminId = 1;    // staffid of the administrator
    static constexpr int kOperatorId = 2; // staffid of the ordinary operator
    static constexpr int kAccountSetId = 1;

    // The right codes granted to the ordinary operator, in the order stored.
    static const QStringList &operatorRights();
};
