/*
 * Holds the fixed tables of the import, each looked up by the input flag: offered types, captions,
 * template files and field keys. keys() joins its longer lists from billHeaderKeys() and
 * inputFieldsNumbered(), so both delivery-note types share one header. An unknown flag gives empty
 * results, or a general text for the caption. Automatic matching compares the key texts with the
 * sheet's column names, so changing a key also changes which columns map by themselves.
 */
#include "import/InputFields.h"

// The operator can switch between the two goods types or between the two delivery-note types, but
// not across these groups: opening with 1 offers 0 and 1, opening with 4 offers 3 and 4.
QList<int> InputFields::typesOffered(int openedWith)
{
    switch (openedWith) {
    case GoodsInsert:
    case GoodsUpsert:
        return {GoodsInsert, GoodsUpsert};
    case Customers:
        return {Customers};
    case BillsGoods:
    case BillsItems:
        return {BillsGoods, BillsItems};
    default:
        return {};
    }
}

QString InputFields::typeItem(int inputFlag)
{
    switch (inputFlag) {
    case GoodsInsert:
        return QStringLiteral("产品资料1");
    case GoodsUpsert:
        return QStringLiteral("产品资料2");
    case Customers:
        return QStringLiteral("客户资料");
    case BillsGoods:
        return QStringLiteral("送货单资料1");
    case BillsItems:
        return QStringLiteral("送货单资料2");
    default:
        return {};
    }
}

QString InputFields::windowCaption(int inputFlag)
{
    switch (inputFlag) {
    case GoodsInsert:
    case GoodsUpsert:
        return QStringLiteral("导入产品资料");
    case Customers:
        return QStringLiteral("导入客户资料");
    case BillsGoods:
    case BillsItems:
        return QStringLiteral("导入送货单资料");
    default:
        return QStringLiteral("导入数据");
    }
}

// Both goods types return one file because their keys are the same; the delivery-note types differ
// after the header and so have a file each.
QString InputFields::templateFile(int inputFlag)
{
    switch (inputFlag) {
    case GoodsInsert:
    case GoodsUpsert:
        return QStringLiteral("产品资料导入模板.xls");
    case Customers:
        return QStringLiteral("客户资料导入模板.xls");
    case BillsGoods:
        return QStringLiteral("送货单资料导入模板1-1.xls");
    case BillsItems:
        return QStringLiteral("送货单资料导入模板2-1.xls");
    default:
        return {};
    }
}

// These keys come first in both delivery-note lists. The line count has to stay at the front,
// since the bill import takes it as the first key.
QStringList InputFields::billHeaderKeys()
{
    return {QStringLiteral("*明细行数"), QStringLiteral("送货单号"),  QStringLiteral("送货日期"),
            QStringLiteral("开单人"),    QStringLiteral("*客户名称"), QStringLiteral("联系人"),
            QStringLiteral("联系电话"),  QStringLiteral("地址"),      QStringLiteral("合同号码"),
            QStringLiteral("客户订单"),  QStringLiteral("送货批号"),  QStringLiteral("交货方式"),
            QStringLiteral("送货车号"),  QStringLiteral("主管"),      QStringLiteral("业务员"),
            QStringLiteral("业务部门"),  QStringLiteral("备注")};
}

namespace {

// Numbers run from 1 to 6, so the stem "单价" gives "单价1" up to "单价6".
QStringList inputFieldsNumbered(const QString &stem)
{
    QStringList keys;
    for (int i = 1; i <= 6; ++i)
        keys << stem + QString::number(i);
    return keys;
}

} // namespace

// The order here is the row order of the mapping table and, for goods and customers, the order in
// which fields are sent. A star makes the mapping of a column compulsory; it does not check that
// the cells below it are filled.
QStringList InputFields::keys(int inputFlag)
{
    switch (inputFlag) {
    case GoodsInsert:
    case GoodsUpsert:
        return QStringList{
                   QStringLiteral("*产品编号"), QStringLiteral("*产品名称"), QStringLiteral("规格型号"),
                   QStringLiteral("原厂编号"),  QStringLiteral("类别"),      QStringLiteral("材质"),
                   QStringLiteral("产地"),      QStringLiteral("单位"),      QStringLiteral("品牌"),
                   QStringLiteral("颜色"),      QStringLiteral("存放仓库"),  QStringLiteral("包装方式"),
                   QStringLiteral("批准文号"),  QStringLiteral("保质期")} +
               inputFieldsNumbered(QStringLiteral("单价")) +
               QStringList{QStringLiteral("成本价"), QStringLiteral("单重"), QStringLiteral("条码"),
                           QStringLiteral("备注")} +
               inputFieldsNumbered(QStringLiteral("自定义")) + inputFieldsNumbered(QStringLiteral("参数"));
    case Customers:
        return {QStringLiteral("*客户编号"), QStringLiteral("*客户名称"), QStringLiteral("联系电话"),
                QStringLiteral("类别"),      QStringLiteral("联系人"),    QStringLiteral("微信"),
                QStringLiteral("邮编"),      QStringLiteral("地址"),      QStringLiteral("网址"),
                QStringLiteral("邮箱"),      QStringLiteral("QQ"),        QStringLiteral("客户区域"),
                QStringLiteral("折扣"),      QStringLiteral("使用价格"),  QStringLiteral("传真"),
                QStringLiteral("税号"),      QStringLiteral("开户帐号"),  QStringLiteral("开户行"),
                QStringLiteral("备注")};
    case BillsGoods:
        return billHeaderKeys() +
               QStringList{
                   QStringLiteral("*产品编号"), QStringLiteral("*产品名称"), QStringLiteral("规格型号"),
                   QStringLiteral("材质"),      QStringLiteral("产地"),      QStringLiteral("单位"),
                   QStringLiteral("品牌"),      QStringLiteral("颜色"),      QStringLiteral("存放仓库"),
                   QStringLiteral("包装方式"),  QStringLiteral("批准文号"),  QStringLiteral("数量"),
                   QStringLiteral("单重"),      QStringLiteral("单价"),      QStringLiteral("折扣"),
                   QStringLiteral("税率"),      QStringLiteral("成本价"),    QStringLiteral("说明"),
                   QStringLiteral("条码"),      QStringLiteral("标签份数"),  QStringLiteral("订单号码"),
                   QStringLiteral("批号"),      QStringLiteral("生产日期"),  QStringLiteral("截止日期"),
                   QStringLiteral("保质期")} +
               inputFieldsNumbered(QStringLiteral("自定义")) + inputFieldsNumbered(QStringLiteral("参数"));
    case BillsItems: {
        QStringList keys = billHeaderKeys();
        // Of the eight item columns just the first is required, so a sheet with fewer items still
        // passes the mapping check. With 17 header keys and the closing remark the list has 26
        // entries.
        keys << QStringLiteral("*项目1");
        for (int i = 2; i <= 8; ++i)
            keys << QStringLiteral("项目%1").arg(i);
        keys << QStringLiteral("说明");
        return keys;
    }
    default:
        return {};
    }
}
