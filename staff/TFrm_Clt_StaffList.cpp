/*
 * Fits the shared master list to staff, with a department tree beside the grid, and adds three
 * menu commands: copying rights, pictures and resetting a password. The setup supplies the view,
 * rights and search modes, and the tree overrides pass their work to DepartmentTree. Copying and
 * resetting follow one path: check the right, ask the user, take the focused staff id, then run a
 * worker plan. The plan's work step stores the server's reply in a shared string, which its
 * busyOff step reports.
 */
#include "staff/TFrm_Clt_StaffList.h"

#include "core/protocol/BillRequests.h"
#include "core/runtime/BusyWorker.h"
#include "core/protocol/Endpoints.h"
#include "core/frames/ListPager.h"
#include "core/runtime/MessageSink.h"
#include "core/session/Rights.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "staff/DepartmentTree.h"
#include "staff/TFrm_AA_StaffEdit1.h"
#include "staff/TFrm_Clt_StaffSelect1.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

#include <memory>

namespace {
const QString kStaffListKey = QStringLiteral("staffid");
// The pager's busy step that leaves the rows and the selection where they are.
constexpr int kStaffListKeepRows = 1;

MasterSearchMode staffListMode(const char16_t *caption, QString (*fragment)(const QString &))
{
    MasterSearchMode m;
    m.caption = QString::fromUtf16(caption);
    // Without a function the mode keeps its default fragment; 显示全部 is set up this way.
    if (fragment)
        m.fragment = fragment;
    return m;
}

QString staffListLike(const char *field, const QString &t)
{
    // The "a." prefix needs the alias that the setup gives the view. Field phone and text 138 give
    // "a.phone like '%138%'", a match anywhere in the field.
    return QStringLiteral("a.") + QLatin1String(field) + QStringLiteral(" like '%") + t +
           QStringLiteral("%'");
}

QAction *staffListAction(QMenu *menu, QAction *before, const char *name, const QString &caption)
{
    auto *a = new QAction(caption, menu);
    a->setObjectName(QLatin1String(name));
    // Inserts directly before the given action, so several calls with the same one keep their
    // order: the first added stands highest.
    menu->insertAction(before, a);
    return a;
}

// A copy whose reply says nothing went through.
QString staffListCopyReply(const QString &reply)
{
    return reply.isEmpty() || reply == u"no" ? QStringLiteral("复制成功！") : reply;
}
} // namespace

MasterListWindow::Setup TFrm_Clt_StaffList::StaffSetup()
{
    Setup s;
    s.windowClass = QStringLiteral("TFrm_AA_StaffList"); // the name of its grid options
    s.caption = QStringLiteral("员工目录");
    s.treeTab = QStringLiteral("部门");
    s.statusCaptions = {QStringLiteral("全部"), QStringLiteral("在职"), QStringLiteral("离职")};
    // The trailing a is the alias used by the search fragments and by treeCondition; updateView
    // below names the same view without it.
    s.view = QStringLiteral("v_aa_stafflist a");
    s.sort = QStringLiteral("staffid asc");
    s.sendFields = true;
    s.table = QStringLiteral("aa_staff");
    s.updateView = QStringLiteral("v_aa_stafflist");
    s.keyField = kStaffListKey;
    s.addRight = QStringLiteral("0100303");
    s.editRight = QStringLiteral("0100304");
    s.deleteRight = QStringLiteral("0100305");
    s.exportRight = QStringLiteral("0100310");
    s.searchModes = {
        staffListMode(u"模糊查询",
                      [](const QString &t) {
                          // The outer brackets hold the whole chain of "or" together, so a
                          // condition joined on with "and" applies to each field and not just to
                          // the last one.
                          return QStringLiteral(" ((") + staffListLike("name", t) + QStringLiteral(" or ") +
                                 staffListLike("namecode", t) + QStringLiteral(") or ") +
                                 staffListLike("tablecode", t) + QStringLiteral(" or ") +
                                 staffListLike("phone", t) + QStringLiteral(" or ") +
                                 staffListLike("adr", t) + QStringLiteral(" or ") +
                                 staffListLike("remark", t) + QStringLiteral(")");
                      }),
        staffListMode(u"按员工编号查询",
                      [](const QString &t) { return QStringLiteral(" ") + staffListLike("tablecode", t); }),
        staffListMode(u"按员工姓名查询",
                      [](const QString &t) {
                          return QStringLiteral(" (") + staffListLike("name", t) + QStringLiteral(" or ") +
                                 staffListLike("namecode", t) + QStringLiteral(")");
                      }),
        staffListMode(
            u"按联系电话查询",
            [](const QString &t) { return QStringLiteral(" (") + staffListLike("phone", t) + u')'; }),
        staffListMode(u"按地址查询",
                      [](const QString &t) { return QStringLiteral(" (") + staffListLike("adr", t) + u')'; }),
        staffListMode(u"按备注查询", [](const QString &t) { return QStringLiteral(" ") + staffListLike("remark", t); }),
        staffListMode(u"显示全部", nullptr),
    };
    return s;
}

