#pragma once

#include <QString>

// What a summary item computes over the rows of the grid or of one group.
enum class SummaryKind
{
    None,
    Sum,
    Min,
    Max,
    Count,
    Average
};

// Where a summary item is shown: in the footer (of the grid or of each group) or in the
// group row itself.
enum class SummaryPosition
{
    Footer,
    GroupRow
};

// A summary on one column. The format is a number format ("#,##0.00") or, when it holds no
// digit placeholder, a fixed text shown instead of the value ("合计").
struct GridSummaryItem
{
    QString fieldName;
    SummaryKind kind = SummaryKind::Sum;
    SummaryPosition position = SummaryPosition::Footer;
    QString format;
    // When set, a sum or average takes each value of this key field once: for a column that
    // repeats its parent's value (a note's amount) on every line of a detail list.
    QString oncePerField;
};
