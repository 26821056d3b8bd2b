/*
 * Builds the description that turns the shared bill query window into the delivery-note query:
 * views, sort, search conditions, rights and callbacks. The window gets plain values and
 * functions, so the delivery-note behaviour sits in the callbacks set here. Editing runs a modal
 * window and reports whether something was saved, while copying hands the note's id over through
 * the session. The list's painter wraps the shared one with its own colours for quantities and
 * zero sums.
 */
#include "documents/SaleQueryDescriptor.h"

#include "core/grid/GridNumericCell.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "documents/BillQueryWindow.h"
#include "documents/TFrm_AA_ModalEdit1.h"
#include "platform/data/MemTable.h"
#include "platform/grid/GridCell.h"
#include "printing/PrintCfgTable.h"
#include "shell/TFrm_Main.h"

namespace {

QList<BillQuerySearchItem> saleQueryItems()
{
    QList<BillQuerySearchItem> items = BillQuerySearchItem::common(QStringLiteral("送货"));
    // Each pair holds the SQL before and after a search text: with 张 between them the first one
    // reads a.ywy_name like '%张%'. The three product searches use exists on the lines, so a note
    // with several matching lines still gives one row.
    items += QList<BillQuerySearchItem>{
        BillQuerySearchItem::make(u"按业务员查询", {{u" a.ywy_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按业务部门查询", {{u" a.department_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按收款方式查询", {{u" a.skfs_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按送货备注查询", {{u" a.m_remark like '%", u"%'"}}),
        BillQuerySearchItem::make(
            u"按产品编号查询",
            {{u" exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.tablecode like '%",
              u"%')"}}),
        BillQuerySearchItem::make(
            u"按产品名称查询",
            {{u" exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.name like '%", u"%')"}}),
        BillQuerySearchItem::make(
            u"按产品规格查询",
            {{u" exists (select 1 from ss_saledetail x where a.saleid=x.saleid and x.goodsmodal like '%",
              u"%')"}}),
        BillQuerySearchItem::make(u"显示全部", {}),
    };
    return items;
}

} // namespace

void DrawSaleQueryCell(GridCellStyle &canvas, const GridDataCell &cell)
{
    // Both zero tests below use the text as displayed, not the raw value.
    const QString text = NumericCellText(cell.value);
    const QString &f = cell.fieldName;
    if (f == u"totalqty" && text != u"0") {
        canvas.text = session().ColorQty;
        canvas.font.setBold(true);
    }
    // The shared painter runs between the two colour steps: it may replace the quantity colour set
    // above, but the grey set below has the last word on a zero sum.
    DrawBillQueryListCell(canvas, cell, text);
    static const QStringList zeroGrey{QStringLiteral("totalqty"),      QStringLiteral("totalmarea"),
                                      QStringLiteral("totalweight"),   QStringLiteral("totaltaxamt"),
                                      QStringLiteral("totalamt"),      QStringLiteral("totalcostamt"),
                                      QStringLiteral("totalprofit"),   QStringLiteral("m_t_fuserdef1"),
                                      QStringLiteral("m_t_fuserdef2"), QStringLiteral("m_t_fuserdef3")};
    if (text == u"0" && zeroGrey.contains(f))
        canvas.text = Qt::gray;
}

void ReloadSaleRow(BillQueryWindow &window, qint64 saleId, const QString &fields)
{
    window.ReloadBillRow(saleId, fields);
}

BillQueryDescriptor SaleQueryDescriptor()
{
    BillQueryDescriptor d = BillQueryDescriptor::make(
        QStringLiteral("TFrm_SS_SaleQuery1"), QStringLiteral("送货查询"), QStringLiteral("送货明细"),
        QSize(996, 529), QStringLiteral("sale"), QStringLiteral("01015"));
    d.lineView = QStringLiteral("ss_saledetail a");
    d.lineSort = QStringLiteral("tablecode asc");
    d.presets = SaleQueryPresetTree();
    d.searchItems = saleQueryItems();
    d.billFlag = 0;
    d.voidBillFlag = -100;
    d.logFlag = 2;
    d.voidRight = QStringLiteral("0101508");
    d.unvoidRight = QStringLiteral("0101509");
    d.hasVoid = true;
    d.hasCopy = true;
    d.hasPrintImages = true;
    d.printMenuSql = PrintCfgTable::SaleQueryMenuSql;
    d.editBill = [](BillQueryWindow &window, int billId) {
        TFrm_AA_ModalEdit1 edit(&window);
        edit.BillID = billId;
        edit.BillKind = 0;
        // Without the change right the note is only shown, not offered for edits a save refuses.
        edit.ReadOnlyFlag = HasRight(QStringLiteral("0101304")) ? 0 : 1;
        edit.exec();
        // done() copies the flag out of the editor as the window closes, so it is read only after
        // exec() returns.
        return edit.SavedFlag == 1;
    };
    d.copyBill = [](BillQueryWindow &, int billId) {
        // Both ids must be in the session before the main window is asked for the new note.
        // Without a main window no note is opened, yet the ids stay set.
        session().CopyHeadSaleID = billId;
        session().CopyLineSaleID = billId;
        if (Frm_Main)
            Frm_Main->NewSaleBillFromCopy();
    };
    d.reloadRow = ReloadSaleRow;
    d.listCellDraw = DrawSaleQueryCell;
    return d;
}
