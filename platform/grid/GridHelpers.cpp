/*
 * Stateless helpers between grid windows and DataGrid: they draw the row-number indicator, turn
 * stored column-settings codes into kinds and names, and switch a grid's busy state.
 * RowNumberIndicatorLook decides what an indicator cell shows and DrawRowNumberIndicator paints
 * it, with the parameters of the grid's indicator draw handler. The code conversions give a
 * default for unknown codes instead of failing. ShowGridActivity brackets a load, so a call with
 * on true is to be followed by one with false.
 */
#include "platform/grid/GridHelpers.h"

#include "platform/grid/DataGrid.h"
#include "platform/widgets/ActivityIndicator.h"

#include <QPainter>

void ClearGridSort(DataGrid *view)
{
    if (view)
        view->clearSort();
}

IndicatorLook RowNumberIndicatorLook(const DataGrid *view, const GridIndicatorCell &cell)
{
    IndicatorLook look;
    // Without a view the text colour is black and no row counts as selected.
    const QColor windowText = view ? view->palette().color(QPalette::WindowText) : QColor(Qt::black);
    switch (cell.kind) {
    case GridIndicatorCell::Kind::Header:
        look.text = QStringLiteral("序号");
        look.fontSet = true;
        look.color = windowText;
        break;
    case GridIndicatorCell::Kind::Row: {
        // Group rows and their subtotals are not numbered: the numbers count the records.
        const int number = view ? view->gridModel()->rowNumber(cell.displayRow) : cell.displayRow + 1;
        // Without a view, display row 0 shows "1"; a model number of 0 or less leaves the cell
        // blank.
        look.text = number > 0 ? QString::number(number) : QString();
    }
        look.fontSet = true;
        look.color = windowText;
        if (view && view->recordCount() > 0 && view->isDisplayRowSelected(cell.displayRow)) {
            look.color = QColor(128, 0, 0);
            look.bold = true;
        }
        break;
    case GridIndicatorCell::Kind::Footer:
        break;
    }
    return look;
}

void DrawRowNumberIndicator(DataGrid *view, QPainter *canvas, const GridIndicatorCell &cell, bool &done)
{
    // done stays untouched here, so the caller still does its own drawing.
    if (!canvas)
        return;
    const IndicatorLook look = RowNumberIndicatorLook(view, cell);
    // The brush is the caller's choice of background; GridFooter sets the header style's
    // background before it calls the handler.
    canvas->fillRect(cell.bounds, canvas->brush());
    const QRect r = cell.bounds.adjusted(1, 1, -1, -1);
    if (look.fontSet) {
        QFont f = canvas->font();
        // Bold is set both ways, so a bold canvas font turns regular for unselected rows.
        f.setBold(look.bold);
        canvas->setFont(f);
        canvas->setPen(look.color);
    }
    canvas->setBackgroundMode(Qt::TransparentMode);
    canvas->drawText(r, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, look.text);
    done = true;
}

void FocusFirstRow(DataGrid *grid, DataGrid *view)
{
    // The view wins when both are given; the grid is the fallback.
    DataGrid *v = view ? view : grid;
    if (!v)
        return;
    v->focusFirstRow();
}

QString EditorPropertiesClassName(int code)
{
    // The index is the code, so the order is fixed: code 6 gives "TcxDateEditProperties". A new
    // name also needs the upper bound of 9 raised, here and in GridEditorKindFromCode.
    static const char *const names[] = {
        "TcxTextEditProperties",      "TcxImageProperties",        "TcxCheckBoxProperties",
        "TcxImageComboBoxProperties", "TcxCurrencyEditProperties", "TcxPopupEditProperties",
        "TcxDateEditProperties",      "TcxCalcEditProperties",     "TcxComboBoxProperties",
        "TcxProgressBarProperties",
    };
    if (code < 0 || code > 9)
        return QString();
    return QString::fromLatin1(names[code]);
}

GridEditorKind GridEditorKindFromCode(int code)
{
    // The cast relies on GridEditorKind's values being numbered like the codes; reordering that
    // enum would change what stored codes mean.
    return code >= 0 && code <= 9 ? GridEditorKind(code) : GridEditorKind::Text;
}

SummaryKind SummaryKindFromCode(int code)
{
    switch (code) {
    case 0:
        return SummaryKind::Average;
    case 1:
        return SummaryKind::Count;
    case 2:
        return SummaryKind::Max;
    case 3:
        return SummaryKind::Min;
    case 5:
        return SummaryKind::Sum;
    // Code 4 lands here together with the unknown codes.
    default:
        return SummaryKind::None;
    }
}

SummaryPosition SummaryPositionFromCode(int code)
{
    return code == 1 ? SummaryPosition::GroupRow : SummaryPosition::Footer;
}

void ShowActivity(ActivityIndicator *indicator, bool on)
{
    if (!indicator)
        return;
    indicator->setVisible(on);
    indicator->setAnimate(on);
}

void ShowGridActivity(DataGrid *grid, ActivityIndicator *indicator, bool on)
{
    if (on) {
        grid->beginUpdate();
        // move takes the coordinates of the indicator's parent, so the centring holds when that
        // parent has the grid's origin. A 40-pixel indicator on a 300-pixel grid goes to x = 130.
        indicator->move((grid->width() - indicator->width()) / 2, (grid->height() - indicator->height()) / 2);
    } else if (grid->isUpdating()) {
        grid->endUpdate();
    }
    ShowActivity(indicator, on);
}
