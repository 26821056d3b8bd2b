/*
 * Gives the price client its timeouts and JSON headers once, at construction.
 */
#include "core/sales/GoodsPriceReader.h"

GoodsPriceReader::GoodsPriceReader()
{
    NHP_GoodsPrice.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    NHP_GoodsPrice.setJsonHeaders(true);
}
