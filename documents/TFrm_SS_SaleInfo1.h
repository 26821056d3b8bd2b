#pragma once

#include "documents/FreshBillLine.h"
#include "documents/SaleBillHeader.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class ActivityIndicator;
class BillPricing;
class CurrencyEdit;
class DataGrid;
class PopupColumnDelegate;
class PopupEdit;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QKeyEvent;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TFrm_AA_OneQuery;
class TFrm_AA_TwoQuery;

// The delivery-note editor ("送货单"): the header of customer and delivery data, the line
// grid whose lines are computed as they are stored, the footer with total, discount and
// actual amount, and the buttons. Two hosts embed it: the new-note tab (BillMode 0) and
// the modal window of a saved note (BillMode 1).
//
// Its workers load into tables of their own and hand them over in one UI step: the label
// captions, the header (a saved note's row, or the new-note defaults followed by a copied
// header) and the lines (the grid from the column settings, the note's lines, copied lines).
class TFrm_SS_SaleInfo1 : public QWidget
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
    int PassFlag = 0;                                   // 1: the save audits the note too
    double SaleTotals[SaleBillHeader::TotalCount] = {}; // positions: SaleBillHeader::Total
    bool HeaderReady = true;

    // Header
    QLabel *LB_BillTitle = nullptr;
    ActivityIndicator *AID_Label = nullptr;
    ActivityIndicator *AID_Cmmon = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *Edit1 = nullptr; // number
    QLineEdit *EditOP = nullptr;
    PopupEdit *Box_Company = nullptr;
    QLineEdit *Edit5 = nullptr; // contact
    QLineEdit *Edit3 = nullptr; // phone
    QLineEdit *Edit4 = nullptr; // address
    QLineEdit *Edit8 = nullptr; // contract
    QLineEdit *Edit9 = nullptr; // customer order
    PopupEdit *Box_Batchno = nullptr;
    PopupEdit *Box_Deliverytype = nullptr;
    PopupEdit *Box_Carno = nullptr;
    PopupEdit *Box_ZG = nullptr;
    PopupEdit *Box_YWY = nullptr;
    PopupEdit *Box_Department = nullptr;
    QComboBox *Edit2 = nullptr; // remark
    QLabel *LB_Date = nullptr;
    QLabel *LB_Code = nullptr;
    QLabel *LB_Company = nullptr;

    // Lines
    QPushButton *SpBtAdd = nullptr;
    QPushButton *SpBtDelete = nullptr;
    QToolButton *SpdOperator = nullptr;
    QLabel *LB_Hint = nullptr;
    DataGrid *cxGrid2 = nullptr;
    DataGrid *cxGDBTV_D1() const { return cxGrid2; }
    QMenu *DetailPop1 = nullptr;
    QAction *N1 = nullptr;  // 表格列配置
    QAction *N12 = nullptr; // 产品历史价格
    QAction *N3 = nullptr;  // 新增一行
    QAction *N4 = nullptr;  // 插入一行
    QAction *N5 = nullptr;  // 删除一行
    QAction *N13 = nullptr; // 删除全部行
    QAction *N11 = nullptr; // 批量选择产品
    QAction *N10 = nullptr; // 扫描编号条码
    QAction *N7 = nullptr;  // 导出明细到文件
    QAction *N8 = nullptr;  // 导出发货信息到粘贴板

    // Footer and bottom bar
    CurrencyEdit *Edit12 = nullptr; // total
    CurrencyEdit *Edit7 = nullptr;  // discount
    CurrencyEdit *Edit11 = nullptr; // actual amount
    QLabel *LB_PrintStyle = nullptr;
    QComboBox *BoxPrintStyle = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BitBtn4 = nullptr; // 新单
    QPushButton *BitBtn1 = nullptr; // 保存
    QPushButton *BitBtn3 = nullptr; // 退出

    // Lookup panels, hidden until a box or a popup column drops them down
    QWidget *PL_OneQuery = nullptr;
    QWidget *PL_TwoQuery = nullptr;
    TFrm_AA_OneQuery *Frm_OneQuery = nullptr;
    TFrm_AA_TwoQuery *Frm_TwoQuery = nullptr;

    // Tables and clients
    MemTable FDM_Master1;
    HttpClient NHP_Master1;
    MemTable FDM_Detail1;
    HttpClient NHP_Detail1;
    MemTable FDM_CopyData_M;
    HttpClient NHP_CopyData_M;
    MemTable FDM_CopyData_D;
    HttpClient NHP_CopyData_D;
    MemTable FDM_DefaultData;
    HttpClient NHP_DefaultData;
    HttpClient NHP_Edit1;
    // The window's own copies of its column and label settings.
    MemTable FDM_GridCfg;
    HttpClient NHP_GridCfg;
    MemTable FDM_LabelCfg;
    HttpClient NHP_LabelCfg;

    // The discount and price level of this note's customer.
    BillPricing *Pricing() const { return m_pricing; }

    // Operations
    void InitSaleBill();
    void SaleMasterWorker();
    void ShowSaleMaster();
    void StartNewSaleBill();
    void ApplyNewBillDefaults(const QString &numberText);
    void SaleLinesWorker();
    void ShowSaleBusy(bool on, const QString &text);
    void CopySaleHeader();
    void CopySaleLines();
    // Locks a note that cannot be saved: no line editing, no line commands but the reading ones.
    void LockSaleBill();
    bool isLocked() const { return m_locked; }

    // Lines: a new empty line at the end (or before the current one), stored at once, its
    // first cell edited.
    void AppendSaleLine();
    void InsertSaleLine();
    void FDM_Detail1AfterPost();
    void FDM_Detail1AfterDelete();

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
    void SpBtDeleteClick();
    void N13Click(); // every line, after a question
    void N11Click(); // goods multi-select
    void N10Click(); // barcode scan
    void N12Click(); // price history of the current line's goods
    void N7Click();  // the lines to a file
    void N8Click();  // the delivery text to the clipboard
    void OpenLineGridCfg();
    void LB_HintClick() { OpenLineGridCfg(); }

    // The host window the buttons close and the exports name.
    QWidget *hostWindow() const;

Q_SIGNALS:
    // The header worker and the lines worker have ended (the window is ready to edit).
    void headerLoaded();
    void linesLoaded();
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void buildHeader(QWidget *header);
    void buildLineBar(QWidget *bar);
    void buildFooter(QWidget *footer);
    void connectLookups();
    void setupLookupBox(PopupEdit *box);
    void bindLineColumn(int column, const QString &field, int picker, PopupColumnDelegate *delegate);
    void moveFocusOn(QWidget *from);
    bool gridKey(QKeyEvent *event);
    void applyLineLock();
    void clearHeader();
    void showHeaderRow(const MemTable &row);
    void noteWorkerEnded();
    void addSaleLine(bool beforeCurrent);
    SaleBillHeader takeSaleHeader() const;
    void closeHostWhenIdle();

    BillPricing *m_pricing = nullptr;
    bool m_locked = false;
    FreshBillLine m_freshLine;
    int m_noteWorkers = 0;      // header and lines workers running
    bool m_initPending = false; // a restart waits for them
    QList<QWidget *> m_enterOrder;
    SaleBillHeader m_saveHeader; // what the running save sends
    QMetaObject::Connection m_idleClose;
};
