/*
 * Runs a picker as a modal dialog over the list and hands the choice on through the list's Batch
 * members. These must all be set before StartBatchUpdate, which gets no arguments.
 */
#include "masterdata/MasterListBatch.h"

#include "core/frames/MasterListWindow.h"
#include "masterdata/TFrm_AA_PatchEdit1.h"
#include "masterdata/TFrm_Clt_TreeList.h"

#include <memory>

// The one kind number both selects the picker's mode and becomes the list's BatchKind.
void MasterListBatch::PickValue(MasterListWindow *list, const QString &right, int kind,
                                const QString &idField)
{
    if (!MasterListWindow::Allowed(right) || list->listIsEmpty())
        return;
    auto picker = std::make_unique<TFrm_AA_PatchEdit1>(list);
    picker->PatchMode = kind;
    picker->exec();
    if (!picker->PatchOK)
        return;
    list->BatchNameField = picker->PatchNameField;
    list->BatchValueName = picker->PatchValueName;
    list->BatchKind = kind;
    list->BatchValueID = picker->PatchValueID;
    list->BatchIdField = idField;
    // The picked values are copied by now, so the dialog is destroyed before the update starts.
    picker.reset();
    list->StartBatchUpdate();
}

void MasterListBatch::PickCategory(MasterListWindow *list, const QString &right, const QString &treeTable,
                                   const QString &caption, const QString &idField, const QString &nameField)
{
    if (!MasterListWindow::Allowed(right) || list->listIsEmpty())
        return;
    auto tree = std::make_unique<TFrm_Clt_TreeList>(list);
    tree->PickMode = 1;
    tree->TreeTable = treeTable;
    tree->TreeKeyField = idField;
    tree->setWindowTitle(caption);
    tree->PreparePickMode();
    tree->exec();
    if (!tree->PickOK)
        return;
    // The node is copied out because the tree window is destroyed on the next line.
    const NODEDATA node = tree->SelectedNode();
    tree.reset();
    list->BatchKind = -20;
    list->BatchNameField = nameField;
    list->BatchIdField = idField;
    list->BatchValueID = node.id > 0 ? node.id : 0;
    list->BatchValueName = node.id > 0 ? node.name : QString();
    list->StartBatchUpdate();
}
