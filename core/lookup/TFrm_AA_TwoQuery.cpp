/*
 * Lists goods, customers, staff or a plain name table in a host's drop-down and carries the picked
 * row into the host. SetupTwoQuery stores the targets, rebuilds the columns and starts the search;
 * searchCondition and fetchCondition build the query, and PickTwoQueryRow delivers the row to the
 * host table in grid mode or to the host's boxes in popup mode. The kind of the table selects the
 * columns, the searched fields and the way a pick is stored. Customer picks and goods lines are
 * linked through the host's BillPricing: a customer pick writes the discount and price level
 * there, and fillGoodsLine reads them.
 */
#include "core/lookup/TFrm_AA_TwoQuery.h"

#include "core/session/AccountSettings.h"
#include "core/sales/BillPricing.h"
#include "core/sales/FillGoodsLine.h"
#include "core/grid/GridNumericCell.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberKind.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/session/SharedUtils.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/PopupEdit.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kGoods = QStringLiteral("aa_goods");
const QString kCustomers = QStringLiteral("aa_company");
const QString kStaff = QStringLiteral("aa_staff");
const QString kStaffList = QStringLiteral("v_aa_stafflist");
const QString kSalesmen = QStringLiteral("ywy_flag=1");

} // namespace

TFrm_AA_TwoQuery::TFrm_AA_TwoQuery(QWidget *parent) : LookupPanelBase(parent)
{
    setObjectName(QStringLiteral("Frm_AA_TwoQuery"));
    // These two columns stand until the first SetupTwoQuery, which clears the grid and adds those
    // of its table.
    AddQueryColumn(QStringLiteral("tablecode"), QString(), 90);
    AddQueryColumn(QStringLiteral("name"), QString(), 165);
    cxGrid1->horizontalHeader()->setVisible(false);
    // A non-zero price in bold in the price colour, a zero price grey.
    cxGrid1->setCellDrawHandler(&DrawNumericCell);
}

TFrm_AA_TwoQuery::Kind TFrm_AA_TwoQuery::KindOf(const QString &table)
{
    if (table == kGoods)
        return Kind::Goods;
    if (table == kCustomers)
        return Kind::Customers;
    // The staff table and its list view count as one kind, so both get the same columns, search
    // and pick.
    if (table == kStaff || table == kStaffList)
        return Kind::Staff;
    return Kind::Other;
}

QString TFrm_AA_TwoQuery::EditorClassFor(const QString &editorTable)
{
    // Knows aa_staff but not v_aa_stafflist, so the caller has to map the view to its table first,
    // as SetupTwoQuery does. An empty result means that the table has no editor here.
    if (editorTable == kStaff)
        return QStringLiteral("TFrm_AA_StaffEdit1");
    if (editorTable == kCustomers)
        return QStringLiteral("TFrm_AA_CompanyEdit1");
    if (editorTable == kGoods)
        return QStringLiteral("TFrm_AA_GoodsEdit1");
    return QString();
}

void TFrm_AA_TwoQuery::AddQueryColumn(const QString &field, const QString &caption, int width)
{
    GridColumn column = GridColumn::make(field, caption, width);
    column.readOnly = true;
    column.headerAlignment = Qt::AlignCenter;
    // Reads QueryTable, so the table must be stored before columns are added. A "price" column of
    // another table stays a plain text column.
    if (QueryTable == kGoods && field == u"price") {
        column.editorKind = GridEditorKind::Currency;
        column.displayFormat = NumberDisplayFormat(NumberPrice);
        column.decimalPlaces = NumberDecimalPlaces(NumberPrice);
    }
    cxGrid1->addColumn(column);
}

