#pragma once

#include "platform/grid/GridColumn.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// What differs between the grids built from column settings: the key fields the field list
// starts with, which editor kinds get their settings, the fixed value lists of image-combo
// columns, and the summaries. One value per grid; WindowGridOptions holds those of the
// client's windows.
struct GridBuildOptions
{
    QString gridName;  // the column-settings name the grid loads
    QString keyFields; // the field list's start ("saleid,billtype"); may be empty

    bool comboAsText = false;      // a combo-box column (kind 8) shows as plain text
    bool currency = true;          // currency columns (kind 4) take decimals and display format
    bool calculatorFormat = false; // calculator columns (kind 7) take the display format
    bool popupPanels = false;      // popup columns (kind 5) open the lookup panel of the row
    bool remarkCombos = false;     // combo-box columns get items; d_remark the line remarks

    // Image-combo columns (kind 3): the items of a field; a field without an entry gets none.
    QHash<QString, QVector<GridComboItem>> valueLists;
    // The items every image-combo column gets, whatever its field (the customer list).
    QVector<GridComboItem> everyImageCombo;

    bool footerTotals = false; // d_footer rows get footer summaries, and the label below
    int labelRow = 1;          // the settings row (from 1) that shows "合计" when it has no total

    // Grouped report grids: the column of this field becomes the group column, d_groupfooter
    // rows get group summaries, and the label row shows "小计" in the group footers too.
    bool grouping = false;
    QString groupField;
    QStringList hiddenFields; // made, but not shown
};
