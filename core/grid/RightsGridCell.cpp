/*
 * Chooses the paint by the order of its tests: header cells first, so a selected one still looks
 * like a header, then the selection, then the module column.
 */
#include "core/grid/RightsGridCell.h"

RightsCellPaint DrawRightsGridCell(int column, int row, const QString &text, bool selected)
{
    RightsCellPaint p;
    p.text = text;
    if (row == 0 || column == 0) {
        p.fill = RightsCellPaint::Fill::CurrentBrush;
        return p;
    }
    if (selected) {
        // Column 0 has already returned, so this is column 1.
        if (column < 2) {
            p.fill = RightsCellPaint::Fill::GridOwn;
            return p;
        }
        p.fill = RightsCellPaint::Fill::Window;
        p.textColor = Qt::red;
        p.bold = true;
        return p;
    }
    if (column == 1) {
        p.fill = RightsCellPaint::Fill::ButtonFace;
        p.textColor = Qt::black;
        p.centred = false;
        return p;
    }
    p.fill = RightsCellPaint::Fill::CurrentBrush;
    p.textColor = Qt::red;
    p.bold = true;
    return p;
}
