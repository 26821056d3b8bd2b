#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The five import types of the import window and their fields: the item of the type box,
// the window's caption, the template file in the program folder's Template/, and the keys
// of the field mapping in their order (a leading "*" marks a required field).
class InputFields
{
public:
    static constexpr int GoodsInsert = 0; // "产品资料1"
    static constexpr int GoodsUpsert = 1; // "产品资料2"
    static constexpr int Customers = 2;   // "客户资料"
    static constexpr int BillsGoods = 3;  // "送货单资料1"
    static constexpr int BillsItems = 4;  // "送货单资料2"

    // The types the type box offers to a window opened with this flag.
    static QList<int> typesOffered(int openedWith);
    static QString typeItem(int inputFlag);
    static QString windowCaption(int inputFlag);
    static QString templateFile(int inputFlag);
    static QStringList keys(int inputFlag);

    // The header keys of the delivery-note types, which both share, first of them the
    // line count.
    static QStringList billHeaderKeys();
    static bool isBillType(int inputFlag) { return inputFlag == BillsGoods || inputFlag == BillsItems; }
};
