#pragma once

#include "platform/grid/GridColumn.h"
#include "platform/grid/GridSummary.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The grid that a set of column-settings rows describes: its columns in order, its
// summaries and group columns, and the field list a window requests its rows with.
struct GridColumnsBuild
{
    QVector<GridColumn> columns;
    QVector<GridSummaryItem> footerSummaries;
    QVector<GridSummaryItem> groupSummaries;
    QStringList groupFields;
    QString fieldList;
};
