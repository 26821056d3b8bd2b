#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// "我的设置": the operator's own idle-lock time and print way, kept in his aa_staff row and,
// once the server has accepted them, in the session. No rights check.
class TFrm_Clt_MyCfg : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_MyCfg(QWidget *owner = nullptr);
    ~TFrm_Clt_MyCfg() override;

    // The time text as the save sends it: a whole number of 0 or more in decimal ("007"
    // gives "7"); anything else "0".
    static QString normalizedMinutes(const QString &text);
    // The SET list of the save: "idlemin=10,printwayid=3" or "...,printwayid=null".
    static QString settingsFields(int minutes, int printWayId);

    void StartLoadPrintWays();
    void StartSaveOwnSettings();
    // The save request; the reply's msg, or "保存失败！" when the request failed.
    QString SaveOwnSettings(int minutes, int printWayId);

    QFrame *Panel1 = nullptr;
    QLabel *Label4 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *BitBtn1 = nullptr; // 保存(&S)
    QPushButton *BitBtn2 = nullptr; // 退出(&C)
    HttpClient NHP_Edit1;
    MemTable FDM_Edit1;
    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    HttpClient NHP_Master1;
    MemTable FDM_Master1;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadPrintWays();
    void FillPrintWays();
    void Edit1Exit();
    void busyOn(const QString &text);
    void busyOff();
    void SaveFinished(const QString &result, int minutes, int printWayId, const QString &printWayName);

    bool m_shown = false;
};
