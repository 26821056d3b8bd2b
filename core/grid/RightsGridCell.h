#pragma once

#include <QColor>
#include <QString>

// How one cell of the rights matrix is painted. The matrix: row 0 the operation names,
// column 0 the row numbers, column 1 the module names, columns 2..11 "√" where the code is
// granted. Widget-free, so the rule can be tested and any grid can follow it.
struct RightsCellPaint
{
    enum class Fill
    {
        GridOwn,      // nothing of ours: the grid draws the cell as it would
        CurrentBrush, // the grid's own background of that cell (header colour, cell colour)
        Window,       // the system window colour (the background of text areas)
        ButtonFace,   // the button-face colour
    };
    Fill fill = Fill::GridOwn;
    QString text;     // drawn on one line
    QColor textColor; // invalid: the grid's text colour
    bool bold = false;
    bool centred = true; // else left-aligned; always centred vertically
};

// Row 0 and column 0: the header background, text centred. A selected cell: operation
// columns on the window colour, red bold centred; the module column left to the grid. A
// plain cell: the module column on button face, black, left-aligned; operation columns on
// the cell background, red bold centred.
RightsCellPaint DrawRightsGridCell(int column, int row, const QString &text, bool selected);