// The unnamed parameters are accepted to fit the hosts' calls and are ignored. The order inside
// matters: the targets, table and conditions are stored first, because AddQueryColumn and the
// fetch read them, and the search starts after the columns are in place.
void SetupTwoQuery(TFrm_AA_TwoQuery *frame, int gridMode, MemTable *hostDataSet, DataGrid *hostGrid,
                   DataGrid *hostView, const QString &hostField, QWidget *popupPanel, PopupEdit *targetEdit,
                   QLineEdit *linkmanEdit, QLineEdit *phoneEdit, QLineEdit *addressEdit, QWidget *, QWidget *,
                   QWidget *, QWidget *, PopupEdit *deptBox, const QString &table, const QString &keyField,
                   const QString &fields, const QString &, const QString &extraCondition)
{
    if (!frame)
        return;
    frame->beginSetup(gridMode, hostDataSet, hostGrid, hostView, hostField, popupPanel, targetEdit);
    // In grid mode with goods the box is the bill's customer box, whose tag is the customer.
    frame->TargetEdit = targetEdit;
    frame->LinkmanEdit = linkmanEdit;
    frame->PhoneEdit = phoneEdit;
    frame->AddressEdit = addressEdit;
    frame->DeptBox = deptBox;
    frame->QueryTable = table;
    frame->KeyField = keyField;
    frame->QueryFields = fields;
    frame->ExtraCondition = extraCondition;
    // One frame serves several openings, so both buttons get their visibility anew; otherwise a
    // button hidden for one host would stay hidden for the next.
    frame->SpBtClear->setVisible(true);
    frame->SpBtAdd->setVisible(extraCondition != u"loginflag=1");
    if (gridMode == 1 && table == kCustomers)
        frame->SpBtClear->setVisible(false); // a customer column cannot be cleared here
    // Matches every row and gives fetchCondition something to append " and " to, so the list opens
    // unfiltered by text.
    frame->QueryCondition = QStringLiteral(" 1=1");

    DataGrid *view = frame->cxGrid1;
    view->clearColumns();
    // The width for the Other kind, whose branch below does not set one.
    int width = 300;
    switch (TFrm_AA_TwoQuery::KindOf(table)) {
    case TFrm_AA_TwoQuery::Kind::Goods:
        width = 600;
        frame->AddQueryColumn(QStringLiteral("tablecode"), QStringLiteral("产品编号"), 100);
        frame->AddQueryColumn(QStringLiteral("name"), QStringLiteral("产品名称"), 100);
        frame->AddQueryColumn(QStringLiteral("goodsmodal"), QStringLiteral("规格型号"), 100);
        frame->AddQueryColumn(QStringLiteral("unit_name"), QStringLiteral("单位"), 100);
        frame->AddQueryColumn(QStringLiteral("price"), QStringLiteral("单价"), 100);
        break;
    case TFrm_AA_TwoQuery::Kind::Customers:
        width = 600;
        frame->AddQueryColumn(QStringLiteral("tablecode"), QStringLiteral("客户编号"), 100);
        frame->AddQueryColumn(QStringLiteral("name"), QStringLiteral("客户名称"), 100);
        frame->AddQueryColumn(QStringLiteral("linkman"), QStringLiteral("联系人"), 100);
        frame->AddQueryColumn(QStringLiteral("phone"), QStringLiteral("联系电话"), 100);
        frame->AddQueryColumn(QStringLiteral("adr"), QStringLiteral("地址"), 100);
        break;
    case TFrm_AA_TwoQuery::Kind::Staff:
        width = 400;
        frame->AddQueryColumn(QStringLiteral("tablecode"), QStringLiteral("员工编号"), 100);
        frame->AddQueryColumn(QStringLiteral("name"), QStringLiteral("员工姓名"), 100);
        frame->AddQueryColumn(QStringLiteral("namecode"), QStringLiteral("助记码"), 100);
        frame->AddQueryColumn(QStringLiteral("by_department"), QStringLiteral("业务部门"), 100);
        break;
    case TFrm_AA_TwoQuery::Kind::Other:
        frame->AddQueryColumn(QStringLiteral("name"), QStringLiteral("名称"), 100);
        frame->AddQueryColumn(QStringLiteral("namecode"), QStringLiteral("助记码"), 100);
        break;
    }
    // Goods and customers list five columns of like-looking texts: their captions say which
    // is which. The short staff and other lists keep the headerless look.
    const TFrm_AA_TwoQuery::Kind kind = TFrm_AA_TwoQuery::KindOf(table);
    view->horizontalHeader()->setVisible(kind == TFrm_AA_TwoQuery::Kind::Goods ||
                                         kind == TFrm_AA_TwoQuery::Kind::Customers);
    // Only the width follows the kind; the host's height is kept.
    if (popupPanel)
        popupPanel->resize(width, popupPanel->height());

    frame->startSearch();
    frame->SettingUp = false;
    // QueryTable stays the view that is read, while the editor and the right check work on
    // aa_staff. A set-up with v_aa_stafflist therefore still finds an editor for "新增".
    frame->EditorTable = table == kStaffList ? kStaff : table;
    frame->EditorKeyField = keyField;
    frame->setAddAvailable(TFrm_AA_TwoQuery::EditorClassFor(frame->EditorTable));
}

