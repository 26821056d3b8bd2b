/*
 * Turns a column's editor kind into a new delegate with the grid as its owner. Each call makes a
 * fresh object, so no two columns share one. A new editor kind needs its own case here, or its
 * columns draw as plain text.
 */
#include "platform/grid/GridDelegateFactory.h"

#include "platform/grid/CalcColumnDelegate.h"
#include "platform/grid/CheckColumnDelegate.h"
#include "platform/grid/ComboColumnDelegate.h"
#include "platform/grid/CurrencyColumnDelegate.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/DateColumnDelegate.h"
#include "platform/grid/GridColumnDelegate.h"
#include "platform/grid/ImageColumnDelegate.h"
#include "platform/grid/ImageComboColumnDelegate.h"
#include "platform/grid/PopupColumnDelegate.h"
#include "platform/grid/ProgressColumnDelegate.h"

QAbstractItemDelegate *CreateColumnDelegate(const GridColumn &column, DataGrid *grid)
{
    switch (column.editorKind) {
    case GridEditorKind::Image:
        return new ImageColumnDelegate(grid);
    case GridEditorKind::CheckBox:
        return new CheckColumnDelegate(grid);
    case GridEditorKind::ImageCombo:
        return new ImageComboColumnDelegate(grid);
    case GridEditorKind::Currency:
        return new CurrencyColumnDelegate(grid);
    case GridEditorKind::Date:
        return new DateColumnDelegate(grid);
    case GridEditorKind::Calculator:
        return new CalcColumnDelegate(grid);
    case GridEditorKind::ComboBox:
        return new ComboColumnDelegate(grid);
    case GridEditorKind::ProgressBar:
        return new ProgressColumnDelegate(grid);
    case GridEditorKind::Popup:
        return new PopupColumnDelegate(grid);
    // A stored kind outside the enum, say 42, lands in the default branch and gets the text
    // delegate, so the caller does not have to handle a null result.
    case GridEditorKind::Text:
    default:
        return new GridColumnDelegate(grid);
    }
}
