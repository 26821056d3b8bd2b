#pragma once

#include "documents/BillEditor.h"
#include "documents/ChargeBillHeader.h"

#include <QDialog>

// "收款单": a receipt written or changed in a modal window. New, for the delivery notes
// that SaleCondition selects (one line per note, the customer from the last note read);
// edited, the receipt ChargeID read from the server, locked unless it is pending. Each line
// takes at most what its note still owes (the line cap); the footer shows receivable,
// discount and received. The save sends one AA_EditBill/ request and sets SavedFlag.
//
// The workers read into tables of their own and hand them over in one UI step each: the
// label captions, the header (a saved receipt's row or the new-receipt defaults) and the
// lines (the grid from the column settings, the receipt's lines and the lines of the notes).
class TFrm_SS_ChargeEdit1 : public QDialog, public BillEditor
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

    // Header, besides the shared fields (Edit5 contact, Edit3 phone, Edit4 address)
    QLabel *Label1 = nullptr; // 客户名称：
    PopupEdit *Box_KJ = nullptr;
    PopupEdit *Box_SKR = nullptr;

    // Lines; the line menu besides N5, N13, N7 and N8 (导出收款信息到粘贴板)
    QAction *N11 = nullptr; // 查看送货单

    // Footer, besides Edit12 receivable, Edit7 discount and Edit11 received
    PopupEdit *Box_SKFS = nullptr;
    PopupEdit *Box_Invoice = nullptr;
    QLineEdit *Edit14 = nullptr;   // invoice number
    CurrencyEdit *Edit6 = nullptr; // invoice amount

    // Bottom bar (BitBtn4 全收)
    QLabel *Label29 = nullptr;

    // FDM_Master1 holds, editing, the receipt's header row; new, the chosen notes.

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

    // Commands
    void BitBtn4Click(); // 全收
    void BitBtn1Click(); // 保存
    void BitBtn3Click(); // 退出
    void N11Click();     // the current line's note, read-only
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
    bool gridKey(QKeyEvent *event) override;
    void saveThenClose() override { BitBtn1Click(); }
    QString clipboardText() const override { return BuildReceiptText(); }

private:
    void buildUi();
    void buildHeader(QWidget *header);
    void buildFooter(QWidget *footer);
    void connectLookups();
    void lockChargeBill();
    void customerStepReady();
    ChargeBillHeader takeChargeHeader() const;
    bool busy() const;
    void closeWhenIdle();

    bool m_shown = false;
    bool m_defaultsApplied = false; // the new-receipt defaults have been set
    bool m_customerPending = false; // the notes wait for them to give the customer
    bool m_fillingLines = false;    // the editor itself sets the amounts (notes, take-all)
    int m_loadsRunning = 0;         // the header and lines loads; the receipt is clean once both end
    void loadEnded();
    ChargeBillHeader m_saveHeader;
    QMetaObject::Connection m_idleClose;
};
