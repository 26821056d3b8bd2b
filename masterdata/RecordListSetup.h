#pragma once

#include "core/frames/MasterListWindow.h"
#include "platform/grid/DataGrid.h"

#include <QString>

#include <memory>

class QAction;
class QMenu;

// What the goods and customer lists set up alike: a record kind's tree, list view, table
// and rights, the condition pieces of their search modes, the batch updates of their menu
// and the opening of their record form.
class RecordListSetup
{
public:
    // The list of the records of aa_<record>: the category tree aa_<record>type, the read of
    // v_aa_<record>list a by <record>id, and the rights module's add (03), change (04),
    // delete (05) and export (10) codes. record is "goods" or "company", rightModule
    // "01009" or "01006".
    static MasterListWindow::Setup Make(const QString &windowClass, const QString &caption,
                                        const QString &record, const QString &rightModule, bool sendFields);

    // " a.field like '%" + the text + "%'".
    static QString Like(const char *field, const QString &text);
    // The name or its name code like the text, in brackets.
    static QString NameLike(const QString &text);
    // A search mode of that caption; without a fragment it reads every row ("显示全部").
    static MasterSearchMode Mode(const char16_t *caption,
                                 std::function<QString(const QString &)> fragment = {});

    // The 批量更新 submenu of the list's menu (named `name`), before 导出数据 with a
    // separator after it; an item of it.
    static QMenu *AddBatchMenu(MasterListWindow *list, const char *name);
    static QAction *AddBatchItem(QMenu *menu, const char *name, const QString &caption);
    // The batch updates under the list's change right: of the category, from the tree of
    // aa_<record>type under its caption; of a value, by its picker kind and id column.
    static void ConnectCategoryBatch(MasterListWindow *list, QAction *item, const QString &record,
                                     const QString &treeCaption);
    static void ConnectValueBatch(MasterListWindow *list, QAction *item, int kind, const QString &idField);

    // Whether the list opens its record form: to add (editFlag 0) with the add right, to
    // change the current row with the change right and a row there.
    static bool MayOpenForm(const MasterListWindow &list, int editFlag);
    // The record form of the list for an add (editFlag 0), under the selected category, or
    // for a change of the current row; the saved rows go into the list's grid.
    template <class Form> static std::unique_ptr<Form> MakeForm(MasterListWindow *list, int editFlag)
    {
        auto form = std::make_unique<Form>(list);
        form->EditFlag = editFlag;
        form->HostView = list->cxGDBTV_M;
        if (editFlag == 0) {
            form->DefaultGroupID = list->DefaultGroupID();
            form->DefaultGroupName = list->DefaultGroupName();
        }
        return form;
    }
};
