#pragma once

#include "masterdata/ListRecordForm.h"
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
class TFrm_AA_GoodsEdit1 : public ListRecordForm
{
    Q_OBJECT
public:
    explicit TFrm_AA_GoodsEdit1(QWidget *parent = nullptr);
    ~TFrm_AA_GoodsEdit1() override;

    // Set by the opener, besides what every list's record form takes
    int DefaultGroupID = 0;
    QString DefaultGroupName;

    // Read by the opener
    int RecordSaved = 0;

    // Controls, besides Edit1 (name) and Edit2 (name code)
    QFrame *Panel1; // the buttons on the right
    QWidget *GridPanel1;
    QTabWidget *PageControl1;
    QWidget *TabSheet1; // 基本信息
    QWidget *TabSheet2; // 客户价格
    QWidget *GridPanel2;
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
    QLabel *LabelName;            // "产品名称："
    QLabel *LabelCode;            // "产品编号："
    ActivityIndicator *AID_Price; // the customer prices' read; AID_Tree and AID_Label beside it
    QPushButton *SpeedButton1;    // 添加
    QPushButton *SpeedButton3;    // 删除
    DataGrid *cxGrid2;            // also the price view cxGDBTV_D1
    QFrame *PL_OneQuery;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1;
    QFrame *PL_TwoQuery;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1;

    DataGrid *cxGDBTV_D1() const { return cxGrid2; }

    MemTable FDM_Detail1; // the goods' customer prices
    HttpClient NHP_Detail1;

    // Handlers
    void FormShow() override;
    void SpeedButton1Click();
    void SpeedButton3Click();

    // Save
    void ValidateGoods();
    void GoodsEditBusy(bool on, const QString &text);
    void CopySavedRowToHost();

    // The record as the controls hold it, in the form's column order.
    QList<RecordField> CollectFields() const;

protected:
    void validateRecord() override { ValidateGoods(); }
    void enterLeaving(QWidget *field) override;

private:
    void LoadGoodsRecord();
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

    QList<PopupEdit *> m_dictionaryBoxes;
    QList<CurrencyEdit *> m_priceEdits;
};
