#pragma once

#include "core/lookup/NODEDATA.h"
#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The goods or customer category tree: in manage mode categories are added beside or
// under another, changed, deleted one by one or all at once; in pick mode the operator
// picks the category a batch update of a list assigns. Set the members (and, for pick
// mode, PreparePickMode) before showing it.
class TFrm_Clt_TreeList : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_TreeList(QWidget *parent = nullptr);

    int PickMode = 0;     // 0 manage, 1 pick
    QString TreeTable;    // "aa_goodstype" or "aa_companytype"
    QString TreeKeyField; // "goodstypeid" or "companytypeid"
    int PickOK = 0;

    QFrame *Panel1;
    QPushButton *SpBtAdd1;
    QPushButton *SpBtAdd2;
    QPushButton *SpBtEdit;
    QPushButton *SpBtDelete;
    QPushButton *SpeedButton1;
    QPushButton *SpBtClose;
    QTreeWidget *TreeView1;
    QMenu *AutoResfreshPop1;
    QAction *N6;
    QAction *N4;
    QAction *N8;
    QAction *N9;
    MemTable FDM_Master1;
    HttpClient NHP_Master1;

    // What the batch commands of the lists change before showing it in pick mode.
    void PreparePickMode();
    // The payload of the selected node; the root's (id -1) when none is selected.
    NODEDATA SelectedNode() const;

    void FormShow();
    void LoadCategoryTree();
    void SpBtAdd1Click();
    void SpBtAdd2Click();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N4Click();
    void N8Click();
    void N9Click();
    void TreeView1DblClick();
    void SpeedButton1Click();

    // The right code of an operation (3 add, 4 edit, 5 delete) on the table; empty for a
    // table the window does not know, which checks no right.
    QString RightOf(int operation) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTreeWidgetItem *selectedItem() const;
    bool allowed(int operation) const;
    void openEditor(int mode, int parentId, int nodeId, const QString &name, const QString &code);
    void pick();

    bool m_shown = false;
};
