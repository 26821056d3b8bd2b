#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

class ActivityIndicator;
class FittedGridView;
class PostingTableModel;
class QPushButton;
class QTabWidget;
class QWidget;

// "系统设置": the administrator edits the account-set settings (xt_accountset, typeflag 0)
// and the bill-number rules (xt_billconfig) of the account set; both are saved together in
// one AA_EditBill request with two change sets. The dialog knows no setting keys: it shows
// the rows the server holds. The opener frees it after it has closed and, when
// SettingsSaved is 1, reloads the account-set settings.
class TFrm_Clt_SysCfg : public WorkerDialog
{
    Q_OBJECT
    Q_PROPERTY(int SettingsSaved MEMBER SettingsSaved)
public:
    explicit TFrm_Clt_SysCfg(QWidget *owner = nullptr);
    ~TFrm_Clt_SysCfg() override;

    // The remark that marks a yes/no setting, whose value is "1" or "0".
    static QString yesNoRemark();

    // Before-post rules of the two tables, on the row in the table's edit buffer.
    static void FDM_Master1BeforePost(MemTable &table);
    static void FDM_Master2BeforePost(MemTable &table);

    void StartLoadSettingRows();
    void StartLoadBillConfig();
    void StartSaveSystemSettings();
    // The save request; the reply's msg, or "保存失败！" when the request failed.
    QString SaveSystemSettings();

    QWidget *Panel1 = nullptr;
    QWidget *Panel2 = nullptr;
    QPushButton *BitBtn4 = nullptr; // 保存(&S)
    QPushButton *BitBtn1 = nullptr; // 退出(&C)
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    HttpClient NHP_Edit1;
    HttpClient NHP_Master1;
    HttpClient NHP_Master2;
    FittedGridView *cxGrid1 = nullptr;
    FittedGridView *cxGrid2 = nullptr;
    MemTable FDM_Master1;
    MemTable FDM_Master2;
    PostingTableModel *DS_Master1 = nullptr;
    PostingTableModel *DS_Master2 = nullptr;
    ActivityIndicator *AID_Tree = nullptr;

    int SettingsSaved = 0;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LoadSettingRows();
    void LoadBillConfig();
    void BillConfigBusy(bool on);
    void SaveFinished(const QString &result);
    void postOpenEditors();

    bool m_shown = false;
    bool m_billLoadRunning = false;
};
