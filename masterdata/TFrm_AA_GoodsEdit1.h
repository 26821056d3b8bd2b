#pragma once

#include "masterdata/MasterRecordForm.h"
#include "masterdata/RecordField.h"

#include <QList>
#include <QPointer>

class ActivityIndicator;
class CurrencyEdit;
class DataGrid;
class PopupEdit;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTextEdit;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

// "产品资料": adds a goods record or changes one, with the goods' customer prices, and saves
// both in one request. Openers set the public members, show it modally and read
// RecordSaved; every save puts the saved row into HostView's table.
class TFrm_AA_GoodsEdit1 : public MasterRecordForm
{
    Q_OBJECT
public:
    explicit TFrm_AA_GoodsEdit1(QWidget *parent = nullptr);
    ~TFrm_AA_GoodsEdit1() override;

    // Set by the opener
    int EditFlag = 0;            // 0 add, 1 change HostView's current row
    QPointer<DataGrid> HostView; // its table takes the saved rows
    int DefaultGroupID = 0;
    QString DefaultGroupName;
    QString InitialName; // the next new record's name; used once

    // Read by the opener
    int RecordSaved = 0;
    // 1 when a save succeeded but its row could not be read back: the host should re-read.
    int ReadBackFailed = 0;

    int SaveMode = 0; // 0 保存新增, 1 insert and close, 2 update and close
    qint64 RecordID = 0;

    // Controls
    QFrame *Panel1; // the buttons on the right
    QWidget *GridPanel1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1; // 基本信息
    QWidget *TabSheet2; // 客户价格
    QWidget *GridPanel2;
    QLineEdit *Edit1; // name
    QLineEdit *Edit2; // name code
    QLineEdit *Edit3; // code
    QLineEdit *Edit4; // model
    QLineEdit *Edit5; // maker's number
    PopupEdit *Box_Goodstype;
    PopupEdit *Box_Texture;
    PopupEdit *Box_Parea;
    PopupEdit *Box_Unit;
    PopupEdit *Box_Brand;
    PopupEdit *Box_Color;
    PopupEdit *Box_Store;
    PopupEdit *Box_Packingtype;
    PopupEdit *Box_Approvalno;
    QLineEdit *Edit6; // shelf life
    CurrencyEdit *Edit10;
    CurrencyEdit *Edit8;
    CurrencyEdit *Edit9;
    CurrencyEdit *Edit11;
    CurrencyEdit *Edit12;
    CurrencyEdit *Edit13;
    CurrencyEdit *Edit14; // cost price
    CurrencyEdit *Edit15; // unit weight
    QLineEdit *Edit7;     // bar code
    QLineEdit *Edit16;
    QLineEdit *Edit17;
    QLineEdit *Edit18;
    QLineEdit *Edit19;
    QLineEdit *Edit20;
    QLineEdit *Edit21;
    CurrencyEdit *F_Edit1;
    CurrencyEdit *F_Edit2;
    CurrencyEdit *F_Edit3;
    CurrencyEdit *F_Edit4;
    CurrencyEdit *F_Edit5;
    CurrencyEdit *F_Edit6;
    QTextEdit *Memo1;
    QCheckBox *CheckBox1;
    QLabel *LB_UpdateLog;
    QLabel *LabelName; // "产品名称："
    QLabel *LabelCode; // "产品编号："
    ActivityIndicator *AID_Tree;
    ActivityIndicator *AID_Price;
    ActivityIndicator *AID_Label;
    QPushButton *SpeedButton1; // 添加
    QPushButton *SpeedButton3; // 删除
    DataGrid *cxGrid2;         // also the price view cxGDBTV_D1
    QFrame *PL_OneQuery;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1;
    QFrame *PL_TwoQuery;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1;

    DataGrid *cxGDBTV_D1() const { return cxGrid2; }

    MemTable FDM_Edit1;
    MemTable FDM_Detail1;
    HttpClient NHP_Edit1;
    HttpClient NHP_Detail1;

    // Handlers
    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Edit1Exit();
    void Edit2Exit();
    void SpeedButton1Click();
    void SpeedButton3Click();

    // Save
    void ValidateGoods();
    void GoodsEditBusy(bool on, const QString &text);
    void CopySavedRowToHost();

    // The record as the controls hold it, in the form's column order.
    QList<RecordField> CollectFields() const;

protected:
    void showEvent(QShowEvent *event) override;
    void enterLeaving(QWidget *field) override;

private:
    void LoadGoodsRecord(qint64 id);
    void ShowGoodsRecord();
    void ShowNewRecord();
    void LoadGoodsPrices(qint64 id);
    void ReadGoodsPrices(qint64 id);
    void SaveGoodsWorker();
    QString SaveGoods(const QList<RecordField> &fields, int saveMode);
    void SaveFinished(const QString &result, int saveMode);
    void DictionaryInitPopup(PopupEdit *box);
    void CustomerInitPopup();
    void ClampNonNegative();
    void FocusName();

    QList<PopupEdit *> m_dictionaryBoxes;
    QList<CurrencyEdit *> m_priceEdits;
    bool m_shown = false;
};
