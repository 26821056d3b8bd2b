#pragma once

#include <QString>
#include <QStringList>

// The preset trees beside the delivery-note and receipt queries, and the condition
// fragment of a clicked preset (SQL Server dialect, as every condition the server gets).

// A root caption and the presets under it, in tree order.
struct FilterPresetTree
{
    QString root;
    QStringList presets;
};

// Root "全部" with 今日 .. 去年, 待审核, 已审核 and 已作废.
FilterPresetTree SaleQueryPresetTree();
// The same without 已作废: receipts are not voided.
FilterPresetTree ChargeQueryPresetTree();

// The fragment of a preset caption for the date field: the date presets count calendar
// days, weeks, months or years on the server's clock (datediff), the state presets test
// billstate, and any other caption gives "1=1". Captions are compared as whole texts.
QString FilterPresetCondition(const QString &caption, const QString &dateField);

// A query's condition for the selected preset node: the base condition alone for the root
// (absolute index 0) or when no node is selected (index below 0), else base + " and " +
// the fragment of the node's caption on "billdate".
QString ApplyFilterPreset(const QString &baseCondition, int absoluteIndex, const QString &caption);
