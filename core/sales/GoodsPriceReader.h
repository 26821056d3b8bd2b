#pragma once

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

// The table and client of the single-price reads by which new bill lines are priced at
// the levels 6 to 8 (newest price to anyone, customer price, newest price to this
// customer). Every window that adds goods to a bill owns one, so two windows never read
// into each other's table.
class GoodsPriceReader
{
public:
    GoodsPriceReader();

    MemTable FDM_GoodsPrice; // one column, price; the first row counts
    HttpClient NHP_GoodsPrice;
};
