#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QVariant>

class DataGrid;

// One data cell as the cell-drawing handler of a grid sees it.
struct GridDataCell
{
    const DataGrid *grid = nullptr;
    int displayRow = -1;
    int column = -1;
    int tableRow = -1;
    QString fieldName;
    QVariant value; // the table value
    bool selected = false;
};

// How a cell is drawn; the handler may change any of it before the grid draws the cell.
struct GridCellStyle
{
    QFont font;
    QColor text;
    QColor background;
};

// One cell of the indicator column.
struct GridIndicatorCell
{
    enum class Kind
    {
        Header,
        Row,
        Footer
    };
    Kind kind = Kind::Row;
    int displayRow = -1; // row cells only
    QRect bounds;
};
