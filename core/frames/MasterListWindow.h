#pragma once

#include "core/frames/SelectedRowsWalk.h"
#include "core/frames/TabbedListWindow.h"
#include "core/lookup/NODEDATA.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ActivityIndicator;
class DataGrid;
class ListPager;
class QAction;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

// One mode of the query bar's ComboBox1: its caption and the search part it makes of the
// typed text (quotes already doubled). A mode without a fragment is "显示全部".
struct MasterSearchMode
{
    QString caption;
    std::function<QString(const QString &escapedText)> fragment;
};

// The master lists (goods, customers, staff): a tree on the left with its menu and three
// status radios under it, a query bar with its search modes and the record buttons, the
// list grid from the operator's column settings, paging (ListPager), and the commands that
// walk the selected rows: delete and the batch updates, with the failed-records dialog.
// A tabbed child of the main window. The window class names the grid options
// (WindowGridOptions); a subclass opens its own edit forms and adds its own commands.
class MasterListWindow : public TabbedListWindow
{
    Q_OBJECT
public:
    struct Setup
    {
        QString windowClass; // object name and WindowGridOptions name ("TFrm_AA_GoodsList")
        QString caption;     // "产品目录"
        QString treeTab = QStringLiteral("类别");
        QString treeTable;    // "aa_goodstype": the default tree read and build
        QString treeKeyField; // "goodstypeid"
        QStringList statusCaptions = {QStringLiteral("全部"), QStringLiteral("正常"), QStringLiteral("停用")};
        QList<MasterSearchMode> searchModes;
        QString view;            // "v_aa_goodslist a"
        QString sort;            // "goodsid asc"
        bool sendFields = false; // the read names the grid's field list instead of "*"
        QString table;           // "aa_goods": deletes and batch updates
        QString updateView;      // "v_aa_goodslist"
        QString keyField;        // "goodsid"
        QString addRight, editRight, deleteRight, exportRight;
        bool enforceMinSize = true;
    };

    explicit MasterListWindow(const Setup &setup, QWidget *owner = nullptr);
    ~MasterListWindow() override;

    const Setup &setup() const { return m_setup; }

    // Window state
    QString SearchCond = QStringLiteral("1=1");
    QString ListFields; // the grid's field list, sent when the setup says so
    QString ListCond;
    int GridCfgScope = 0; // 0 every grid, 1 the list grid only
    int BatchKind = 0;    // a picker mode (0..7, 100 dictionaries; -10/-11/-12 flags, level) or -20 category
    qint64 BatchValueID = 0;
    QString BatchIdField;
    QString BatchNameField;
    QString BatchValueName;

    // Controls
    QTabWidget *TreeTabs = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    ActivityIndicator *AID_Tree = nullptr;
    QRadioButton *RadioButton1 = nullptr; // 全部
    QRadioButton *RadioButton2 = nullptr; // 正常 (checked at start)
    QRadioButton *RadioButton3 = nullptr; // 停用
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *SpeedButton3 = nullptr; // 查询
    QPushButton *SpBtAdd = nullptr;
    QPushButton *SpBtEdit = nullptr;
    QPushButton *SpBtDelete = nullptr;
    QPushButton *SpBtClose = nullptr;
    QHBoxLayout *RecordButtons = nullptr; // a subclass inserts its own before SpBtClose
    // A record button of the query bar, made as the bar's own and put before SpBtClose.
    QPushButton *addRecordButton(const char *name, const QString &caption);
    DataGrid *cxGDBTV_M = nullptr;
    QSplitter *RightSplitter = nullptr; // the list grid, and below it what a subclass adds
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *N6 = nullptr; // 刷新
    QAction *N8 = nullptr; // 导出数据; a subclass inserts its entries before it
    QAction *N1 = nullptr; // 表格列配置
    QMenu *TreePop1 = nullptr;
    QAction *MenuItem13 = nullptr; // 刷新
    QAction *MenuItem16 = nullptr; // 展开
    QAction *MenuItem17 = nullptr; // 收拢
    ListPager *Pager = nullptr;

    MemTable FDM_Master1;
    MemTable FDM_Edit1;
    MemTable FDM_Tree; // this window's own copy of the tree rows
    MemTable FDM_GridCfg;
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;
    HttpClient NHP_Tree;
    HttpClient NHP_GridCfg;

    // Commands
    void FormShow() override;
    void SpeedButton3Click();
    void ComboBox1Change(int index);
    void StatusClick();
    void TreeView1Click();
    void StartTreeRead();
    void StartGridCfg();
    void SpBtDeleteClick();
    void N8Click();
    void N1Click();
    // Walks the selected rows with the SET list of the Batch members; nothing when none is
    // selected. The caller has checked the right and set the members.
    void StartBatchUpdate();

    // The condition of the list read: the search part, the status part unless 全部, the
    // tree part of a node other than the root. UI thread.
    QString BuildListCondition();
    // The search part of a mode for the typed text (" 1=1" when empty); `read` false for
    // "显示全部" with a text typed, which reads nothing.
    QString SearchCondition(int mode, const QString &text, bool *read) const;
    // The SET list of a batch update.
    static QString BatchSetList(int kind, qint64 valueId, const QString &idField, const QString &nameField,
                                const QString &valueName, const QString &opName, const QDateTime &now);

    // The selected node, the root's payload when none is; its id and name as the default
    // group of a new record (0 and "" for none or the root).
    NODEDATA SelectedNode() const;
    int DefaultGroupID() const;
    QString DefaultGroupName() const;
    bool listIsEmpty() const;

    // The refusing right check of the lists.
    static bool Allowed(const QString &code);

protected:
    // The tree: read on a worker, built on the UI thread, and the part of the list
    // condition a node gives. Defaults: the category table of the setup.
    virtual void readTree(MemTable &rows, HttpClient &client);
    virtual void buildTree(const MemTable &rows);
    virtual QString treeCondition(const QTreeWidgetItem *node) const;
    // The record buttons and the double click.
    virtual void SpBtAddClick() {}
    virtual void SpBtEditClick() {}
    // Further grids of the column-settings worker when GridCfgScope is 0: runs on the worker
    // after the list grid is built, and builds them in its own synchronous step.
    virtual void loadMoreGridSettings() {}
    // After a delete or batch update changed rows locally (UI thread).
    virtual void afterRowsWalked() {}

    void closeTables() override;

    // The walk of delete and batch update: one request per selected row on a worker, the
    // rows done changed locally, the failures shown together.
    void walkSelectedRows(
        const QString &busyText,
        const std::function<QString(HttpClient &, MemTable &, const SelectedRowsWalk::Row &)> &request,
        const QString &linePrefix, const QString &exceptionPrefix,
        const std::function<void(const QList<qint64> &)> &applyDone);

private:
    void startQueryAtFirstPage();
    void showTreeBusy(bool on);
    void applyBatchLocally(const QList<qint64> &done);
    void tickKeptRows();

    Setup m_setup;
    QList<qint64> m_keptTicks; // ticked rows a delete left: ticked again once the grid is back
};
