#include "core/grid/GridCfgSeed.h"
#include "core/grid/WindowGridOptions.h"
#include "tests/integration/EndpointFixture.h"

#include <QSet>

// The default column settings the client ships name only columns that the reference
// server's views return: every grid's field list, hidden rows included (the column-settings
// dialog can show them), read through the view its window reads.
namespace {

class GridCfgSeedViews : public EndpointFixture
{
protected:
    QSet<QString> columnsOf(const QString &view)
    {
        MemTable t;
        SrvGetPackData(t, client, 1, view + QStringLiteral(" a"), QStringLiteral("*"), QString(), 1,
                       QStringLiteral("1=1"));
        QSet<QString> out;
        for (const QString &c : columnNames(t))
            out.insert(c);
        return out;
    }
};

TEST_F(GridCfgSeedViews, EveryGridOfDocumentsAndMasterDataReadsItsFieldsFromItsView)
{
    const auto rows = GridCfgSeed::parse(GridCfgSeed::builtIn());
    ASSERT_TRUE(rows);
    struct Grid
    {
        const char *window;
        int grid;
        const char *view;
        const char *sort;
    };
    const Grid grids[] = {
        {"TFrm_AA_CompanyList", 0, "v_aa_companylist", "companyid asc"},
        {"TFrm_AA_GoodsList", 0, "v_aa_goodslist", "goodsid asc"},
        {"TFrm_AA_GoodsList", 1, "v_aa_goodsprice", "goodspriceid asc"},
        {"TFrm_AA_StaffList", 0, "v_aa_stafflist", "staffid asc"},
        {"TFrm_Clt_GoodsSel1", 0, "v_aa_goodslist", "goodsid asc"},
        {"TFrm_SS_SaleQuery1", 0, "v_ss_sale", "saleid desc"},
        {"TFrm_SS_SaleQuery1", 1, "ss_saledetail", "saledetailid asc"},
        {"TFrm_SS_ChargeQuery1", 0, "v_ss_sale", "saleid desc"},
        {"TFrm_SS_ChargeQuery2", 0, "v_ss_charge", "chargeid desc"},
        {"TFrm_SS_ChargeQuery2", 1, "v_ss_chargedetail", "chargedetailid asc"},
    };
    for (const Grid &g : grids) {
        const GridBuildOptions options = WindowGridOptions(QLatin1String(g.window), g.grid);
        SCOPED_TRACE(options.gridName.toStdString());
        QStringList fields = options.keyFields.split(u',', Qt::SkipEmptyParts);
        for (const GridCfgRow &r : *rows) {
            if (r.gridname != options.gridName)
                continue;
            fields << r.s_truecolname;
            if (!r.s_bycolname.isEmpty())
                fields << r.s_bycolname;
        }
        ASSERT_GT(fields.size(), 3);
        // The fields as the window sends them: the server answers with exactly those columns.
        MemTable t;
        SrvGetPackData(t, client, 1, QLatin1String(g.view) + QStringLiteral(" a"), fields.join(u','),
                       QLatin1String(g.sort), 1, QStringLiteral("1=1"));
        ASSERT_TRUE(t.isActive());
        EXPECT_EQ(columnNames(t), fields);
    }
    // The price history reads a report over the notes and their lines.
    const QSet<QString> history =
        columnsOf(QStringLiteral("v_ss_sale")) + columnsOf(QStringLiteral("ss_saledetail"));
    ASSERT_FALSE(history.isEmpty());
    for (const GridCfgRow &r : *rows) {
        if (r.gridname != QStringLiteral("历史价格主项"))
            continue;
        for (const QString &f : {r.s_truecolname, r.s_bycolname}) {
            EXPECT_TRUE(f.isEmpty() || history.contains(f)) << f.toStdString();
        }
    }
}

} // namespace
