#pragma once

#include <QIcon>
#include <QString>
#include <QVariant>
#include <QVector>

// Editor kinds of grid columns, numbered as the column settings store them.
enum class GridEditorKind : int
{
    Text = 0,
    Image = 1,
    CheckBox = 2,
    ImageCombo = 3,
    Currency = 4,
    Popup = 5,
    Date = 6,
    Calculator = 7,
    ComboBox = 8,
    ProgressBar = 9,
};

// One item of an image combo column: the stored value, its description and picture.
struct GridComboItem
{
    QVariant value;
    QString description;
    QIcon image;
};

// One column of a grid, bound to a field of the grid's table by name.
struct GridColumn
{
    QString fieldName;
    QString caption;
    int width = 100;
    GridEditorKind editorKind = GridEditorKind::Text;
    bool readOnly = false;
    int decimalPlaces = -1; // currency columns; -1: as the value comes
    QString displayFormat;  // "#,##0.00"-style number format; empty: plain value
    bool visible = true;
    Qt::Alignment headerAlignment = Qt::AlignCenter;
    QVector<GridComboItem> imageItems; // image combo columns
    QStringList comboItems;            // combo box columns
    int popupPicker = 0;               // popup columns: which picker panel the window opens
    // The width is a first guess: the grid widens the column, never narrows it, to what its
    // widest text needs once its first rows are shown (DataGrid::widenColumnsToText).
    bool widenToText = false;

    static GridColumn make(const QString &fieldName, const QString &caption, int width = 100,
                           GridEditorKind kind = GridEditorKind::Text)
    {
        GridColumn c;
        c.fieldName = fieldName;
        c.caption = caption;
        c.width = width;
        c.editorKind = kind;
        return c;
    }
};
