#pragma once

#include "platform/grid/GridCell.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridSummary.h"

#include <QColor>
#include <QString>

class ActivityIndicator;
class DataGrid;
class QPainter;

// Small routines every grid window shares. UI thread; no state of their own.

// Every column of the view unsorted; the rows return to the table's order.
void ClearGridSort(DataGrid *view);

// What an indicator cell of the row-number indicator shows: the header "序号", a row its
// number in the view from 1, the footer nothing. Header and rows are regular in the
// window-text colour, a selected row of a view with records maroon and bold; the footer
// keeps the canvas font (fontSet false).
struct IndicatorLook
{
    QString text;
    bool fontSet = false;
    QColor color;
    bool bold = false;
};
IndicatorLook RowNumberIndicatorLook(const DataGrid *view, const GridIndicatorCell &cell);

// Draws an indicator cell with RowNumberIndicatorLook: fills the bounds with the canvas's
// brush, writes the text at the top left of the bounds less one pixel, and sets done.
void DrawRowNumberIndicator(DataGrid *view, QPainter *canvas, const GridIndicatorCell &cell, bool &done);

// Focuses the grid, scrolls to the top and selects row 0; nothing when the view is empty.
void FocusFirstRow(DataGrid *grid, DataGrid *view = nullptr);

// The editor class name of a column-settings editor code (0 to 9); "" for any other.
QString EditorPropertiesClassName(int code);

// The editor kind of a column-settings editor code; codes outside 0 to 9 edit as text.
GridEditorKind GridEditorKindFromCode(int code);

// Summary kinds: 0 average, 1 count, 2 maximum, 3 minimum, 4 none, 5 sum; other codes none.
SummaryKind SummaryKindFromCode(int code);
// Summary positions: 0 footer, 1 group row; other codes the footer.
SummaryPosition SummaryPositionFromCode(int code);

// Shows and animates, or hides and stops, an activity indicator.
void ShowActivity(ActivityIndicator *indicator, bool on);

// The busy state of a grid that reads its rows behind its own indicator: on freezes the grid
// and shows the indicator centred on it; off lets the grid show its rows again and hides the
// indicator.
void ShowGridActivity(DataGrid *grid, ActivityIndicator *indicator, bool on);
