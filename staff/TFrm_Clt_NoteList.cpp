/*
 * Fits the shared list window to notes and limits what it lists. The setup reads from a view,
 * which has the operator name columns, and writes to the table. FormShow sizes the window, sets
 * the condition for the current operator and then starts the load.
 */
#include "staff/TFrm_Clt_NoteList.h"

#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "staff/TFrm_Clt_NoteEdit1.h"

namespace {
FixedListWindow::Setup noteListSetup()
{
    FixedListWindow::Setup s;
    s.caption = QStringLiteral("记事本");
    s.readTable = QStringLiteral("v_oa_note");
    s.sort = QStringLiteral("noteid desc");
    s.writeTable = QStringLiteral("oa_note");
    s.keyField = QStringLiteral("noteid");
    s.addRight = QStringLiteral("0102203");
    s.editRight = QStringLiteral("0102204");
    s.deleteRight = QStringLiteral("0102205");
    s.exportRight = QStringLiteral("0102210");
    s.columns = {GridColumn::make(QStringLiteral("title"), QStringLiteral("标题"), 200),
                 GridColumn::make(QStringLiteral("opdate"), QStringLiteral("记事时间"), 150),
                 GridColumn::make(QStringLiteral("by_op"), QStringLiteral("记事人"), 80),
                 GridColumn::make(QStringLiteral("updatetime"), QStringLiteral("更新时间"), 145),
                 GridColumn::make(QStringLiteral("by_updateop"), QStringLiteral("更新人"), 90)};
    // Goes with the two refusal texts below, for changing and for deleting another operator's
    // note.
    s.ownerOnly = true;
    s.notOwnChange = QStringLiteral("该记事信息不是由您所新增，不能修改！");
    s.notOwnDelete = QStringLiteral("该记事信息不是由您所新增，不能删除！");
    s.contentTab = QStringLiteral("记事内容");
    return s;
}
} // namespace

TFrm_Clt_NoteList::TFrm_Clt_NoteList(QWidget *owner) : FixedListWindow(noteListSetup(), owner)
{
    setObjectName(QStringLiteral("Frm_Clt_NoteList"));
}

FixedRecordEditor *TFrm_Clt_NoteList::createEditor()
{
    return new TFrm_Clt_NoteEdit1(this);
}

void TFrm_Clt_NoteList::FormShow()
{
    FitToMainWindow(this);
    EnsureMinSize(this);
    // His own notes, and the others' shared ones.
    const QString op = QString::number(session().OpID);
    // Must be set before StartLoadList. For operator 7 it reads "(opid=7 or (opid<>7 and
    // flag=0))"; the outer brackets keep the "or" together if another condition is joined on with
    // "and".
    ListCondition =
        QStringLiteral("(opid=") + op + QStringLiteral(" or (opid<>") + op + QStringLiteral(" and flag=0))");
    StartLoadList();
}

void TFrm_Clt_NoteList::resizeEvent(QResizeEvent *event)
{
    FixedListWindow::resizeEvent(event);
    EnsureMinSize(this);
}
