#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/grid/GridColumn.h"
#include "platform/net/HttpClient.h"

class DataGrid;
class FixedRecordEditor;
class QAction;
class QMenu;
class QPushButton;
class QSplitter;
class QTextBrowser;

// A modal list with fixed columns, read whole into its memory table (the departments, the
// notices, the notes): "新增" and "修改" open the record's edit form, which puts the saved
// row into the list; "删除" deletes the selected rows one by one from the bottom up and
// lists the ones that failed; the grid's menu refreshes and exports. Each command asks for
// its right first. Lists of records that belong to their writer let only him change or
// delete them, and may show the focused record's content below the grid.
class FixedListWindow : public WorkerDialog
{
    Q_OBJECT
public:
    struct Setup
    {
        QString caption;    // "部门目录"
        QString readTable;  // "aa_department", "v_oa_callboard"
        QString sort;       // "name asc"
        QString writeTable; // deletes: "aa_department"
        QString keyField;   // "departmentid"
        QString addRight, editRight, deleteRight, exportRight;
        QVector<GridColumn> columns;
        // The writer's own records only: changes and deletes of others are refused.
        bool ownerOnly = false;
        QString notOwnChange;
        QString notOwnDelete;
        QString contentTab; // the tab under the grid showing `content`; empty: none
    };

    FixedListWindow(const Setup &setup, QWidget *owner);
    ~FixedListWindow() override;

    QString ListCondition; // of every read; empty: all rows
    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;

    DataGrid *cxGDBTV_M = nullptr; // the grid (cxGrid1) and its view
    QPushButton *SpBtAdd = nullptr;
    QPushButton *SpBtEdit = nullptr;
    QPushButton *SpBtDelete = nullptr;
    QPushButton *SpBtClose = nullptr;
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *N6 = nullptr; // 刷新
    QAction *N8 = nullptr; // 导出数据
    QTextBrowser *cxRichEdit1 = nullptr;
    QSplitter *Splitter1 = nullptr;

    void StartLoadList();
    void SpBtAddClick();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N8Click();
    void ShowContent();

    const Setup &setup() const { return m_setup; }

protected:
    // A new edit form for the list, not shown yet.
    virtual FixedRecordEditor *createEditor() = 0;
    virtual void FormShow();
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitColumns();
    bool allowed(const QString &code) const;
    bool ownsCurrent() const;
    void openEditor(int editFlag);
    void startDelete();

    Setup m_setup;
    bool m_shown = false;
};
