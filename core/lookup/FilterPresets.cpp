/*
 * Supplies the captions of the preset trees and translates a chosen caption into an SQL condition.
 * The link between the two is the caption text itself, so a caption changed in a tree must be
 * changed in FilterPresetCondition as well, or it falls through to the condition that filters
 * nothing.
 */
#include "core/lookup/FilterPresets.h"

namespace {

const QStringList &datePresets()
{
    static const QStringList p{QStringLiteral("今日"), QStringLiteral("昨日"), QStringLiteral("本周"),
                               QStringLiteral("上周"), QStringLiteral("本月"), QStringLiteral("上月"),
                               QStringLiteral("今年"), QStringLiteral("去年")};
    return p;
}

} // namespace

FilterPresetTree SaleQueryPresetTree()
{
    FilterPresetTree t{QStringLiteral("全部"), datePresets()};
    t.presets << QStringLiteral("待审核") << QStringLiteral("已审核") << QStringLiteral("已作废");
    return t;
}

FilterPresetTree ChargeQueryPresetTree()
{
    FilterPresetTree t{QStringLiteral("全部"), datePresets()};
    t.presets << QStringLiteral("待审核") << QStringLiteral("已审核");
    return t;
}

QString FilterPresetCondition(const QString &caption, const QString &dateField)
{
    struct DatePreset
    {
        const char16_t *caption;
        const char *unit;
        int distance;
    };
    // The distance counts unit boundaries crossed up to today: 昨日 on billdate gives
    // datediff(day,billdate,getdate())=1, and 本月 gives datediff(month,billdate,getdate())=0.
    static constexpr DatePreset dates[] = {
        {u"今日", "day", 0},   {u"昨日", "day", 1},   {u"本周", "week", 0}, {u"上周", "week", 1},
        {u"本月", "month", 0}, {u"上月", "month", 1}, {u"今年", "year", 0}, {u"去年", "year", 1},
    };
    for (const DatePreset &d : dates)
        if (caption == QStringView(d.caption))
            return QStringLiteral("datediff(") + QLatin1String(d.unit) + QLatin1Char(',') + dateField +
                   QStringLiteral(",getdate())=") + QString::number(d.distance);
    if (caption == u"待审核")
        return QStringLiteral("billstate=0");
    if (caption == u"已审核")
        return QStringLiteral("billstate=1");
    if (caption == u"已作废")
        return QStringLiteral("billstate=2");
    return QStringLiteral("1=1");
}

QString ApplyFilterPreset(const QString &baseCondition, int absoluteIndex, const QString &caption)
{
    if (absoluteIndex <= 0)
        return baseCondition;
    // The base condition must not be empty, since " and " is put straight after it.
    return baseCondition + QStringLiteral(" and ") +
           FilterPresetCondition(caption, QStringLiteral("billdate"));
}
