/*
 * Builds the SQL conditions of the system log: a caption is looked up in a fixed table, a keyword
 * is searched for in five columns. Both fall back to 1=1, so the caller gets a condition it can
 * use even for an unknown caption or an empty keyword.
 */
#include "staff/SysLogConditions.h"

#include "core/session/SharedUtils.h"

namespace {
struct SysLogPreset
{
    const char16_t *caption;
    const char *condition;
};
// datediff counts the boundaries crossed, not the hours passed: at 00:01 a row of 23:59 is already
// one day old and falls under 昨日.
const SysLogPreset kSysLogPresets[] = {
    {u"今日", "datediff(day,opdate,getdate())=0"},   {u"昨日", "datediff(day,opdate,getdate())=1"},
    {u"本周", "datediff(week,opdate,getdate())=0"},  {u"上周", "datediff(week,opdate,getdate())=1"},
    {u"本月", "datediff(month,opdate,getdate())=0"}, {u"上月", "datediff(month,opdate,getdate())=1"},
    {u"今年", "datediff(year,opdate,getdate())=0"},  {u"去年", "datediff(year,opdate,getdate())=1"},
};
} // namespace

// Built once, at the first call; callers share the one list.
const QStringList &SysLogConditions::PresetCaptions()
{
    static const QStringList captions = [] {
        QStringList out;
        for (const SysLogPreset &p : kSysLogPresets)
            out.append(QString::fromUtf16(p.caption));
        return out;
    }();
    return captions;
}

QString SysLogConditions::Preset(const QString &caption)
{
    for (const SysLogPreset &p : kSysLogPresets)
        if (caption == QString::fromUtf16(p.caption))
            return QLatin1String(p.condition);
    return QStringLiteral("1=1");
}

QString SysLogConditions::Keyword(const QString &typed)
{
    const QString k = EscapeQuotes(typed);
    if (k.isEmpty())
        return QStringLiteral("1=1");
    const auto like = [&k](const char *column) {
        return QLatin1String(column) + QStringLiteral(" like '%") + k + QStringLiteral("%'");
    };
    // The brackets hold the ors together when another condition is joined with and.
    return u'(' + like("billcode") + QStringLiteral(" or ") + like("opdate") + QStringLiteral(" or ") +
           like("opcontent") + QStringLiteral(" or ") + like("by_op") + QStringLiteral(" or ") +
           like("by_opcode") + u')';
}
