#pragma once

#include "core/protocol/ServerRequest.h"
#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QStringList>

class DataGrid;
class QPushButton;

// The column-settings dialog of one grid: the operator edits caption, width, order and the
// shown flag of his own rows, saves them (XT_ColCfg/), goes back to the defaults (deletes
// his rows) or copies one operator's rows to others (XT_ColCopy/). Opened by OpenGridCfg.
class TFrm_Clt_GridCfg : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_GridCfg(QWidget *owner = nullptr);
    ~TFrm_Clt_GridCfg() override;

    QString CfgGridName;
    QString CfgStatus;
    bool CfgChanged = false;
    int CopySourceID = 0;
    QStringList CopyTargetIDs;

    MemTable FDM_Master1;
    HttpClient NHP_Edit1;
    DataGrid *cxGrid1 = nullptr;
    QPushButton *SpeedButton7 = nullptr; // 恢复默认列配置
    QPushButton *SpeedButton6 = nullptr; // 复制操作员列配置
    QPushButton *BitBtn1 = nullptr;      // 保存
    QPushButton *BitBtn3 = nullptr;      // 退出

    // Steps
    void ShowGridCfgBusy(bool on, const QString &text);
    void ShowGridCfgMessage(const QString &text);
    void StartLoadColumnConfig();
    void LoadColumnConfigWorker();
    void ShowColumnConfig();
    void StartSaveColumnConfig();
    void SaveColumnConfigWorker();
    QString SaveColumnConfig();
    void StartRestoreColumnConfig();
    void RestoreColumnConfig();
    void StartCopyColumnConfig();
    void CopyColumnConfigWorker();
    QString CopyColumnConfig();

    // Handlers
    void SpeedButton7Click();
    void SpeedButton6Click();
    void BitBtn1Click();
    void BitBtn3Click();

    // The requests the dialog posts, for the rows and ids given.
    static ServerRequest ColumnConfigRequest(const MemTable &rows, const QString &gridName, int opId);
    static ServerRequest ColumnCopyRequest(const QString &gridName, int sourceId,
                                           const QStringList &targetIds);

    // The staff picker the copy opens, and what it hands back as properties.
    static inline const QString StaffPickerName = QStringLiteral("TFrm_Clt_StaffSelect1");
    static inline const char *PickerConfirmed = "SelectOK";         // bool
    static inline const char *PickerSourceID = "SourceStaffID";     // int: the tag of Box_CZY
    static inline const char *PickerCheckedIDs = "CheckedStaffIDs"; // QStringList: ticked staffids

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void postPendingEdit();
    void startWorker(void (TFrm_Clt_GridCfg::*method)());

    MemTable m_loaded; // what the load put there, before it is shown
    bool m_shown = false;
};
