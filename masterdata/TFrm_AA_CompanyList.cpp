#include "masterdata/TFrm_AA_CompanyList.h"

#include "core/grid/GridNumericCell.h"
#include "core/frames/ListPager.h"
#include "core/session/Session.h"
#include "masterdata/MasterDataWindowFactories.h"
#include "masterdata/MasterListBatch.h"
#include "masterdata/RecordListSetup.h"
#include "masterdata/TFrm_AA_CompanyEdit1.h"
#include "platform/grid/DataGrid.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace {
const QString kCompanyEditRight = QStringLiteral("0100604");

} // namespace

MasterListWindow::Setup TFrm_AA_CompanyList::CompanySetup()
{
    using L = RecordListSetup;
    Setup s = L::Make(QStringLiteral("TFrm_AA_CompanyList"), QStringLiteral("客户目录"),
                      QStringLiteral("company"), QStringLiteral("01006"), false);
    s.enforceMinSize = false;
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
    N5 = new QMenu(QStringLiteral("批量更新"), AutoResfreshPop1);
    N5->setObjectName(QStringLiteral("N5"));
    auto add = [this](const char *name, const QString &caption) {
        QAction *a = N5->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    N20 = add("N20", QStringLiteral("更新客户类别"));
    N3 = add("N3", QStringLiteral("更新客户区域"));
    N4 = add("N4", QStringLiteral("更新使用价格"));
    N2 = add("N2", QStringLiteral("更新客户标志"));
    AutoResfreshPop1->insertMenu(N8, N5);
    AutoResfreshPop1->insertSeparator(N8);

    connect(N20, &QAction::triggered, this, [this] {
        MasterListBatch::PickCategory(this, kCompanyEditRight, QStringLiteral("aa_companytype"),
                                      QStringLiteral("客户分类"), QStringLiteral("companytypeid"),
                                      QStringLiteral("by_companytype"));
    });
    connect(N3, &QAction::triggered, this,
            [this] { MasterListBatch::PickValue(this, kCompanyEditRight, 100, QStringLiteral("careaid")); });
    connect(N4, &QAction::triggered, this,
            [this] { MasterListBatch::PickValue(this, kCompanyEditRight, -12, QStringLiteral("useprice")); });
    connect(N2, &QAction::triggered, this,
            [this] { MasterListBatch::PickValue(this, kCompanyEditRight, -11, QStringLiteral("useflag")); });
}

void TFrm_AA_CompanyList::PaintCompanyCell(GridCellStyle &canvas, const GridDataCell &cell)
{
    const bool received = cell.fieldName == QLatin1String("t_rvdamt");
    if (!received && cell.fieldName != QLatin1String("t_rveamt"))
        return;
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
    auto form = std::make_unique<TFrm_AA_CompanyEdit1>(this);
    form->EditFlag = editFlag;
    form->HostView = cxGDBTV_M;
    if (editFlag == 0) {
        form->DefaultGroupID = DefaultGroupID();
        form->DefaultGroupName = DefaultGroupName();
    }
    form->exec();
    // A saved customer the form could not read back is not in the grid: read the page again.
    if (form->ReadBackFailed != 0)
        Pager->Refresh();
}

void TFrm_AA_CompanyList::SpBtAddClick()
{
    if (Allowed(setup().addRight))
        openForm(0);
}

void TFrm_AA_CompanyList::SpBtEditClick()
{
    if (Allowed(setup().editRight) && !listIsEmpty())
        openForm(1);
}
