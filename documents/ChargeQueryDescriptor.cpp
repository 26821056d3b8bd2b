/*
 * Sets up the general BillQueryWindow for receipts by filling a descriptor with the line view,
 * sort order, search items, flags and callbacks. The callbacks take the window as an argument and
 * keep no state of their own: they read its tables, open dialogs over it or pass a row reload back
 * to it. The cell drawing functions work from the cell's field name and its formatted text alone.
 */
#include "documents/ChargeQueryDescriptor.h"

#include "core/grid/GridNumericCell.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "documents/BillQueryWindow.h"
#include "documents/TFrm_AA_ModalEdit1.h"
#include "documents/TFrm_SS_ChargeEdit1.h"
#include "platform/data/MemTable.h"
#include "platform/grid/GridCell.h"
#include "printing/PrintCfgTable.h"

namespace {

// Each item holds SQL pieces that go around the typed text: typing 12 under 按会计查询 gives "
// a.kj_name like '%12%'". The pieces name the list's source as a, so the list must be read under
// that alias. The two delivery note items search the lines through exists, so a receipt with
// several matching lines still appears once. 显示全部 has no pieces because it takes no text.
QList<BillQuerySearchItem> chargeQueryItems()
{
    QList<BillQuerySearchItem> items = BillQuerySearchItem::common(QStringLiteral("收款"));
    items += QList<BillQuerySearchItem>{
        BillQuerySearchItem::make(u"按主管查询", {{u" a.zg_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按会计查询", {{u" a.kj_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按收款人查询", {{u" a.skr_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按业务员查询", {{u" a.ywy_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按业务部门查询", {{u" a.department_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按收款方式查询", {{u" a.skfs_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按发票类别查询", {{u" a.fplb_name like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按收款备注查询", {{u" a.m_remark like '%", u"%'"}}),
        BillQuerySearchItem::make(u"按送货日期查询", {{u" exists (select 1 from v_ss_chargedetail x where "
                                                       u"a.chargeid=x.chargeid and x.by_billdate like '%",
                                                       u"%')"}}),
        BillQuerySearchItem::make(u"按送货单号查询", {{u" exists (select 1 from v_ss_chargedetail x where "
                                                       u"a.chargeid=x.chargeid and x.by_billcode like '%",
                                                       u"%')"}}),
        BillQuerySearchItem::make(u"显示全部", {}),
    };
    return items;
}

// 查看送货单 of the current line: the note it collects for, read-only.
void chargeQueryShowNote(BillQueryWindow &window)
{
    const int row = window.CurrentLineRow();
    const MemTable &lines = window.FDM_Detail1;
    // A closed line table and a missing column both give -1, and the check below then returns
    // before a dialog is built.
    const int ref = lines.isActive() ? lines.fieldIndex(QStringLiteral("referbillid")) : -1;
    if (row < 0 || ref < 0)
        return;
    TFrm_AA_ModalEdit1 note(&window);
    // The bill and its read-only state are set before exec(), which does not return until the
    // dialog is closed.
    note.BillID = lines.value(row, ref).toInt();
    note.BillKind = 0;
    note.ReadOnlyFlag = 1;
    note.exec();
}

} // namespace

void DrawChargeQueryCell(GridCellStyle &canvas, const GridDataCell &cell)
{
    const QString text = NumericCellText(cell.value);
    const QString &f = cell.fieldName;
    // The shared drawing comes first, so the gray for a zero amount replaces whatever text colour
    // it chose.
    DrawBillQueryListCell(canvas, cell, text);
    if (text == u"0" && (f == u"totalamt" || f == u"discamt" || f == u"factamt"))
        canvas.text = Qt::gray;
}

// Colours by the formatted text, so the two branches never meet for one cell: an amt of 120 turns
// red and bold, an amt of 0 turns gray. A zero in by_factamt or by_d_rveamt also turns gray, while
// other values there keep the colour they came with.
void DrawChargeQueryLineCell(GridCellStyle &canvas, const GridDataCell &cell)
{
    const QString text = NumericCellText(cell.value);
    const QString &f = cell.fieldName;
    if (f == u"amt" && text != u"0") {
        canvas.text = Qt::red;
        canvas.font.setBold(true);
    }
    if (text == u"0" && (f == u"amt" || f == u"by_factamt" || f == u"by_d_rveamt"))
        canvas.text = Qt::gray;
}

void ReloadChargeRow(BillQueryWindow &window, qint64 chargeId, const QString &fields)
{
    window.ReloadBillRow(chargeId, fields);
}

// Starts from the values given to make() and then sets the receipt's own, so the assignments must
// follow that call.
BillQueryDescriptor ChargeQueryDescriptor()
{
    BillQueryDescriptor d = BillQueryDescriptor::make(
        QStringLiteral("TFrm_SS_ChargeQuery2"), QStringLiteral("收款查询"), QStringLiteral("收款明细"),
        QSize(920, 478), QStringLiteral("charge"), QStringLiteral("01017"));
    d.lineView = QStringLiteral("v_ss_chargedetail a");
    d.lineSort = QStringLiteral("by_billcode asc");
    d.presets = ChargeQueryPresetTree();
    d.searchItems = chargeQueryItems();
    d.billFlag = 1;
    d.voidBillFlag = 1;
    d.logFlag = 3;
    d.hasVoid = false;
    d.hasCopy = false;
    d.hasPrintImages = false;
    d.printMenuSql = PrintCfgTable::ReceiptQueryMenuSql;
    // Runs the editor modally on the chosen receipt and hands back its SavedFlag, read after
    // exec() while the dialog still exists.
    d.editBill = [](BillQueryWindow &window, int billId) {
        TFrm_SS_ChargeEdit1 edit(&window);
        edit.ChargeID = billId;
        edit.EditFlag = 1;
        // Without the change right the receipt is only shown, not offered for edits a save refuses.
        edit.ReadOnlyFlag = HasRight(QStringLiteral("0101604")) ? 0 : 1;
        edit.SaleCondition.clear();
        edit.exec();
        return edit.SavedFlag;
    };
    d.reloadRow = ReloadChargeRow;
    d.listCellDraw = DrawChargeQueryCell;
    d.lineCellDraw = DrawChargeQueryLineCell;
    // The menu command and the double click share one function, so both open the note in the same
    // way.
    d.lineCommands = {{QStringLiteral("N2"), QStringLiteral("查看送货单"), chargeQueryShowNote}};
    d.lineDoubleClick = chargeQueryShowNote;
    return d;
}
