#pragma once

#include <QColor>
#include <QFont>

#include <optional>

// One style of a grid part; an unset member leaves the grid's own value.
struct GridStyle
{
    std::optional<QColor> background;
    std::optional<QColor> text;
    std::optional<QFont> font;
};

// The styles of a grid view, part by part.
struct GridStyleSet
{
    GridStyle background;   // the area without rows
    GridStyle content;      // every data cell
    GridStyle contentEven;  // rows 1, 3, 5 … (even indexes from 0)
    GridStyle contentOdd;   // rows 2, 4, 6 …
    GridStyle header;       // column headers and the indicator
    GridStyle selection;    // selected rows
    GridStyle footer;       // the footer row
    GridStyle group;        // group rows
    GridStyle groupSummary; // group footers and group-row summaries
    GridStyle preview;
};
