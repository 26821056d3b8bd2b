#pragma once

#include <QSqlDatabase>
#include <QString>

// The rows of a demo run: goods categories with goods under them (169 goods with
// Chinese names, one per pack size, six price levels), customer categories
// and customers. The same rows every time, so tests may count on them. Runs inside the
// caller's transaction.
class DemoData
{
public:
    static bool fill(QSqlDatabase db, QString *error);

    static constexpr int kGoodsCount = 169;
    static constexpr int kCustomerCount = 8;
};
