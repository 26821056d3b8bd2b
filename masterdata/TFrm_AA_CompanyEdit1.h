#pragma once

#include "masterdata/ListRecordForm.h"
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
class TFrm_AA_CompanyEdit1 : public ListRecordForm
{
    Q_OBJECT
public:
    explicit TFrm_AA_CompanyEdit1(QWidget *parent = nullptr);

    // Set by the opener, besides what every list's record form takes
    int DefaultGroupID = 0;
    QString DefaultGroupName;

    // Controls, besides Edit1 (name) and Edit2 (name code)
    QWidget *Panel2; // title row
    QTabWidget *PageControl1;
    QWidget *TabSheet1; // 基本信息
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
    QFrame *PL_OneQuery;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1;

    void FormShow() override;
    // The name's ASCII letters in capitals where the account settings ask for it, then the
    // name code.
    void Edit1Exit() override;
    void ValidateCompany();

    // The record as the controls hold it, in the order of the SET list.
    QList<RecordField> CollectFields() const;
    static const QStringList &PriceLevelNames();

protected:
    void validateRecord() override { ValidateCompany(); }
    void enterLeaving(QWidget *field) override;

private:
    void LoadCompanyRecord();
    void ShowCompanyRecord(int loaded);
    void SaveCompanyWorker();
    QString SaveCompany(const QList<RecordField> &fields, int saveMode);
    void SaveFinished(const QString &result, int saveMode);
};
