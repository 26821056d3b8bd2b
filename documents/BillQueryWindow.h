#pragma once

#include "core/frames/TabbedListWindow.h"
#include "documents/BillQueryDescriptor.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

class ActivityIndicator;
class DataGrid;
class ListPager;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;

// A bill query: a preset tree (today, this week, ..., by state) and a search bar over the
// paged list of bills, the lines of the current bill below, and the commands on the ticked
// bills: audit, undo audit, void, undo void and delete one request per bill with the
// failures shown together, printing (each bill, or merged), the print-image export,
// copying, changing a bill in its editor and its operation log. A tabbed child of the main
// window; what kind of bill it shows is its descriptor's.
class BillQueryWindow : public TabbedListWindow
{
    Q_OBJECT
public:
    explicit BillQueryWindow(BillQueryDescriptor descriptor, QWidget *owner = nullptr);
    ~BillQueryWindow() override;

    const BillQueryDescriptor &descriptor() const { return m_d; }

    // State
    int GridCfgScope = 0; // the next grid set-up: 0 both grids, 1 the list grid, 2 the line grid
    QString SearchCond = QStringLiteral("1=1");
    QString ListCond;
    QString ListFields;
    QString LineFields;
    int LineBillID = 0;
    int OpProFlag = 0;
    int OpBillFlag = 0;
    int PrintStyleID = 0;

    // Controls
    QTabWidget *cxPageControl1 = nullptr;
    QTreeWidget *TreeView1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *SpeedButton3 = nullptr;  // 查询
    QPushButton *SpBtPass = nullptr;      // 审核
    QPushButton *SpBtDelete = nullptr;    // 删除
    QPushButton *SpeedButton19 = nullptr; // 打印
    QPushButton *SpBtClose = nullptr;     // 退出
    DataGrid *cxGDBTV_M = nullptr;
    QTabWidget *cxPageControl2 = nullptr;
    DataGrid *cxGDBTV_D1 = nullptr;
    ActivityIndicator *AID_Detail1 = nullptr;
    ListPager *Pager = nullptr;
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *Refresh1 = nullptr; // 刷新
    QAction *N11 = nullptr;      // 反审核
    QAction *N1 = nullptr;       // 作废
    QAction *N2 = nullptr;       // 反作废
    QAction *N7 = nullptr;       // 复制单据
    QAction *N8 = nullptr;       // 修改单据
    QAction *N9 = nullptr;       // 操作日志
    QAction *N13 = nullptr;      // 导出打印图片
    QAction *N5 = nullptr;       // 表格列配置 of the list
    QMenu *DetailPop1 = nullptr;
    QAction *MenuItem1 = nullptr; // 表格列配置 of the lines
    QMenu *PM_Print = nullptr;

    MemTable FDM_Master1;
    MemTable FDM_Detail1;
    MemTable FDM_Edit1;
    HttpClient NHP_Master1;
    HttpClient NHP_Detail1;
    HttpClient NHP_Edit1;

    // Commands
    void FormShow() override;
    void SpeedButton3Click();
    void ComboBox1Change(int index);
    void TreeView1Click();
    void SpBtPassClick();
    void N11Click();
    void N1Click();
    void N2Click();
    void SpBtDeleteClick();
    void SpeedButton19Click();
    void PrintStyleClick(int recId);
    void N13Click();
    void N7Click();
    void N8Click();
    void N9Click();
    void N5Click();
    void MenuItem1Click();
    void Refresh1Click();
    void NewQuery();

    // Workers
    void StartGridCfg();
    void StartLineRead();
    void RunBillOperations();

    // The search part for an item and a typed text: " 1=1" for an empty text, the item's
    // pieces around the text with its quotes doubled; `read` false for "显示全部" with a
    // text typed, which reads nothing.
    QString SearchCondition(int item, const QString &text, bool *read = nullptr) const;
    // The condition of the list read: the search part and the selected preset's part.
    QString BuildListCondition();
    // The key of the list's current row, 0 when there is none.
    int CurrentBillID() const;
    bool listIsEmpty() const;
    // The current row of the line grid, -1 when there is none.
    int CurrentLineRow() const;
    // Worker thread: the bill's row read again (fields: the list's fields) and, in a UI step,
    // copied into its row of the list, so the row shows the server's state.
    void ReloadBillRow(qint64 billId, const QString &fields);

protected:
    void closeTables() override;

private:
    void buildUi();
    void connectUi();
    bool allowed(const QString &code) const;
    void billOperation(const QString &right, const QString &question, int proflag, int billflag);
    void currentRowChanged();
    void startRowReread();
    void reloadRow(qint64 billId, const QString &fields);
    void printSeparately();
    void startMergedPrint();

    BillQueryDescriptor m_d;
    bool m_lineReading = false;
};
