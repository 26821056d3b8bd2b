#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

class ActivityIndicator;
class QLabel;
class QTextBrowser;

// "公告信息": one internal notice as the navigation page's link opens it: its title, who
// published it when, how often it was read and its content. Each opening counts one view.
class TFrm_Clt_CallboardQuery1 : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardQuery1(QWidget *owner = nullptr);
    ~TFrm_Clt_CallboardQuery1() override;

    qint64 CallboardID = 0;

    QLabel *LB_Title = nullptr;
    QLabel *LB_Viewcnt = nullptr;
    ActivityIndicator *AID_Tree = nullptr;
    QTextBrowser *cxRichEdit1 = nullptr;

    MemTable FDM_Master1; // the notice read
    MemTable FDM_Edit1;   // the view count's (nothing read back)
    HttpClient NHP_Master1;
    HttpClient NHP_Edit1;

    void FormShow();
    void ShowNotice();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void startLoadNotice();
    void startCountView();

    bool m_shown = false;
};
