/*
 * Serves a host's popup edit or grid column from a one-level list. SetupOneQuery stores the
 * targets and the table and starts the search; typed text becomes a condition in searchCondition,
 * which fetchCondition narrows. PickOneQueryRow then writes the chosen name to the host grid's
 * row, or the name and id to the popup edit. The frame keeps the targets and conditions of its
 * last set-up, so SetupOneQuery has to run before each opening.
 */
#include "core/lookup/TFrm_AA_OneQuery.h"

#include "core/session/AccountSettings.h"
#include "core/lookup/DictionaryKinds.h"
#include "core/session/Rights.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/PopupEdit.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

const QString kDepartments = QStringLiteral("aa_department");

} // namespace

TFrm_AA_OneQuery::TFrm_AA_OneQuery(QWidget *parent) : LookupPanelBase(parent)
{
    setObjectName(QStringLiteral("Frm_AA_OneQuery"));
    GridColumn name = GridColumn::make(QStringLiteral("name"), QString(), 165);
    name.readOnly = true;
    GridColumn code = GridColumn::make(QStringLiteral("namecode"), QString(), 90);
    code.readOnly = true;
    cxGrid1->setColumns({name, code});
}

QString TFrm_AA_OneQuery::EditorClassFor(const QString &table)
{
    if (table == kDepartments)
        return QStringLiteral("TFrm_Clt_DepartmentEdit1");
    if (table == u"aa_house")
        return QString();
    return QStringLiteral("TFrm_AA_BaseEdit1");
}

void SetupOneQuery(TFrm_AA_OneQuery *frame, int gridMode, MemTable *hostDataSet, DataGrid *hostGrid,
                   DataGrid *hostView, const QString &hostField, QWidget *popupPanel, PopupEdit *targetEdit,
                   const QString &table, const QString &keyField, const QString &fields,
                   const QString & /*keyFieldAgain*/, const QString &extraCondition)
{
    if (!frame)
        return;
    frame->beginSetup(gridMode, hostDataSet, hostGrid, hostView, hostField, popupPanel, targetEdit);
    frame->QueryTable = table;
    frame->KeyField = keyField;
    frame->QueryFields = fields;
    frame->ExtraCondition = extraCondition;
    if (popupPanel)
        popupPanel->resize(400, popupPanel->height());
    // A neutral start that fetchCondition can extend with " and ": a dictionary without an extra
    // condition is read with " 1=1 and a.useflag=0". The table and the extra condition must be
    // stored by now, because the fetch reads them.
    frame->QueryCondition = QStringLiteral(" 1=1");
    frame->startSearch();
    frame->SettingUp = false;
    frame->EditorTable = table;
    frame->EditorKeyField = keyField;
    // A known dictionary brings its own key field and captions for the editor; for other tables
    // the key field passed in stays.
    if (const DictionaryKind *d = DictionaryKindOfTable(table)) {
        frame->EditorKeyField = d->keyField;
        frame->EditorFieldCaption = d->fieldCaption;
        frame->EditorKindCaption = d->kindCaption;
    }
    frame->EditorNameField = QStringLiteral("name");
    frame->setAddAvailable(TFrm_AA_OneQuery::EditorClassFor(table));
}

QString TFrm_AA_OneQuery::searchCondition(const QString &t) const
{
    // The parentheses hold the "or" together once fetchCondition appends its " and" parts.
    return QStringLiteral(" (") + escapedLike(QStringLiteral("name"), t) + QStringLiteral(" or ") +
           escapedLike(QStringLiteral("namecode"), t) + QLatin1Char(')');
}

QString TFrm_AA_OneQuery::fetchCondition() const
{
    QString c = QueryCondition + QStringLiteral(" and a.useflag=0");
    if (!ExtraCondition.isEmpty())
        c += QStringLiteral(" and ") + ExtraCondition;
    if (QueryTable == kDepartments) {
        const QString scope = DeptScopeCondition(QString());
        // An empty scope adds nothing, so no dangling " and " ends the condition.
        if (!scope.isEmpty())
            c += QStringLiteral(" and ") + scope;
    }
    return c;
}

void TFrm_AA_OneQuery::PickOneQueryRow()
{
    // With no row to take, the id is 0 and the typed text survives as the name only under
    // autosave_billboxdata; otherwise the host gets an empty name.
    if (!FDM_Pop.isActive() || FDM_Pop.isEmpty()) {
        PickedName = accountSettings().autosave_billboxdata ? Edit1->text() : QString();
        PickedID = 0;
    } else {
        PickedName = FDM_Pop.fieldValue(QStringLiteral("name")).toString();
        PickedID = FDM_Pop.fieldValue(KeyField).toLongLong();
    }
    // Grid mode stores the name alone, in HostField. The editor moves on even when the row could
    // not be edited.
    if (GridMode == 1) {
        if (editHostRow()) {
            HostDataSet->setFieldValue(HostField, PickedName);
            HostDataSet->post();
            hostRowChanged();
        }
        moveHostEditorOn();
        return;
    }
    if (TargetEdit) {
        TargetEdit->setText(PickedName);
        TargetEdit->setTag(PickedID);
        closeTargetPopup(false);
    }
}

void TFrm_AA_OneQuery::SpBtAddClick()
{
    const QString editor = EditorClassFor(EditorTable);
    if (editor.isEmpty())
        return;
    // Departments have their own right and their editor gets no members; the dictionary editor
    // learns its table and key from the members passed below.
    if (EditorTable == kDepartments) {
        if (!HasRight(QStringLiteral("0100203"))) {
            ShowInfo(QStringLiteral(
                "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->"
                "部门目录中添加【新增】权限！"));
            return;
        }
        openEditor(editor, {});
        return;
    }
    if (!HasRight(QStringLiteral("0100103"))) {
        ShowInfo(QStringLiteral(
            "操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->"
            "系统字典中添加【新增】权限！"));
        return;
    }
    openEditor(editor, {{QStringLiteral("DictKindCaption"), EditorKindCaption},
                        {QStringLiteral("DictFieldCaption"), EditorFieldCaption},
                        {QStringLiteral("DictTable"), EditorTable},
                        {QStringLiteral("DictNameField"), EditorNameField},
                        {QStringLiteral("DictKeyField"), EditorKeyField}});
}
