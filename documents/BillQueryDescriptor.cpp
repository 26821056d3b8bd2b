/*
 * Fills the descriptor fields that the bill queries derive by one naming pattern, and colours the
 * cells of their lists. The painter applies its rules in order, so the void-row rule at the end
 * replaces a background set before it, while a bold font remains.
 */
#include "documents/BillQueryDescriptor.h"

#include "core/grid/GridNumericCell.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridCell.h"

#include <QApplication>
#include <QPalette>

BillQueryDescriptor BillQueryDescriptor::make(const QString &windowClass, const QString &caption,
                                              const QString &lineTab, QSize designSize, const QString &bill,
                                              const QString &rightModule)
{
    // With bill "sale" and module "01015", keyField becomes "saleid" and auditRight "0101506";
    // fields not set here keep their defaults until the caller fills them.
    BillQueryDescriptor d;
    d.windowClass = windowClass;
    d.caption = caption;
    d.lineTab = lineTab;
    d.designSize = designSize;
    d.view = QStringLiteral("v_ss_") + bill + QStringLiteral(" a");
    d.keyField = bill + QStringLiteral("id");
    d.sort = d.keyField + QStringLiteral(" desc");
    d.auditRight = rightModule + QStringLiteral("06");
    d.unauditRight = rightModule + QStringLiteral("07");
    d.deleteRight = rightModule + QStringLiteral("05");
    d.printRight = rightModule + QStringLiteral("11");
    return d;
}

void DrawBillQueryListCell(GridCellStyle &canvas, const GridDataCell &cell, const QString &text)
{
    const QString &f = cell.fieldName;
    if (f == u"factamt" && text != u"0") {
        canvas.text = Qt::white;
        canvas.background = session().ColorAmt;
        canvas.font.setBold(true);
    }
    if (f == u"billstate" && text == u"0") {
        canvas.text = QColor(0xFF, 0x35, 0x9A); // TColor 0x9A35FF
        canvas.font.setBold(true);
    }
    // The state is read from the table and not from the cell, because every column of a void row
    // needs it. A missing grid, table or billstate column gives -1 and skips the row rule.
    const MemTable *table = cell.grid ? cell.grid->table() : nullptr;
    const int state = table ? table->fieldIndex(QStringLiteral("billstate")) : -1;
    if (state >= 0 && cell.tableRow >= 0 && cell.tableRow < table->rowCount() &&
        NumericCellText(table->value(cell.tableRow, state)) == u"2") {
        // A void row is grey throughout; its amount keeps the text colour it can be read in.
        canvas.background = QApplication::palette().color(QPalette::Button);
        if (canvas.text == Qt::white)
            canvas.text = QApplication::palette().color(QPalette::ButtonText);
    }
}
