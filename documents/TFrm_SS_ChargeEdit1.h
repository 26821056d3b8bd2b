#pragma once

#include "documents/ChargeBillHeader.h"
#include "documents/FreshBillLine.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QDialog>
#include <QList>

class ActivityIndicator;
class CurrencyEdit;
class DataGrid;
class PopupEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

// "收款单": a receipt written or changed in a modal window. New, for the delivery notes
// that SaleCondition selects (one line per note, the customer from the last note read);
// edited, the receipt ChargeID read from the server, locked unless it is pending. Each line
// takes at most what its note still owes (the line cap); the footer shows receivable,
// discount and received. The save sends one AA_EditBill/ request and sets SavedFlag.
//
// The workers read into tables of their own and hand them over in one UI step each: the
// label captions, the header (a saved receipt's row or the new-receipt defaults) and the
// lines (the grid from the column settings, the receipt's lines and the lines of the notes).
class TFrm_SS_ChargeEdit1 : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(int ChargeID MEMBER ChargeID)
    Q_PROPERTY(int EditFlag MEMBER EditFlag)
    Q_PROPERTY(int ReadOnlyFlag MEMBER ReadOnlyFlag)
    Q_PROPERTY(QString SaleCondition MEMBER SaleCondition)
    Q_PROPERTY(bool SavedFlag MEMBER SavedFlag)
public:
    explicit TFrm_SS_ChargeEdit1(QWidget *owner = nullptr);
    ~TFrm_SS_ChargeEdit1() override;

    // Set by the opener
    int ChargeID = 0;
    int EditFlag = 0; // 0 new receipt, 1 edit ChargeID
    int ReadOnlyFlag = 0;
    QString SaleCondition; // " saleid=7 or saleid=9"; empty when editing
    // Read by the opener
    bool SavedFlag = false;

    bool HeaderReady = false;
    int PassFlag = 0;

    // Header
    QLabel *LB_BillTitle = nullptr;
    ActivityIndicator *AID_Label = nullptr;
    ActivityIndicator *AID_Cmmon = nullptr;
    QLabel *LB_Date = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QLabel *LB_Code = nullptr;
    QLineEdit *Edit1 = nullptr; // number
    QLineEdit *EditOP = nullptr;
    QLabel *Label1 = nullptr; // 客户名称：
    PopupEdit *Box_Company = nullptr;
    QLineEdit *Edit5 = nullptr; // contact
    QLineEdit *Edit3 = nullptr; // phone
    QLineEdit *Edit4 = nullptr; // address
    PopupEdit *Box_ZG = nullptr;
    PopupEdit *Box_KJ = nullptr;
    PopupEdit *Box_SKR = nullptr;
    PopupEdit *Box_YWY = nullptr;
    PopupEdit *Box_Department = nullptr;
    QComboBox *Edit2 = nullptr; // remark

    // Lines
    DataGrid *cxGrid2 = nullptr;
    DataGrid *cxGDBTV_D1() const { return cxGrid2; }
    QMenu *DetailPop1 = nullptr;
    QAction *N11 = nullptr; // 查看送货单
    QAction *N5 = nullptr;  // 删除一行
    QAction *N13 = nullptr; // 删除全部行
    QAction *N7 = nullptr;  // 导出明细到文件
    QAction *N8 = nullptr;  // 导出收款信息到粘贴板

    // Footer
    CurrencyEdit *Edit12 = nullptr; // receivable
    CurrencyEdit *Edit7 = nullptr;  // discount
    CurrencyEdit *Edit11 = nullptr; // received
    PopupEdit *Box_SKFS = nullptr;
    PopupEdit *Box_Invoice = nullptr;
    QLineEdit *Edit14 = nullptr;   // invoice number
    CurrencyEdit *Edit6 = nullptr; // invoice amount

    // Bottom bar
    QLabel *Label29 = nullptr;
    QComboBox *BoxPrintStyle = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BitBtn4 = nullptr; // 全收
    QPushButton *BitBtn1 = nullptr; // 保存
    QPushButton *BitBtn3 = nullptr; // 退出

    QWidget *PL_OneQuery = nullptr;
    QWidget *PL_TwoQuery = nullptr;
    TFrm_AA_OneQuery *Frm_OneQuery = nullptr;
    TFrm_AA_TwoQuery *Frm_TwoQuery = nullptr;

    // Tables and clients
    MemTable FDM_Master1; // edit: the receipt's header row; new: the chosen notes
    HttpClient NHP_Master1;
    MemTable FDM_Detail1;
    HttpClient NHP_Detail1;
    MemTable FDM_DefaultData;
    HttpClient NHP_DefaultData;
    HttpClient NHP_Edit1;
    MemTable FDM_GridCfg;
    HttpClient NHP_GridCfg;
    MemTable FDM_LabelCfg;
    HttpClient NHP_LabelCfg;

    // Operations
    void FormShow();
    void InitChargeBill();
    void LoadChargeMaster();
    void ShowChargeMaster();
    void StartNewChargeBill();
    void ApplyNewChargeDefaults(const QString &numberText);
    void LoadChargeLinesWorker();
    // The lines of the chosen notes, appended and posted; the notes are in FDM_Master1.
    void AddLinesFromSales();
    void FillChargeCustomer();
    void RecalcChargeTotals();
    // The line cap and the line's amount digits, for every line posted.
    void FDM_Detail1BeforePost(MemTable &lines);
    bool isLocked() const { return m_locked; }

    // Commands
    void BitBtn4Click(); // 全收
    void BitBtn1Click(); // 保存
    void BitBtn3Click(); // 退出
    void N11Click();     // the current line's note, read-only
    void N5Click();
    void N13Click();
    void N7Click();
    void N8Click();
    // Down on the last line: an empty line at the end, stored at once.
    void AppendChargeLine();

    // The save
    void ValidateChargeBill();
    // Sets a calculator box to 0 when it is below 0 (and amtminus is off) or unreadable.
    void ClampNonNegative(CurrencyEdit *box);
    void SaveChargeWorker();
    // Builds and posts the receipt (worker): "" on success, "no" when nothing was sent,
    // otherwise the text to show.
    QString PostChargeBill();
    void PrintSavedChargeBill();
    QString BuildReceiptText() const;

    // The three amounts the save takes, and the header it sends.
    double SaveLineSum = 0.0;
    double SaveReceived = 0.0;
    double SaveDiscount = 0.0;

Q_SIGNALS:
    void headerLoaded();
    void linesLoaded();

public Q_SLOTS:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void buildHeader(QWidget *header);
    void buildFooter(QWidget *footer);
    void connectLookups();
    void showChargeBusy(bool on, const QString &text);
    void lockChargeBill();
    void applyLineLock();
    void customerStepReady();
    ChargeBillHeader takeChargeHeader() const;
    void moveFocusOn(QWidget *from);
    bool gridKey(QKeyEvent *event);
    bool busy() const;
    void closeWhenIdle();

    bool m_shown = false;
    bool m_locked = false;
    FreshBillLine m_freshLine;
    bool m_defaultsApplied = false; // the new-receipt defaults have been set
    bool m_customerPending = false; // the notes wait for them to give the customer
    bool m_closing = false;
    QList<QWidget *> m_enterOrder;
    ChargeBillHeader m_saveHeader;
    QMetaObject::Connection m_idleClose;
};
