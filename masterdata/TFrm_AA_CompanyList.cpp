/*
 * Sets up the customer list on top of the general list window: which searches it offers, how two
 * amount columns are painted, which batch updates its menu has, and how the customer form is
 * opened. Adding and editing share openForm and differ only in the flag, 0 or 1. After the form
 * closes, the list reads its page again only if the form reports a failed read-back.
 */
#include "masterdata/TFrm_AA_CompanyList.h"

#include "core/grid/GridNumericCell.h"
#include "core/frames/ListPager.h"
#include "core/session/Session.h"
#include "masterdata/RecordListSetup.h"
#include "masterdata/TFrm_AA_CompanyEdit1.h"
#include "platform/grid/DataGrid.h"

// Static because the constructor passes the result to its base class, before any member of this
// window exists.
MasterListWindow::Setup TFrm_AA_CompanyList::CompanySetup()
{
    using L = RecordListSetup;
    Setup s = L::Make(QStringLiteral("TFrm_AA_CompanyList"), QStringLiteral("客户目录"),
                      QStringLiteral("company"), QStringLiteral("01006"), false);
    s.enforceMinSize = false;
    // Each mode turns the typed text into a piece of the SQL condition. The fuzzy one joins six
    // columns with "or" inside one outer pair of brackets, so it stays a single term when other
    // conditions are added. Where mid(1) is used, the first character of the fragment is dropped
    // before the bracket is set.
    s.searchModes = {
        L::Mode(u"模糊查询",
                [](const QString &t) {
                    return QStringLiteral(" ((a.name like '%") + t +
                           QStringLiteral("%' or a.namecode like '%") + t + QStringLiteral("%') or") +
                           L::Like("tablecode", t) + QStringLiteral(" or") + L::Like("linkman", t) +
                           QStringLiteral(" or") + L::Like("phone", t) + QStringLiteral(" or") +
                           L::Like("adr", t) + u')';
                }),
        L::Mode(u"按客户编号查询", [](const QString &t) { return L::Like("tablecode", t); }),
        L::Mode(u"按客户名称查询", L::NameLike),
        L::Mode(u"按客户联系人查询",
                [](const QString &t) { return QStringLiteral(" (") + L::Like("linkman", t).mid(1) + u')'; }),
        L::Mode(u"按联系电话查询",
                [](const QString &t) { return QStringLiteral(" (") + L::Like("phone", t).mid(1) + u')'; }),
        L::Mode(u"按地址查询", [](const QString &t) { return L::Like("adr", t); }),
        L::Mode(u"按备注查询", [](const QString &t) { return L::Like("remark", t); }),
        L::Mode(u"显示全部"),
    };
    return s;
}

TFrm_AA_CompanyList::TFrm_AA_CompanyList(QWidget *owner) : MasterListWindow(CompanySetup(), owner)
{
    cxGDBTV_M->setCellDrawHandler(&TFrm_AA_CompanyList::PaintCompanyCell);
    using L = RecordListSetup;
    N5 = L::AddBatchMenu(this, "N5");
    N20 = L::AddBatchItem(N5, "N20", QStringLiteral("更新客户类别"));
    N3 = L::AddBatchItem(N5, "N3", QStringLiteral("更新客户区域"));
    N4 = L::AddBatchItem(N5, "N4", QStringLiteral("更新使用价格"));
    N2 = L::AddBatchItem(N5, "N2", QStringLiteral("更新客户标志"));
    L::ConnectCategoryBatch(this, N20, QStringLiteral("company"), QStringLiteral("客户分类"));
    L::ConnectValueBatch(this, N3, 100, QStringLiteral("careaid"));
    L::ConnectValueBatch(this, N4, -12, QStringLiteral("useprice"));
    L::ConnectValueBatch(this, N2, -11, QStringLiteral("useflag"));
}

void TFrm_AA_CompanyList::PaintCompanyCell(GridCellStyle &canvas, const GridDataCell &cell)
{
    const bool received = cell.fieldName == QLatin1String("t_rvdamt");
    if (!received && cell.fieldName != QLatin1String("t_rveamt"))
        return;
    // The displayed text decides, not the number, so whatever is shown as "0" turns grey.
    if (NumericCellText(cell.value) == QLatin1String("0")) {
        canvas.text = Qt::gray;
        return;
    }
    canvas.font.setBold(true);
    if (received) {
        canvas.text = session().ColorAmt;
    } else {
        canvas.text = Qt::white;
        canvas.background = session().ColorAmt;
    }
}

void TFrm_AA_CompanyList::openForm(int editFlag)
{
    // The form has to outlive exec(), because ReadBackFailed is read from it afterwards.
    const auto form = RecordListSetup::MakeForm<TFrm_AA_CompanyEdit1>(this, editFlag);
    form->exec();
    // A saved customer the form could not read back is not in the grid: read the page again.
    if (form->ReadBackFailed != 0)
        Pager->Refresh();
}

void TFrm_AA_CompanyList::SpBtAddClick()
{
    // The permission is asked with the same flag that openForm gets; a refusal opens nothing.
    if (RecordListSetup::MayOpenForm(*this, 0))
        openForm(0);
}

void TFrm_AA_CompanyList::SpBtEditClick()
{
    if (RecordListSetup::MayOpenForm(*this, 1))
        openForm(1);
}
