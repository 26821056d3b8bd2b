#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/grid/GridColumn.h"
#include "platform/net/HttpClient.h"

class DataGrid;
class QPushButton;

// "操作日志": the log rows of one delivery note (LogFlag 2) or one receipt (3), oldest first.
// Opened by ShowOpLog from the two query windows.
class TFrm_Clt_OpLog : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_OpLog(QWidget *owner = nullptr);
    ~TFrm_Clt_OpLog() override;

    qint64 LogBillID = 0;
    int LogFlag = 0;

    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    DataGrid *cxGDBTV_M = nullptr;
    QPushButton *SpBtAdd = nullptr;   // 导出
    QPushButton *SpBtClose = nullptr; // 退出

    void FormShow();
    void SpBtAddClick();

    // The columns of both log windows: 类型, 操作员, 操作时间, 单据编号, 事件.
    static QVector<GridColumn> LogColumns();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool m_shown = false;
};
