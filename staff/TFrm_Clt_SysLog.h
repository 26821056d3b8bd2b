#pragma once

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "core/frames/TabbedListWindow.h"

class DataGrid;
class ListPager;
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "系统日志": every log row of the account set, newest first, page by page, narrowed by a
// date preset or a keyword; rows are exported and deleted one by one. An administrator's
// window, a tabbed child of the main window.
class TFrm_Clt_SysLog : public TabbedListWindow
{
    Q_OBJECT
public:
    explicit TFrm_Clt_SysLog(QWidget *owner = nullptr);
    ~TFrm_Clt_SysLog() override;

    QString LogCondition = QStringLiteral("1=1");

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;

    QTreeWidget *TreeView1 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *SpeedButton3 = nullptr; // 查询
    QPushButton *SpBtDel = nullptr;      // 删除
    QPushButton *SpBtClose = nullptr;    // 退出
    DataGrid *cxGDBTV_M = nullptr;
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *N6 = nullptr;      // 刷新
    QAction *N1 = nullptr;      // 导出数据
    ListPager *Pager = nullptr; // the status bar and the paging buttons

    void FormShow() override;
    void TreeView1Click(QTreeWidgetItem *item);
    void SpeedButton3Click();
    void SpBtDelClick();
    void N1Click();

protected:
    void closeTables() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startDelete();
};
