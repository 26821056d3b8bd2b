#pragma once

#include "masterdata/MasterRecordForm.h"
#include "masterdata/RecordField.h"

class ActivityIndicator;
class DataGrid;
class CurrencyEdit;
class PopupEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QTextEdit;
class TFrm_AA_OneQuery;

// "客户资料": adds a customer or changes one through the shared insert and update requests,
// and puts the saved row into its opener's grid. Openers set the public members and show
// it modally.
class TFrm_AA_CompanyEdit1 : public MasterRecordForm
{
    Q_OBJECT
public:
    explicit TFrm_AA_CompanyEdit1(QWidget *parent = nullptr);
    ~TFrm_AA_CompanyEdit1() override;

    // Set by the opener
    int EditFlag = 0; // 0 add, 1 change HostView's current row
    QPointer<DataGrid> HostView;
    int DefaultGroupID = 0;
    QString DefaultGroupName;
    QString InitialName;

    // 1 when a save succeeded but its row could not be read back: the host should re-read.
    int ReadBackFailed = 0;

    int SaveMode = 0; // 0 保存新增, 1 insert and close, 2 update and close
    qint64 RecordID = 0;

    // Controls
    QWidget *Panel2; // title row
    QTabWidget *PageControl1;
    QWidget *TabSheet1; // 基本信息
    QLineEdit *Edit1;   // name
    QLineEdit *Edit2;   // name code
    QLineEdit *Edit3;   // code
    QLineEdit *Edit4;   // phone
    PopupEdit *Box_Goodstype;
    QLineEdit *Edit5;  // contact
    QLineEdit *Edit6;  // messenger
    QLineEdit *Edit7;  // post code
    QLineEdit *Edit8;  // address
    QLineEdit *Edit9;  // web address
    QLineEdit *Edit10; // e-mail
    QLineEdit *Edit11; // QQ
    PopupEdit *Box_Carea;
    CurrencyEdit *Edit12; // discount
    QComboBox *Box_Useprice;
    QLineEdit *Edit13; // fax
    QLineEdit *Edit14; // tax number
    QLineEdit *Edit15; // bank account
    QLineEdit *Edit16; // bank
    QTextEdit *Memo1;
    QCheckBox *CheckBox1;
    QLabel *LB_UpdateLog;
    QLabel *LabelName;
    QLabel *LabelCode;
    ActivityIndicator *AID_Tree;
    ActivityIndicator *AID_Label;
    QFrame *PL_OneQuery;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1;

    MemTable FDM_Edit1;
    HttpClient NHP_Edit1;

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Edit1Exit();
    void Edit2Exit();
    void ValidateCompany();

    // The record as the controls hold it, in the order of the SET list.
    QList<RecordField> CollectFields() const;
    static const QStringList &PriceLevelNames();

protected:
    void showEvent(QShowEvent *event) override;
    void enterLeaving(QWidget *field) override;

private:
    void LoadCompanyRecord(qint64 id);
    void ShowCompanyRecord(int loaded);
    void SaveCompanyWorker();
    QString SaveCompany(const QList<RecordField> &fields, int saveMode);
    void SaveFinished(const QString &result, int saveMode);
    void FocusName();

    bool m_shown = false;
};
