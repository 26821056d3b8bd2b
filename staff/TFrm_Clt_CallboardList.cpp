/*
 * Configures the general list window for internal notices and supplies the editor that goes with
 * it. Rows are read from a view and written to the underlying table, and the setup passes on the
 * columns, rights and ownership messages. On showing, the window is sized first and the list load
 * is started last.
 */
#include "staff/TFrm_Clt_CallboardList.h"

#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "staff/TFrm_Clt_CallboardEdit1.h"

namespace {
FixedListWindow::Setup callboardListSetup()
{
    FixedListWindow::Setup s;
    s.caption = QStringLiteral("内部公告");
    s.readTable = QStringLiteral("v_oa_callboard");
    s.sort = QStringLiteral("callboardid desc");
    s.writeTable = QStringLiteral("oa_callboard");
    s.keyField = QStringLiteral("callboardid");
    // The add and edit rights are the same codes as in the setup of TFrm_Clt_CallboardEdit1, so
    // change them in both places.
    s.addRight = QStringLiteral("0102303");
    s.editRight = QStringLiteral("0102304");
    s.deleteRight = QStringLiteral("0102305");
    s.exportRight = QStringLiteral("0102310");
    s.columns = {GridColumn::make(QStringLiteral("title"), QStringLiteral("标题"), 200),
                 GridColumn::make(QStringLiteral("opdate"), QStringLiteral("发布时间"), 150),
                 GridColumn::make(QStringLiteral("by_op"), QStringLiteral("发布人"), 80),
                 GridColumn::make(QStringLiteral("startdate"), QStringLiteral("起始时间"), 150),
                 GridColumn::make(QStringLiteral("enddate"), QStringLiteral("截止时间"), 150),
                 GridColumn::make(QStringLiteral("viewcnt"), QStringLiteral("浏览次数"), 90),
                 GridColumn::make(QStringLiteral("updatetime"), QStringLiteral("更新时间"), 145),
                 GridColumn::make(QStringLiteral("by_updateop"), QStringLiteral("更新人"), 90)};
    // Goes with the two messages below, which tell an operator that a notice added by someone else
    // can't be changed or deleted.
    s.ownerOnly = true;
    s.notOwnChange = QStringLiteral("该公告信息不是由您所新增，不能修改！");
    s.notOwnDelete = QStringLiteral("该公告信息不是由您所新增，不能删除！");
    s.contentTab = QStringLiteral("公告内容");
    return s;
}
} // namespace

TFrm_Clt_CallboardList::TFrm_Clt_CallboardList(QWidget *owner) : FixedListWindow(callboardListSetup(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_CallboardList"));
}

FixedRecordEditor *TFrm_Clt_CallboardList::createEditor()
{
    return new TFrm_Clt_CallboardEdit1(this);
}

void TFrm_Clt_CallboardList::FormShow()
{
    cxGDBTV_M->setToolTip(QStringLiteral("单击右键更多操作......"));
    FitToMainWindow(this);
    EnsureMinSize(this);
    StartLoadList();
}

// The base class handles the new size first; the minimum is then applied again, so it holds after
// every resize and not just after FormShow.
void TFrm_Clt_CallboardList::resizeEvent(QResizeEvent *event)
{
    FixedListWindow::resizeEvent(event);
    EnsureMinSize(this);
}
