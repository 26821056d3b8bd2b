#pragma once

#include "core/frames/TabbedListWindow.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QString>

class ActivityIndicator;
class DataGrid;
class ListPager;
class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// "待收款送货单": the customers with audited notes still owing money at the left; a click
// on one lists that customer's audited notes with an outstanding amount, newest first, one
// page at a time. "收款开单" opens the receipt editor for the ticked notes; after a saved
// receipt the ticked rows are read again.
class TFrm_SS_ChargeQuery1 : public TabbedListWindow
{
    Q_OBJECT
public:
    explicit TFrm_SS_ChargeQuery1(QWidget *owner = nullptr);
    ~TFrm_SS_ChargeQuery1() override;

    // Window state (UI thread)
    QString BaseCond = QStringLiteral("saleid=0");
    QString ListFields;
    QString QueryCond;
    int GridMode = 0; // 0 first set-up, 1 after a change of the column settings

    // Controls
    QTabWidget *PageControl1 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    ActivityIndicator *AID_Tree = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *MenuItem13 = nullptr; // 刷新
    QPushButton *SpBtPayAmt = nullptr;
    QPushButton *SpBtClose = nullptr;
    DataGrid *cxGrid1 = nullptr;
    DataGrid *cxGDBTV_M() const { return cxGrid1; }
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *Refresh1 = nullptr; // 刷新 (F5)
    QAction *N8 = nullptr;       // 查看送货单
    QAction *N5 = nullptr;       // 表格列配置
    ListPager *Pager = nullptr;

    MemTable FDM_Master1;
    MemTable FDM_Tree;
    MemTable FDM_Edit1;
    MemTable FDM_GridCfg;
    HttpClient NHP_Master1;
    HttpClient NHP_Tree;
    HttpClient NHP_Edit1;
    HttpClient NHP_GridCfg;

    void FormShow() override;
    void StartTreeWorker();
    void StartGridCfgWorker();
    // The condition of the list read: the base, the clicked customer, the notes owing.
    QString BuildQueryCondition();
    // " saleid=9 or saleid=7": the ticked notes, the last ticked first.
    QString BuildSaleCondition() const;

    // Handlers
    void TreeView1Click();
    void MenuItem13Click();
    void N5Click();
    void N8Click();
    void SpBtPayAmtClick();
    void SpBtCloseClick();
    // After a saved receipt: the ticked rows read again.
    void StartRowsReread();

Q_SIGNALS:
    void treeLoaded();
    void rowsReread();

private:
    void buildUi();
};
