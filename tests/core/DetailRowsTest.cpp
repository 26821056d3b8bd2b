/*
 * Checks two helpers for detail tables: CheckEmptyDetailRows, which returns a message naming the
 * first visible row whose given column is empty, or an empty string if there is none, and
 * SetFieldsReadOnly, which switches the readOnly flag of the columns. Both work on small tables
 * built by goodsLines.
 */
#include "core/protocol/DetailRows.h"
#include "platform/data/MemTable.h"

#include <gtest/gtest.h>

namespace {

MemTable goodsLines(const QVector<QVector<QVariant>> &rows)
{
    MemTable t;
    t.setColumns({MemColumn::make(QStringLiteral("saledetailid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("goodsid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("companyid"), FieldDataType::WideString, 20)});
    t.open();
    for (const auto &row : rows) {
        t.append();
        for (int c = 0; c < row.size(); ++c)
            t.setFieldValue(c, row[c]);
        t.post();
    }
    return t;
}

TEST(DetailRows, CheckEmptyDetailRowsNamesTheFirstEmptyShownRow)
{
    const QString caption = QString::fromUtf16(u"产品明细");
    // goodsid is null in rows 1 and 3 and 0 in row 4, while companyid is an empty text in row 2.
    // Null and empty text both count as empty.
    MemTable t = goodsLines({{1, QVariant(), QStringLiteral("a")},
                             {2, 5, QStringLiteral("")},
                             {3, QVariant(), QStringLiteral("c")},
                             {4, 0, QStringLiteral("d")}});
    EXPECT_EQ(CheckEmptyDetailRows(caption, t, QStringLiteral("goodsid")),
              QString::fromUtf16(u"产品明细：第(1)行为空，请删除！"));
    // The column is named companyid in the table, so the lookup has to ignore case.
    EXPECT_EQ(CheckEmptyDetailRows(QString::fromUtf16(u"客户价格"), t, QStringLiteral("CompanyID")),
              QString::fromUtf16(u"客户价格：第(2)行为空，请删除！"));

    // Deleted rows are not counted: the empty third row becomes the second.
    t.setRecNo(1);
    t.deleteRow();
    EXPECT_EQ(CheckEmptyDetailRows(caption, t, QStringLiteral("goodsid")),
              QString::fromUtf16(u"产品明细：第(2)行为空，请删除！"));
    t.setRecNo(2);
    t.deleteRow();
    EXPECT_EQ(CheckEmptyDetailRows(caption, t, QStringLiteral("goodsid")), QString()) << "0 is a value";
    // An unknown column gives the same result as a table without empty rows.
    EXPECT_EQ(CheckEmptyDetailRows(caption, t, QStringLiteral("nosuchcolumn")), QString());
}

TEST(DetailRows, SetFieldsReadOnlyKeepsTheRows)
{
    MemTable t = goodsLines({{1, 5, QStringLiteral("a")}});
    SetFieldsReadOnly(t, true);
    for (const MemColumn &c : t.columns())
        EXPECT_TRUE(c.readOnly) << c.name.toStdString();
    EXPECT_EQ(t.rowCount(), 1);
    SetFieldsReadOnly(t, false);
    for (const MemColumn &c : t.columns())
        EXPECT_FALSE(c.readOnly);
}

} // namespace
