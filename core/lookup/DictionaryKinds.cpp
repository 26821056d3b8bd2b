/*
 * Holds one constant table of dictionary descriptions and answers lookups in it by caption or by
 * database table. Both lookups scan the table from the top and return a pointer to the matching
 * entry, or nullptr, so callers get the shared entry and not a copy. The number of entries is
 * small and fixed, which keeps a plain scan sufficient.
 */
#include "core/lookup/DictionaryKinds.h"

const QList<DictionaryKind> &DictionaryKinds()
{
    // Built on the first call and constant from then on, so the entries keep their addresses and
    // the pointers the lookups return stay valid while the program runs. The order of the entries
    // is what callers see when they walk the list.
    static const QList<DictionaryKind> kinds = {
        {QStringLiteral("客户区域"),
         QStringLiteral("aa_carea"),
         QStringLiteral("careaid"),
         QStringLiteral("区域"),
         {}},
        {QStringLiteral("材质列表"),
         QStringLiteral("aa_texture"),
         QStringLiteral("textureid"),
         QStringLiteral("材质"),
         {}},
        {QStringLiteral("产地列表"),
         QStringLiteral("aa_parea"),
         QStringLiteral("pareaid"),
         QStringLiteral("产地"),
         {}},
        {QStringLiteral("计量单位"),
         QStringLiteral("aa_unit"),
         QStringLiteral("unitid"),
         QStringLiteral("单位"),
         {}},
        {QStringLiteral("品牌列表"),
         QStringLiteral("aa_brand"),
         QStringLiteral("brandid"),
         QStringLiteral("品牌"),
         {}},
        {QStringLiteral("颜色列表"),
         QStringLiteral("aa_color"),
         QStringLiteral("colorid"),
         QStringLiteral("颜色"),
         {}},
        {QStringLiteral("存放仓库"),
         QStringLiteral("aa_store"),
         QStringLiteral("storeid"),
         QStringLiteral("仓库"),
         {}},
        {QStringLiteral("包装方式"),
         QStringLiteral("aa_packingtype"),
         QStringLiteral("packingtypeid"),
         QStringLiteral("方式"),
         {}},
        {QStringLiteral("批准文号"),
         QStringLiteral("aa_approvalno"),
         QStringLiteral("approvalnoid"),
         QStringLiteral("文号"),
         {}},
        {QStringLiteral("送货批号"),
         QStringLiteral("aa_batchno"),
         QStringLiteral("batchnoid"),
         QStringLiteral("批号"),
         {}},
        {QStringLiteral("交货方式"),
         QStringLiteral("aa_deliverytype"),
         QStringLiteral("deliverytypeid"),
         QStringLiteral("方式"),
         {}},
        {QStringLiteral("送货车号"),
         QStringLiteral("aa_carno"),
         QStringLiteral("carnoid"),
         QStringLiteral("车号"),
         {}},
        {QStringLiteral("收款方式"),
         QStringLiteral("aa_chargetype"),
         QStringLiteral("chargetypeid"),
         QStringLiteral("方式"),
         {}},
        {QStringLiteral("发票类别"),
         QStringLiteral("aa_invoice"),
         QStringLiteral("invoiceid"),
         QStringLiteral("类别"),
         {}},
        {QStringLiteral("单据备注"), QStringLiteral("aa_remark"), QStringLiteral("remarkid"),
         QStringLiteral("备注"), QStringLiteral("typeflag=0")},
        {QStringLiteral("单据说明"), QStringLiteral("aa_remark"), QStringLiteral("remarkid"),
         QStringLiteral("说明"), QStringLiteral("typeflag=1")},
        {QStringLiteral("打印通道"),
         QStringLiteral("aa_printway"),
         QStringLiteral("printwayid"),
         QStringLiteral("通道"),
         {}},
    };
    return kinds;
}

// The caption must match in full; a part of it, such as 区域 for 客户区域, finds nothing. The caller
// must not delete the result.
const DictionaryKind *DictionaryKindByCaption(const QString &kindCaption)
{
    // The loop variable has to be a reference: the address of a copy would dangle once the
    // function returns.
    for (const DictionaryKind &k : DictionaryKinds())
        if (k.kindCaption == kindCaption)
            return &k;
    return nullptr;
}

const DictionaryKind *DictionaryKindOfTable(const QString &table)
{
    // An entry with a condition covers only some of its table's rows, so the table name alone
    // cannot identify it. aa_unit gives 计量单位, while both aa_remark entries are passed over and the
    // result is nullptr.
    for (const DictionaryKind &k : DictionaryKinds())
        if (k.table == table && k.listCondition.isEmpty())
            return &k;
    return nullptr;
}
