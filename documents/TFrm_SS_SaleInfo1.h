#pragma once

#include "documents/BillEditor.h"
#include "documents/SaleBillHeader.h"

#include <QWidget>

class BillPricing;
class PopupColumnDelegate;
class QToolButton;

// The delivery-note editor ("送货单"): the header of customer and delivery data, the line
// grid whose lines are computed as they are stored, the footer with total, discount and
// actual amount, and the buttons. Two hosts embed it: the new-note tab (BillMode 0) and
// the modal window of a saved note (BillMode 1).
//
// Its workers load into tables of their own and hand them over in one UI step: the label
// captions, the header (a saved note's row, or the new-note defaults followed by a copied
// header) and the lines (the grid from the column settings, the note's lines, copied lines).
class TFrm_SS_SaleInfo1 : public QWidget, public BillEditor
{
    Q_OBJECT
public:
    explicit TFrm_SS_SaleInfo1(QWidget *parent = nullptr);
    ~TFrm_SS_SaleInfo1() override;

    // State
    int SaleID = 0;
    int BillMode = 0;                                   // 0 new note, 1 saved note
    int ReadOnlyFlag = 0;                               // 1: the host shows the note read-only
    int SavedFlag = 0;                                  // 1 after a saved note was saved
    double SaleTotals[SaleBillHeader::TotalCount] = {}; // positions: SaleBillHeader::Total
    bool HeaderReady = true;

    // Header, besides the shared fields (Edit5 contact, Edit3 phone, Edit4 address)
    QLineEdit *Edit8 = nullptr; // contract
    QLineEdit *Edit9 = nullptr; // customer order
    PopupEdit *Box_Batchno = nullptr;
    PopupEdit *Box_Deliverytype = nullptr;
    PopupEdit *Box_Carno = nullptr;
    QLabel *LB_Company = nullptr;

    // Lines; the line menu besides N5, N13, N7 and N8 (导出发货信息到粘贴板)
    QPushButton *SpBtAdd = nullptr;
    QPushButton *SpBtDelete = nullptr;
    QToolButton *SpdOperator = nullptr;
    QLabel *LB_Hint = nullptr;
    QAction *N1 = nullptr;  // 表格列配置
    QAction *N12 = nullptr; // 产品历史价格
    QAction *N3 = nullptr;  // 新增一行
    QAction *N4 = nullptr;  // 插入一行
    QAction *N11 = nullptr; // 批量选择产品
    QAction *N10 = nullptr; // 扫描编号条码

    // Footer (Edit12 total, Edit7 discount, Edit11 actual amount) and bottom bar (BitBtn4 新单)
    QLabel *LB_PrintStyle = nullptr;

    // The copies a new note starts from
    MemTable FDM_CopyData_M;
    HttpClient NHP_CopyData_M;
    MemTable FDM_CopyData_D;
    HttpClient NHP_CopyData_D;
    // The goods of a code typed into a line
    MemTable FDM_TypedGoods;
    HttpClient NHP_TypedGoods;

    // The discount and price level of this note's customer.
    BillPricing *Pricing() const { return m_pricing; }

    // Operations
    void InitSaleBill();
    void SaleMasterWorker();
    void ShowSaleMaster();
    void StartNewSaleBill();
    void ApplyNewBillDefaults(const QString &numberText);
    // keepLines: the grid is rebuilt around the lines as they stand (after a change of the
    // column settings while lines wait to be saved).
    void SaleLinesWorker(bool keepLines = false);
    void ShowSaleBusy(bool on, const QString &text);
    void CopySaleHeader();
    void CopySaleLines();
    // Locks a note that cannot be saved: no line editing, no line commands but the reading ones.
    void LockSaleBill();

    // Lines: a new empty line at the end (or before the current one), stored at once, its
    // first cell edited.
    void AppendSaleLine();
    void InsertSaleLine();
    // A code or barcode typed into the goods-code cell of a line: the goods in use with that
    // code or barcode fill the line as a pick does; without such goods a message, and the
    // line gets back the code it held, `before` (unless the account set keeps typed texts).
    void TakeTypedGoodsCode(int row, const QString &text, const QString &before);

    // Totals and the save
    void RecalcSaleTotals();
    void BitBtn1Click();
    void ValidateSaleBill();
    void SaveSaleBillWorker();
    // Builds and posts the note (worker): the reply's msg, the failure text, or "no" when
    // there is nothing to send.
    QString PostSaleBill();
    void PrintSavedSaleBill();

    // The delivery text of the note as it stands in the editor.
    QString BuildDeliveryText() const;

    // Handlers
    void BitBtn4Click();
    void BitBtn3Click();
    void SpBtDeleteClick() { N5Click(); }
    void N11Click(); // goods multi-select
    void N10Click(); // barcode scan
    void N12Click(); // price history of the current line's goods
    void OpenLineGridCfg();
    void LB_HintClick() { OpenLineGridCfg(); }

    // The host window the buttons close and the exports name.
    QWidget *hostWindow() const override;

Q_SIGNALS:
    // The header worker and the lines worker have ended (the window is ready to edit).
    void headerLoaded();
    void linesLoaded();
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void moveFocusOn(QWidget *from) override;
    bool gridKey(QKeyEvent *event) override;
    QString clipboardText() const override { return BuildDeliveryText(); }
    void saveThenClose() override;

private:
    void buildUi();
    void buildHeader(QWidget *header);
    void buildLineBar(QWidget *bar);
    void buildFooter(QWidget *footer);
    void connectLookups();
    void bindLineColumn(int column, const QString &field, int picker, PopupColumnDelegate *delegate);
    void showSaleHeaderRow(const MemTable &row);
    void noteWorkerEnded();
    void addSaleLine(bool beforeCurrent);
    SaleBillHeader takeSaleHeader() const;
    void closeHostWhenIdle();

    BillPricing *m_pricing = nullptr;
    int m_noteWorkers = 0;       // header and lines workers running
    bool m_initPending = false;  // a restart waits for them
    bool m_startPending = false; // the note being started is clean once its workers end
    SaleBillHeader m_saveHeader; // what the running save sends
    QMetaObject::Connection m_idleClose;
};
