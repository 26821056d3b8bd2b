#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

class DataGrid;
class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;

// "系统字典": the seventeen dictionaries in a tree, the entries of the chosen one in a grid,
// with add, change, delete, refresh and export. Modal; the main window reloads the new-bill
// defaults after it closed.
class TFrm_AA_BaseList : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_AA_BaseList(QWidget *parent = nullptr);
    ~TFrm_AA_BaseList() override;

    QTreeWidget *TreeView1;
    DataGrid *cxGrid1; // also the view cxGDBTV_M
    QPushButton *SpBtAdd;
    QPushButton *SpBtEdit;
    QPushButton *SpBtDelete;
    QPushButton *SpBtClose;
    QMenu *AutoResfreshPop1;
    QAction *N6; // 刷新
    QAction *N8; // 导出数据
    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;

    // The chosen kind
    QString KindCaption;
    QString DictTable;
    QString DictNameField = QStringLiteral("name");
    QString DictKeyField;
    QString DictFieldCaption;
    QString ListCondition;

    void FormShow();
    void TreeView1Click();
    void LoadDictList();
    void SpBtAddClick();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N8Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void openEntryForm(int editFlag);
    void listBusy(bool on, const QString &text, bool focusFirst);

    bool m_shown = false;
};
