#pragma once

#include <QtGlobal>

class GoodsPriceReader;
class MemTable;

// The price a new bill line of a goods row gets at the customer's price level (useprice):
// 0 to 5 the goods' price, price2 .. price6 as they stand; 6 the newest delivery-note line
// of the goods code to anyone, 7 the first customer price of the goods for the customer,
// 8 the newest delivery-note line of the goods code to the customer, each read with one
// request into the reader's table; any other level 0, without a request.
struct LevelPrice
{
    enum class Outcome
    {
        Price, // price holds it
        NoRow, // the read found nothing (levels 6 to 8)
        Failed // the read itself failed: no table came back
    };
    Outcome outcome = Outcome::Price;
    double price = 0.0;
};

// `goodsRow` is a visible row of `goods`. Runs on the calling thread (the UI thread of the
// window adding the goods).
LevelPrice PriceForLevel(int level, const MemTable &goods, int goodsRow, qint64 customerId,
                         GoodsPriceReader &reader);
