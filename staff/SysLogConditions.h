#pragma once

#include <QString>
#include <QStringList>

// The conditions of the system log's reads: a date preset by the caption of its tree node
// (全部, 今日, 昨日, 本周, 上周, 本月, 上月, 今年, 去年; any other caption reads every row), and
// the keyword search over the number, time, event and operator of the rows. The keyword's
// quotes are doubled; its own % and _ stay wildcards.
namespace SysLogConditions {
// The node captions under the root "全部", in the tree's order.
const QStringList &PresetCaptions();
QString Preset(const QString &caption);
QString Keyword(const QString &typed);
} // namespace SysLogConditions