TFrm_Clt_StaffList::TFrm_Clt_StaffList(QWidget *owner) : MasterListWindow(StaffSetup(), owner)
{
    setObjectName(QStringLiteral("TFrm_Clt_StaffList"));
    // N8 and N1 already exist in the base's menu. The new entries end up as N3, N20, N2 and a
    // separator, directly above N8.
    N3 = staffListAction(AutoResfreshPop1, N8, "N3", QStringLiteral("复制权限"));
    N20 = staffListAction(AutoResfreshPop1, N8, "N20", QStringLiteral("图文管理"));
    N2 = staffListAction(AutoResfreshPop1, N8, "N2", QStringLiteral("重置密码"));
    AutoResfreshPop1->insertSeparator(N8);
    AutoResfreshPop1->insertSeparator(N1);
    connect(N3, &QAction::triggered, this, &TFrm_Clt_StaffList::N3Click);
    connect(N20, &QAction::triggered, this, &TFrm_Clt_StaffList::N20Click);
    connect(N2, &QAction::triggered, this, &TFrm_Clt_StaffList::N2Click);
}

void TFrm_Clt_StaffList::readTree(MemTable &rows, HttpClient &client)
{
    DepartmentTree::Read(rows, client);
}

void TFrm_Clt_StaffList::buildTree(const MemTable &rows)
{
    DepartmentTree::Fill(TreeView1, rows);
}

QString TFrm_Clt_StaffList::treeCondition(const QTreeWidgetItem *node) const
{
    // Starts with " and " because it is appended to a condition that is already there; department
    // 5 gives " and a.departmentid=5".
    return QStringLiteral(" and a.departmentid=") + QString::number(DepartmentTree::IdOf(node));
}

qint64 TFrm_Clt_StaffList::currentStaffId() const
{
    const int row = cxGDBTV_M->currentTableRow();
    const int column = FDM_Master1.fieldIndex(kStaffListKey);
    // Gives 0 when no row is focused or the table has no staffid field, as may be the case before
    // the rows are read.
    return row >= 0 && column >= 0 ? FDM_Master1.value(row, column).toLongLong() : 0;
}

// Opens the staff form modally, 0 for a new record and otherwise for the focused one. A new record
// takes its department from the list's default group; a change hides BitBtn1. The form has this
// window as parent, but the unique_ptr deletes it first, which also removes it from the parent.
void TFrm_Clt_StaffList::openForm(int editFlag)
{
    auto form = std::make_unique<TFrm_AA_StaffEdit1>(this);
    form->EditFlag = editFlag;
    form->HostView = cxGDBTV_M;
    if (editFlag == 0) {
        form->DefaultGroupID = DefaultGroupID();
        form->DefaultGroupName = DefaultGroupName();
    } else {
        form->BitBtn1->hide();
    }
    form->exec();
}

void TFrm_Clt_StaffList::SpBtAddClick()
{
    if (Allowed(setup().addRight))
        openForm(0);
}

void TFrm_Clt_StaffList::SpBtEditClick()
{
    // The right is tested before the empty list, so with no rows the right is still checked first.
    if (Allowed(setup().editRight) && !listIsEmpty())
        openForm(1);
}