// Each kind yields one parenthesised group, so that the " and" parts of fetchCondition apply to
// all its alternatives. Without the outer parentheses "x or y and a.useflag=0" would let entries
// out of use through whenever x matches.
QString TFrm_AA_TwoQuery::searchCondition(const QString &t) const
{
    auto like = [&t](const char *field) { return escapedLike(QLatin1String(field), t); };
    switch (kind()) {
    // Goods are also matched by namecode, providerno, barcode and remark, which have no column. A
    // scanned barcode thus finds its goods, and a hit may show the typed text nowhere in the grid.
    case Kind::Goods:
        return QStringLiteral(" (") + like("tablecode") + QStringLiteral(" or ") + QStringLiteral(" (") +
               like("name") + QStringLiteral(" or ") + like("namecode") + QStringLiteral(") or") +
               QStringLiteral(" ") + like("goodsmodal") + QStringLiteral("  or") + QStringLiteral(" ") +
               like("providerno") + QStringLiteral(" or") + QStringLiteral(" ") + like("barcode") +
               QStringLiteral(" or") + QStringLiteral(" ") + like("remark") + QStringLiteral(")");
    case Kind::Customers:
        return QStringLiteral(" ((") + like("name") + QStringLiteral(" or ") + like("namecode") +
               QStringLiteral(") or") + QStringLiteral(" ") + like("tablecode") + QStringLiteral(" or") +
               QStringLiteral(" ") + like("linkman") + QStringLiteral(" or") + QStringLiteral(" ") +
               like("phone") + QStringLiteral(" or") + QStringLiteral(" ") + like("adr") +
               QStringLiteral(")");
    // Here phone, adr and remark are searched without being shown, while the displayed
    // by_department is not searched.
    case Kind::Staff:
        return QStringLiteral(" ((") + like("name") + QStringLiteral(" or ") + like("namecode") +
               QStringLiteral(") or") + QStringLiteral(" ") + like("tablecode") + QStringLiteral(" or") +
               QStringLiteral(" ") + like("phone") + QStringLiteral(" or") + QStringLiteral(" ") +
               like("adr") + QStringLiteral(" or") + QStringLiteral(" ") + like("remark") +
               QStringLiteral(")");
    case Kind::Other:
        break;
    }
    return QStringLiteral(" (") + like("name") + QStringLiteral(" or") + QStringLiteral(" ") +
           like("namecode") + QStringLiteral(")");
}

QString TFrm_AA_TwoQuery::fetchCondition() const
{
    QString c = QueryCondition + QStringLiteral(" and a.useflag=0");
    if (!ExtraCondition.isEmpty())
        c += QStringLiteral(" and ") + ExtraCondition;
    // Once a department is chosen the salesman box offers its salesmen and those without one.
    if (kind() == Kind::Staff && DeptBox && !DeptBox->text().isEmpty() && ExtraCondition == kSalesmen)
        c += QStringLiteral(" and (a.by_department='") + EscapeQuotes(DeptBox->text()) +
             QStringLiteral("' or a.departmentid is null)");
    return c;
}

// Copies the current result row into the host line, priced for the bill's customer. The host table
// must already be in edit mode, and posting or cancelling is left to PickTwoQueryRow. On false the
// line may not be posted.
bool TFrm_AA_TwoQuery::fillGoodsLine()
{
    // The customer box leads to the bill's pricing when the host gave one, else the grid does. A
    // host without pricing gets level 0 and discount 1.0.
    const BillPricing *pricing = BillPricing::of(TargetEdit ? static_cast<QWidget *>(TargetEdit.data())
                                                            : static_cast<QWidget *>(HostGrid.data()));
    const int level = pricing ? pricing->CurUsePrice : 0;
    const double disc = pricing ? pricing->CurDisc : 1.0;
    if (!FillGoodsLine(*HostDataSet, FDM_Pop, FDM_Pop.currentRow(), level, disc, TargetEdit ? TargetEdit->tag() : 0,
                       Prices))
        return false;
    // Set after the fill has succeeded, so a picked line starts with a quantity of 1, also when it
    // replaces the goods of an existing line.
    HostDataSet->setFieldValue(QStringLiteral("qty"), 1);
    return true;
}

