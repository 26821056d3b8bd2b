/*
 * Checks how a preset caption becomes an SQL condition and how that condition is joined to a
 * query's base condition. A value table feeds captions and a field name to FilterPresetCondition
 * and compares the whole text it returns. The tree tests then fix the order of the captions in the
 * two query trees and pass the sale captions through the same function, so a tree entry without a
 * fragment is noticed. The last table covers ApplyFilterPreset, which takes both the node's index
 * and its caption.
 */
#include "core/lookup/FilterPresets.h"

#include <gtest/gtest.h>

namespace {

struct PresetCase
{
    // Read with fromUtf16, while field and fragment go through fromLatin1 and so have to stay
    // plain ASCII.
    const char16_t *caption;
    const char *field;
    const char *fragment;
};

class FilterPresetCases : public ::testing::TestWithParam<PresetCase>
{
};

TEST_P(FilterPresetCases, GivesTheFragmentOfTheCaption)
{
    const PresetCase &c = GetParam();
    EXPECT_EQ(FilterPresetCondition(QString::fromUtf16(c.caption), QString::fromLatin1(c.field)),
              QString::fromLatin1(c.fragment));
}

// datediff counts the calendar boundaries crossed, not elapsed time: on 1 March a bill of 28
// February gives month=1 and counts as last month. The three state captions compare billstate and
// ignore the field passed in.
INSTANTIATE_TEST_SUITE_P(
    Table, FilterPresetCases,
    ::testing::Values(PresetCase{u"今日", "billdate", "datediff(day,billdate,getdate())=0"},
                      PresetCase{u"昨日", "billdate", "datediff(day,billdate,getdate())=1"},
                      PresetCase{u"本周", "billdate", "datediff(week,billdate,getdate())=0"},
                      PresetCase{u"上周", "billdate", "datediff(week,billdate,getdate())=1"},
                      PresetCase{u"本月", "billdate", "datediff(month,billdate,getdate())=0"},
                      PresetCase{u"上月", "billdate", "datediff(month,billdate,getdate())=1"},
                      PresetCase{u"今年", "billdate", "datediff(year,billdate,getdate())=0"},
                      PresetCase{u"去年", "billdate", "datediff(year,billdate,getdate())=1"},
                      PresetCase{u"本月", "b.emp_date", "datediff(month,b.emp_date,getdate())=0"},
                      PresetCase{u"待审核", "billdate", "billstate=0"},
                      PresetCase{u"已审核", "billdate", "billstate=1"},
                      PresetCase{u"已作废", "billdate", "billstate=2"},
                      // Whole texts only: the root, near misses and the empty caption keep every row.
                      PresetCase{u"全部", "billdate", "1=1"}, PresetCase{u"今日 ", "billdate", "1=1"},
                      PresetCase{u"今", "billdate", "1=1"}, PresetCase{u"待发货", "billdate", "1=1"},
                      PresetCase{u"", "billdate", "1=1"}));

TEST(FilterPresetTrees, HoldTheQueriesPresetsInOrder)
{
    const FilterPresetTree sale = SaleQueryPresetTree();
    EXPECT_EQ(sale.root, QStringLiteral("全部"));
    EXPECT_EQ(sale.presets, (QStringList{"今日", "昨日", "本周", "上周", "本月", "上月", "今年", "去年",
                                         "待审核", "已审核", "已作废"}));
    // Same list without 已作废, so the loop over the sale presets below covers these ten as well.
    const FilterPresetTree charge = ChargeQueryPresetTree();
    EXPECT_EQ(charge.root, QStringLiteral("全部"));
    EXPECT_EQ(charge.presets, (QStringList{"今日", "昨日", "本周", "上周", "本月", "上月", "今年", "去年",
                                           "待审核", "已审核"}));
    // Every preset of both trees has a fragment of its own.
    for (const QString &p : sale.presets)
        EXPECT_NE(FilterPresetCondition(p, QStringLiteral("billdate")), QStringLiteral("1=1"))
            << p.toStdString();
}

TEST(FilterPresetTrees, TheRootAddsNothingAndAnUnknownNodeKeepsEveryRow)
{
    // An index of 0 or -1 returns the base untouched. Above 0 the fragment follows after " and ",
    // and the caption alone picks it: index 3 with 自定义 gives 1=1, not the third preset. A leading
    // space in the base is kept.
    struct Case
    {
        const char *base;
        int index;
        const char16_t *caption;
        const char *condition;
    } cases[] = {
        {"1=1", 0, u"全部", "1=1"},
        {"1=1", -1, u"", "1=1"},
        {"1=1", 5, u"本月", "1=1 and datediff(month,billdate,getdate())=0"},
        {" 1=1", 9, u"待审核", " 1=1 and billstate=0"},
        {" a.billcode like '%12%'", 2, u"昨日",
         " a.billcode like '%12%' and datediff(day,billdate,getdate())=1"},
        {"1=1", 3, u"自定义", "1=1 and 1=1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ApplyFilterPreset(QString::fromLatin1(c.base), c.index, QString::fromUtf16(c.caption)),
                  QString::fromLatin1(c.condition))
            << c.index;
}

} // namespace
