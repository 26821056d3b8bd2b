#pragma once

#include "core/sales/GoodsPriceReader.h"
#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QPointer>

#include <vector>

class ActivityIndicator;
class DataGrid;
class ListPager;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;

// "批量选择产品": the goods in use page by page under the goods categories; every ticked
// goods becomes a line of the open delivery note, or adds 1 to the note's line of the same
// code. With 连续选择 ticked the window stays open for more picks.
class TFrm_Clt_GoodsSel1 : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_GoodsSel1(QWidget *owner = nullptr);
    ~TFrm_Clt_GoodsSel1() override;

    // Set by the opener.
    qint64 CompanyID = 0;
    QPointer<DataGrid> LineGrid; // the note's line grid
    MemTable *LineTable = nullptr;

    QString SearchCond = QStringLiteral("1=1");
    QString ListCond;
    QString SelectMessage;

    QPushButton *ToolButton7 = nullptr; // 新增 (hidden)
    QPushButton *ToolButton8 = nullptr; // 修改 (hidden)
    QPushButton *ToolButton1 = nullptr; // 选择
    QPushButton *ToolButton4 = nullptr; // 退出
    QTreeWidget *TreeView1 = nullptr;
    ActivityIndicator *AID_Tree = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *SpeedButton1 = nullptr; // 查询
    QCheckBox *CheckBox1 = nullptr;      // 连续选择
    DataGrid *cxGDBTV_M = nullptr;
    ListPager *Pager = nullptr;
    QMenu *TreePop1 = nullptr;
    QAction *MenuItem13 = nullptr;
    QAction *MenuItem16 = nullptr;
    QAction *MenuItem17 = nullptr;
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *N6 = nullptr; // 刷新
    QAction *N3 = nullptr; // 新增产品
    QAction *N4 = nullptr; // 修改产品
    QAction *N1 = nullptr; // 表格列配置

    MemTable FDM_Master1;
    MemTable FDM_Tree;
    MemTable FDM_GridCfg;
    HttpClient NHP_Master1;
    HttpClient NHP_File1;
    HttpClient NHP_Tree;
    HttpClient NHP_GridCfg;
    GoodsPriceReader Prices;

    void FormShow();
    void StartTreeRead();
    void StartGridCfg();
    void SpeedButton1Click();
    void TreeView1Click();
    void ToolButton7Click();
    void ToolButton8Click();
    void ToolButton1Click();
    // The pick itself, on the UI thread: the rows ticked when 选择 was pressed, from the
    // last to the first; the rows taken are unticked once the grid follows its table again.
    void AddSelectedGoods();

    // The search part for a typed text (quotes doubled inside).
    static QString SearchCondition(const QString &text);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showTreeBusy(bool on);
    void openGoodsForm(int editFlag);

    bool m_shown = false;
    std::vector<int> m_ticked;
    std::vector<int> m_taken;
};