// Grid mode writes the host table's row and returns early; popup mode fills the boxes. In both, an
// empty result can still deliver the typed text if autosave_billboxdata is on.
void TFrm_AA_TwoQuery::PickTwoQueryRow()
{
    const bool empty = !FDM_Pop.isActive() || FDM_Pop.isEmpty();
    const bool keepTyped = accountSettings().autosave_billboxdata;
    if (GridMode == 1) {
        if (empty) {
            // Goods typed by hand are kept as a line with goodsid 0 and the text as tablecode.
            // editHostRow stands last in the test because it changes the table's state: it must
            // not open or insert a row that nothing will be written to.
            if (keepTyped && kind() == Kind::Goods && editHostRow()) {
                HostDataSet->setFieldValue(QStringLiteral("goodsid"), 0);
                HostDataSet->setFieldValue(QStringLiteral("tablecode"), Edit1->text());
                HostDataSet->post();
                hostRowChanged();
            }
        } else if (editHostRow()) {
            if (kind() == Kind::Customers) {
                HostDataSet->setFieldValue(QStringLiteral("companyid"),
                                           FDM_Pop.fieldValue(QStringLiteral("companyid")).toLongLong());
                HostDataSet->setFieldValue(HostField, FDM_Pop.fieldValue(QStringLiteral("name")).toString());
            } else if (kind() == Kind::Goods && !fillGoodsLine()) {
                // Without its price the line is not stored: it stays as it was.
                HostDataSet->cancel();
                hostRowChanged();
                // The drop-down is hidden before the message appears, but only when it is a window
                // of its own. If the panel sits in the host grid's window, hiding that window
                // would take the host away.
                if (PopupPanel && (!HostGrid || PopupPanel->window() != HostGrid->window()))
                    PopupPanel->window()->hide();
                ShowInfo(QStringLiteral("操作失败：") + GoodsPriceReadFailedText() + QStringLiteral("！"));
                // Leaves without moveHostEditorOn, so the user stays on the line and can pick
                // again.
                return;
            }
            HostDataSet->post();
            hostRowChanged();
        }
        // Also reached when nothing was stored, so Enter on an empty result still moves the host's
        // editor on.
        moveHostEditorOn();
        return;
    }

    // Null unless a customer is picked into a box, so picks of other kinds leave the bill's
    // discount and price level alone.
    BillPricing *pricing = kind() == Kind::Customers && TargetEdit ? BillPricing::of(TargetEdit) : nullptr;
    if (empty) {
        PickedName.clear();
        PickedID = 0;
        // A staff box never keeps typed text: without a matching row its name becomes empty and
        // its id 0. The other kinds keep the text under autosave_billboxdata, still with id 0.
        if (kind() != Kind::Staff && keepTyped) {
            PickedName = Edit1->text();
            if (pricing)
                pricing->reset(); // a customer typed by hand has no price level
        }
    } else {
        PickedName = FDM_Pop.fieldValue(QStringLiteral("name")).toString();
        if (kind() == Kind::Customers) {
            PickedID = FDM_Pop.fieldValue(QStringLiteral("companyid")).toLongLong();
            // The contact boxes are optional. Those given are overwritten even when the customer's
            // field is empty, so no details of the previous customer remain.
            if (LinkmanEdit)
                LinkmanEdit->setText(FDM_Pop.fieldValue(QStringLiteral("linkman")).toString());
            if (PhoneEdit)
                PhoneEdit->setText(FDM_Pop.fieldValue(QStringLiteral("phone")).toString());
            if (AddressEdit)
                AddressEdit->setText(FDM_Pop.fieldValue(QStringLiteral("adr")).toString());
            // Goods lines picked after this are priced with these values, which fillGoodsLine
            // looks up again at each pick.
            if (pricing) {
                pricing->CurDisc = FDM_Pop.fieldValue(QStringLiteral("disc")).toDouble();
                pricing->CurUsePrice = FDM_Pop.fieldValue(QStringLiteral("useprice")).toInt();
            }
        } else if (kind() == Kind::Staff) {
            PickedID = FDM_Pop.fieldValue(QStringLiteral("staffid")).toLongLong();
            const QString department = FDM_Pop.fieldValue(QStringLiteral("by_department")).toString();
            // Choosing a salesman also sets the department box, which narrows the next salesman
            // search in fetchCondition. A salesman without a department leaves the box as it was.
            if (DeptBox && !department.isEmpty() && ExtraCondition == kSalesmen)
                DeptBox->setText(department);
        }
    }
    if (TargetEdit) {
        TargetEdit->setText(PickedName);
        // The tag carries the id beside the visible name; for a customer box, fillGoodsLine later
        // passes it on as the customer of the goods line.
        TargetEdit->setTag(PickedID);
        closeTargetPopup(false);
    }
}

// Finds the editor's entry by EditorTable and checks its right before opening it. A table without
// an entry falls through the loop and nothing happens.
void TFrm_AA_TwoQuery::SpBtAddClick()
{
    struct Editor
    {
        const char *table;
        const char *right;
        // The directory's name, put into the refusal message to show where the right is granted.
        const char16_t *module;
    };
    static const Editor editors[] = {
        {"aa_staff", "0100303", u"员工目录"},
        {"aa_company", "0100603", u"客户目录"},
        {"aa_goods", "0100903", u"产品目录"},
    };
    for (const Editor &e : editors) {
        // After a set-up with v_aa_stafflist EditorTable is "aa_staff", so the first entry applies
        // and right 0100303 is asked for.
        if (EditorTable != QLatin1String(e.table))
            continue;
        if (!HasRight(QLatin1String(e.right))) {
            ShowInfo(
                QStringLiteral(
                    "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->") +
                QString::fromUtf16(e.module) + QStringLiteral("中添加【新增】权限！"));
            return;
        }
        openEditor(EditorClassFor(EditorTable),
                   {{QStringLiteral("DefaultGroupID"), 0}, {QStringLiteral("DefaultGroupName"), QString()}});
        return;
    }
}