void TFrm_Clt_StaffList::N3Click()
{
    if (!CheckRight(QStringLiteral("0102803"), RefusalPath::StaffRecord) || listIsEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定将该操作员的权限明细复制到其他操作员？\r\n"
                                                         "提示：复制后，其他操作员的原有权限明细将被删除！"),
                                          this))
        return;
    // Taken before the picker opens, so the rights come from the person who was focused when the
    // user agreed.
    const qint64 source = currentStaffId();
    // Emptied first, so a cancelled picker leaves no targets from an earlier run and no copy
    // starts.
    CopyTargets.clear();
    {
        // The inner block destroys the picker before the copy starts; the checked ids must be
        // fetched while it still exists.
        auto picker = std::make_unique<TFrm_Clt_StaffSelect1>(this);
        picker->SelectMode = 3;
        picker->SourceStaffID = source;
        picker->exec();
        if (picker->selectOk())
            CopyTargets = picker->checkedStaffIds();
    }
    if (!CopyTargets.isEmpty())
        startCopy(source);
}

void TFrm_Clt_StaffList::startCopy(qint64 sourceId)
{
    // The worker gets its own copy of the list, independent of the member that busyOff clears.
    const QStringList targets = CopyTargets;
    // Shared by the work and busyOff steps, because both may run after this function has returned.
    auto reply = std::make_shared<QString>();
    WorkerPlan plan;
    plan.busyOn = [this] {
        Pager->ShowListBusy(true, QStringLiteral("正在复制数据，请稍候......"), kStaffListKeepRows);
    };
    plan.work = [this, sourceId, targets, reply] { *reply = CopyStaffRights(sourceId, targets); };
    plan.busyOff = [this, reply] {
        Pager->ShowListBusy(false, QString(), kStaffListKeepRows);
        CopyTargets.clear();
        ShowInfo(staffListCopyReply(*reply));
    };
    RunWorker(this, std::move(plan));
}

// Sends the source id, the number of targets and one numbered entry for each. Source 5 with
// targets 8 and 9 gives souid 5, rowcnt 2, insertdata0 with 8 and insertdata1 with 9, so rowcnt
// must agree with the entries that follow.
QString TFrm_Clt_StaffList::CopyStaffRights(qint64 sourceId, const QStringList &targets)
{
    ServerRequest request(Endpoint::XT_RightCopy);
    request.number(QStringLiteral("souid"), sourceId).number(QStringLiteral("rowcnt"), targets.size());
    for (int i = 0; i < targets.size(); ++i)
        request.strings(QStringLiteral("insertdata") + QString::number(i), {targets.at(i)});
    return request.postForMessage(NHP_Edit1, QStringLiteral("复制失败！"));
}

void TFrm_Clt_StaffList::N20Click()
{
    if (listIsEmpty())
        return;
    const qint64 id = currentStaffId();
    ShowPicFiles(1, int(id), int(id));
}

void TFrm_Clt_StaffList::N2Click()
{
    // This command asks for an administrator and not for a right code, unlike the copying of
    // rights.
    if (!CheckAdministrator() || listIsEmpty())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定重置登陆密码为空？"), this))
        return;
    startReset(currentStaffId());
}

void TFrm_Clt_StaffList::startReset(qint64 staffId)
{
    auto reply = std::make_shared<QString>();
    WorkerPlan plan;
    // The keep-rows step is used here and when the busy state ends, since a reset changes nothing
    // that the list would have to reload.
    plan.busyOn = [this] { Pager->ShowListBusy(true, session().WaitTextSave, kStaffListKeepRows); };
    plan.work = [this, staffId, reply] {
        SrvLoginPWD(*reply, NHP_Edit1, 1, QString(), QString(), int(staffId));
    };
    plan.busyOff = [this, reply] {
        Pager->ShowListBusy(false, QString(), kStaffListKeepRows);
        // An empty reply means success; other text is shown to the user as it came.
        ShowInfo(reply->isEmpty() ? QStringLiteral("重置密码成功！") : *reply);
    };
    RunWorker(this, std::move(plan));
}
