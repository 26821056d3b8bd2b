/*
 * Runs the delivery note editor that sits inside a host window. InitSaleBill prepares the controls
 * and starts a header worker and a lines worker; m_noteWorkers counts them, and noteWorkerEnded
 * marks the note clean when the last one ends, or carries out a restart asked for meanwhile. A
 * copy request in the session adds the reading of another note to a new one. Saving goes from
 * BitBtn1Click through ValidateSaleBill, which fills SaleTotals and m_saveHeader, to
 * SaveSaleBillWorker and PostSaleBill. Afterwards the host is asked to close or the next note
 * begins.
 */
#include "documents/TFrm_SS_SaleInfo1.h"

#include "core/session/AccountSettings.h"
#include "core/sales/BillPricing.h"
#include "core/sales/CalcSaleLine.h"
#include "core/sales/FillGoodsLine.h"
#include "core/grid/GridNumericCell.h"
#include "core/runtime/MessageSink.h"
#include "core/numbers/NumberText.h"
#include "core/grid/OpenGridCfg.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/session/TextHelpers.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "documents/BillClipboardText.h"
#include "documents/BillEditRequest.h"
#include "documents/BillHeaderLayout.h"
#include "documents/BillLineCommands.h"
#include "documents/BillValues.h"
#include "documents/TFrm_Clt_ScanBarcode1.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PopupColumnDelegate.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The lines worker reads the column settings under this name and OpenLineGridCfg opens the dialog
// with it, so both must use the same text.
const QString kSaleInfoLineGrid = QStringLiteral("送货查询明细1");
const QString kSaleInfoLabelSet = QStringLiteral("送货查询主项");
// Goes to ApplyNewBillDefaults as the number text of a new note and to postBill when the note is
// saved. Both places must use the same text.
const QString kSaleInfoDefaultNumber = QStringLiteral("系统默认单号");

// A popup line column: the dictionary its one-level panel lists.
struct SaleInfoLineLookup
{
    // The texts must be ASCII literals: bindLineColumn wraps the pointers in QLatin1String inside
    // a handler that runs long after the call.
    const char *field;
    const char *table;
    const char *key;
};
// A further dictionary column needs one more row here. bindLineColumn finds the row by the grid's
// field name and sets up the panel from its table and key.
const SaleInfoLineLookup kSaleInfoLineLookups[] = {
    {"texture_name", "aa_texture", "textureid"},
    {"parea_name", "aa_parea", "pareaid"},
    {"unit_name", "aa_unit", "unitid"},
    {"brand_name", "aa_brand", "brandid"},
    {"color_name", "aa_color", "colorid"},
    {"store_name", "aa_store", "storeid"},
    {"packingtype_name", "aa_packingtype", "packingtypeid"},
    {"approvalno_name", "aa_approvalno", "approvalnoid"},
};

// The header row (v_ss_sale) or the lines (ss_saledetail) of one note, all rows at once.
void saleInfoRead(MemTable &rows, HttpClient &client, bool lines, int saleId)
{
    // Lines come in the order of saledetailid, the header by its single id. Both reads select by
    // saleid, which is why one function serves the loaded note and the copied one.
    SrvGetPackData(rows, client, 0, lines ? QStringLiteral("ss_saledetail a") : QStringLiteral("v_ss_sale a"),
                   QStringLiteral("*"),
                   lines ? QStringLiteral("saledetailid asc") : QStringLiteral("saleid asc"), 1,
                   QStringLiteral("saleid=") + QString::number(saleId));
}

// The end of a worker that took the session's copy request (copyId, 0 for none): the
// request is cleared, unless another one has been asked for while it ran.
std::function<void()> saleInfoCopyTaken(int Session::*request, int copyId)
{
    // If the worker took note 15 and the session still says 15, the request becomes 0. If it says
    // 22 by then, it stays for the next new note. The member pointer lets the header and the lines
    // requests share this code.
    return [request, copyId] {
        if (copyId > 0 && session().*request == copyId)
            session().*request = 0;
    };
}

} // namespace

// The order matters: buildUi makes the boxes, buildLookupPanels the panels, and connectLookups
// joins the two. No note is loaded here; that starts with InitSaleBill.
TFrm_SS_SaleInfo1::TFrm_SS_SaleInfo1(QWidget *parent) : QWidget(parent), BillEditor(this)
{
    setObjectName(QStringLiteral("Frm_SS_SaleInfo1"));
    setWindowTitle(QStringLiteral("送货单"));
    m_pricing = BillPricing::attach(this);
    setupClients({&NHP_CopyData_M, &NHP_CopyData_D, &NHP_TypedGoods});

    buildUi();
    buildLookupPanels();
    connectLookups();

    // Construction: shared styles, the line calculation, the amount formats, the captions.
    SavedFlag = 0;
    setupLineGrid(&DrawNumericCell);
    // From here on posting a line computes its figures. The code that adds, copies or fills lines
    // relies on this and sets just the input fields.
    BindSaleLineCalc(FDM_Detail1);
    // The two names are the object names given to the header and footer panels in buildUi;
    // renaming a panel there means changing it here too.
    startLabelWorker(kSaleInfoLabelSet, {"Panel_Head", "Panel_Foot"});
}

TFrm_SS_SaleInfo1::~TFrm_SS_SaleInfo1()
{
    // The grid is a child widget and is deleted with the QWidget base. It lets go of the line
    // table first, so it cannot reach the table while the editor is being taken down.
    cxGrid2->setTable(nullptr);
}

// --- Layout ------------------------------------------------------------------------------

void TFrm_SS_SaleInfo1::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("Panel_Head"));
    buildHeader(header);
    layout->addWidget(header);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel_LineBar"));
    buildLineBar(bar);
    layout->addWidget(bar);

    makeLineGrid();
    layout->addWidget(cxGrid2, 1);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("Panel_Foot"));
    buildFooter(footer);
    layout->addWidget(footer);

    layout->addWidget(buildBottomBar("LB_FixedFlagPrintStyle", QStringLiteral("新单(&N)"), LB_PrintStyle));
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::BitBtn4Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::BitBtn3Click);
    // A plain click clears the flag that saveThenClose sets. If such a save was refused, the flag
    // would otherwise still stand and the next ordinary save would close the window.
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        m_closeAfterSave = false;
        BitBtn1Click();
    });

    // The order in which Enter moves through the boxes. Edit12 is not part of it and gets its own
    // step in moveFocusOn.
    setEnterWalk({DateTimePicker1, Edit1, EditOP, Box_Company, Edit5, Edit3, Edit4, Edit8, Edit9, Box_Batchno,
                  Box_Deliverytype, Box_Carno, Box_ZG, Box_YWY, Box_Department, Edit2, Edit7, Edit11});
}

// buildHeaderTop places the first two rows; rows 3 to 5 are added here by row and column, with
// columns counted from 0. The label names given along with the boxes identify the captions.
void TFrm_SS_SaleInfo1::buildHeader(QWidget *header)
{
    QFont font = header->font();
    font.setPointSize(18);
    // Row 1: the two small indicators, date, number, operator; row 2: customer, contact,
    // phone, address.
    const BillHeaderLayout h = buildHeaderTop(
        header, {QStringLiteral("送货单"), font, u"送货日期：", u"送货单号：", "LB_Company"}, LB_Company);

    // Row 3: contract, customer order, batch, delivery way.
    Edit8 = h.addLine(3, 0, "Edit8", 50, "LB_Pactno", u"合同号码：");
    Edit9 = h.addLine(3, 1, "Edit9", 50, "LB_Orderno", u"客户订单：");
    Box_Batchno = h.addBox(3, 2, "Box_Batchno", "LB_Batchno", u"送货批号：");
    Box_Deliverytype = h.addBox(3, 3, "Box_Deliverytype", "LB_Deliverytype", u"交货方式：");

    // Row 4: car, supervisor, salesman, department.
    Box_Carno = h.addBox(4, 0, "Box_Carno", "LB_Carno", u"送货车号：");
    Box_ZG = h.addBox(4, 1, "Box_ZG", "LB_ZG", u"主管：");
    Box_YWY = h.addBox(4, 2, "Box_YWY", "LB_YWY", u"业务员：");
    Box_Department = h.addBox(4, 3, "Box_Department", "LB_Department", u"业务部门：");

    // Row 5: the remark, three columns wide.
    Edit2 = h.addRemark(5, 0, 3);

    // Enter on the list itself walks on as well; the customer box's size sets the print box's.
    Edit2->installEventFilter(this);
    Box_Company->installEventFilter(this);
}

void TFrm_SS_SaleInfo1::buildLineBar(QWidget *bar)
{
    auto *l = new QHBoxLayout(bar);
    l->setContentsMargins(0, 0, 0, 0);
    SpBtAdd = new QPushButton(QStringLiteral("添加(&A)"), bar);
    SpBtAdd->setObjectName(QStringLiteral("SpBtAdd"));
    SpBtDelete = new QPushButton(QStringLiteral("删除(&D)"), bar);
    SpBtDelete->setObjectName(QStringLiteral("SpBtDelete"));
    SpdOperator = new QToolButton(bar);
    SpdOperator->setObjectName(QStringLiteral("SpdOperator"));
    SpdOperator->setText(QStringLiteral("其它操作"));
    LB_Hint = new QLabel(QStringLiteral("提示：表格中的产品字段可以自定义配置"), bar);
    LB_Hint->setObjectName(QStringLiteral("LB_Hint"));
    LB_Hint->setToolTip(QStringLiteral("点我进行配置"));
    LB_Hint->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so eventFilter watches for the mouse release.
    LB_Hint->installEventFilter(this);
    LB_Hint->hide();
    l->addWidget(SpBtAdd);
    l->addWidget(SpBtDelete);
    l->addWidget(SpdOperator);
    l->addWidget(LB_Hint);
    l->addStretch(1);

    makeLineMenu();
    N1 = addLineAction("N1", u"表格列配置");
    N12 = addLineAction("N12", u"产品历史价格");
    DetailPop1->addSeparator();
    N3 = addLineAction("N3", u"新增一行", QKeySequence(Qt::CTRL | Qt::Key_A));
    N4 = addLineAction("N4", u"插入一行", QKeySequence(Qt::CTRL | Qt::Key_I));
    addDeleteActions();
    DetailPop1->addSeparator();
    N11 = addLineAction("N11", u"批量选择产品", QKeySequence(Qt::Key_F2));
    N10 = addLineAction("N10", u"扫描编号条码", QKeySequence(Qt::Key_F3));
    DetailPop1->addSeparator();
    addExportActions(u"导出发货信息到粘贴板");

    connect(SpdOperator, &QToolButton::clicked, this, [this] { PopupBelow(SpdOperator, DetailPop1); });
    connect(SpBtDelete, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::SpBtDeleteClick);
    connect(N1, &QAction::triggered, this, &TFrm_SS_SaleInfo1::OpenLineGridCfg);
    // The button and the menu item with its shortcut share one slot, so the test for a locked note
    // in addSaleLine covers both.
    connect(SpBtAdd, &QPushButton::clicked, this, &TFrm_SS_SaleInfo1::AppendSaleLine);
    connect(N3, &QAction::triggered, this, &TFrm_SS_SaleInfo1::AppendSaleLine);
    connect(N4, &QAction::triggered, this, &TFrm_SS_SaleInfo1::InsertSaleLine);
    connect(N11, &QAction::triggered, this, &TFrm_SS_SaleInfo1::N11Click);
    connect(N10, &QAction::triggered, this, &TFrm_SS_SaleInfo1::N10Click);
    connect(N12, &QAction::triggered, this, &TFrm_SS_SaleInfo1::N12Click);
}

// The total and the actual amount are read-only because they are computed from the lines and the
// discount. The discount is the one amount typed here.
void TFrm_SS_SaleInfo1::buildFooter(QWidget *footer)
{
    auto *l = new QHBoxLayout(footer);
    l->setContentsMargins(0, 0, 0, 0);
    // Returns the label with the box, because the actual amount also needs its label coloured and
    // set in bold.
    auto amount = [footer, l](const char *labelName, const char16_t *caption, const char *name) {
        auto *lb = new QLabel(QString::fromUtf16(caption), footer);
        lb->setObjectName(QLatin1String(labelName));
        auto *e = new CurrencyEdit(footer);
        e->setObjectName(QLatin1String(name));
        e->setMinimumHeight(26);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->addWidget(lb);
        l->addWidget(e, 1);
        return std::pair{lb, e};
    };
    l->addStretch(2);
    Edit12 = amount("LB_TotalAmt", u"总金额：", "Edit12").second;
    Edit12->setReadOnly(true);
    Edit7 = amount("LB_DiscAmt", u"优惠金额：", "Edit7").second;
    auto [factLabel, fact] = amount("LB_FactAmt", u"实际金额：", "Edit11");
    Edit11 = fact;
    Edit11->setReadOnly(true);
    BillHeaderLayout::setColour(factLabel, QPalette::WindowText, Qt::red);
    QFont bold = factLabel->font();
    bold.setBold(true);
    factLabel->setFont(bold);
    Edit11->setFont(bold);
    BillHeaderLayout::setColour(Edit11, QPalette::Text, Qt::red);
    for (CurrencyEdit *e : {Edit12, Edit7, Edit11})
        e->installEventFilter(this);
    // HeaderReady is false while ShowSaleMaster or ApplyNewBillDefaults fills the boxes. A
    // discount set by them does not recompute the footer from a header that is half filled.
    connect(Edit7, &CurrencyEdit::valueChanged, this, [this] {
        if (HeaderReady)
            RecalcSaleTotals();
    });
}

// The boxes with one-level lists share PL_OneQuery, and the staff and customer boxes share
// PL_TwoQuery. A shared panel has to be set up for its box each time it opens.
void TFrm_SS_SaleInfo1::connectLookups()
{
    for (PopupEdit *b : {Box_Batchno, Box_Deliverytype, Box_Carno, Box_Department})
        setupLookupBox(b, PL_OneQuery);
    for (PopupEdit *b : {Box_ZG, Box_YWY})
        setupLookupBox(b, PL_TwoQuery);
    // Edit5, Edit3 and Edit4 are handed over with the customer box, so that the pick can fill the
    // contact, phone and address as well.
    connect(Box_Company, &PopupEdit::initPopup, this, [this] {
        SetupTwoQuery(Frm_TwoQuery, 0, nullptr, nullptr, nullptr, QString(), PL_TwoQuery, Box_Company, Edit5,
                      Edit3, Edit4, nullptr, nullptr, nullptr, nullptr, nullptr, QStringLiteral("aa_company"),
                      QStringLiteral("companyid"), QStringLiteral("*"), QStringLiteral("companyid"),
                      QString());
    });
    // Both staff boxes read the same kind of list, narrowed by a flag. The salesman's box also
    // passes the department box along.
    connectStaffBox(Box_ZG, QStringLiteral("zg_flag=1"), nullptr, false);
    connectStaffBox(Box_YWY, QStringLiteral("ywy_flag=1"), Box_Department, false);
    connectDictionaryBox(Box_Department, "aa_department", "departmentid");
    connectDictionaryBox(Box_Batchno, "aa_batchno", "batchnoid");
    connectDictionaryBox(Box_Deliverytype, "aa_deliverytype", "deliverytypeid");
    connectDictionaryBox(Box_Carno, "aa_carno", "carnoid");
}

// Called for the popup columns while the lines worker builds the grid, so the handlers are set
// anew after each change of the column settings.
void TFrm_SS_SaleInfo1::bindLineColumn(int, const QString &field, int picker, PopupColumnDelegate *delegate)
{
    // Picker 0 gets the one-level panel, 1 the two-level panel, and another value none.
    delegate->setPopupControl(picker == 0 ? PL_OneQuery : picker == 1 ? PL_TwoQuery : nullptr);
    if (field == QLatin1String("tablecode")) {
        delegate->setInitHandler([this](const QModelIndex &, PopupEdit *editor) {
            SetupTwoQuery(Frm_TwoQuery, 1, &FDM_Detail1, cxGrid2, cxGrid2, QStringLiteral("tablecode"),
                          PL_TwoQuery, Box_Company, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr, QStringLiteral("aa_goods"), QStringLiteral("goodsid"),
                          QStringLiteral("*"), QStringLiteral("goodsid"), QString());
            // What was typed into the cell is what the operator looks for.
            if (editor && editor->isModified() && !editor->text().trimmed().isEmpty())
                Frm_TwoQuery->Edit1->setText(editor->text().trimmed());
        });
        // After the editor has closed: the lookup may show a message and rewrites the line.
        delegate->setTypedHandler([this](const QModelIndex &cell, const QString &text) {
            // The cell's own row (a click on another line moves the current row first). The
            // text is held in the line meanwhile, so that a fresh line left by that click stays.
            const int row = cxGrid2->gridModel()->tableRow(cell.row());
            // The old code is kept so that TakeTypedGoodsCode can put it back when the typed one
            // is not found.
            const QString before = cell.data(Qt::EditRole).toString();
            cxGrid2->model()->setData(cell, text, Qt::EditRole);
            // The table row is captured instead of the model index, which may no longer be valid
            // when the queued call runs. With this as the context object, the call is dropped if
            // the editor is destroyed first.
            QMetaObject::invokeMethod(
                this, [this, row, text, before] { TakeTypedGoodsCode(row, text, before); },
                Qt::QueuedConnection);
        });
        return;
    }
    // A column that is not in the table keeps its popup control but gets no handler here.
    for (const SaleInfoLineLookup &l : kSaleInfoLineLookups) {
        if (field != QLatin1String(l.field))
            continue;
        delegate->setInitHandler([this, l](const QModelIndex &, PopupEdit *) {
            SetupOneQuery(Frm_OneQuery, 1, &FDM_Detail1, cxGrid2, cxGrid2, QLatin1String(l.field),
                          PL_OneQuery, nullptr, QLatin1String(l.table), QLatin1String(l.key),
                          QStringLiteral("*"), QLatin1String(l.key), QString());
        });
        return;
    }
}

// Without a parent the editor is its own host. closeHostWhenIdle needs the host to see whether
// workers registered for it are still running.
QWidget *TFrm_SS_SaleInfo1::hostWindow() const
{
    return parentWidget() ? parentWidget() : const_cast<TFrm_SS_SaleInfo1 *>(this);
}

// --- Start of a note ---------------------------------------------------------------------

void TFrm_SS_SaleInfo1::InitSaleBill()
{
    // A restart while this note's workers still run waits for them: a second header
    // worker must not interleave with the first.
    if (m_noteWorkers > 0) {
        // noteWorkerEnded calls this method again once the count is back at 0. Several restarts
        // asked for in the meantime become a single one.
        m_initPending = true;
        return;
    }
    const AccountSettings &a = accountSettings();
    // 1. The customer box: typed freely, or picked.
    if (a.input_companyname) {
        // Without a popup control the customer name is typed; otherwise the box is read-only and
        // takes a picked customer.
        Box_Company->setPopupControl(nullptr);
        Box_Company->setTextReadOnly(false);
        // The last character of the caption is its colon: a caption such as 客户名称： gives 请输入客户名称.
        Box_Company->setPlaceholderText(QStringLiteral("请输入") + DropLastChar(LB_Company->text()));
    } else {
        Box_Company->setPopupControl(PL_TwoQuery);
        Box_Company->setTextReadOnly(true);
        Box_Company->setPlaceholderText(QString());
    }
    // 2. The print box by the print right.
    const bool mayPrint = HasRight(QStringLiteral("0101311"));
    CheckBox1->setEnabled(mayPrint);
    // Without the print right the box is also unticked, because the save looks at the tick and not
    // at the right.
    CheckBox1->setChecked(mayPrint && a.defaultprint);
    // 3. and 4. Date and number as the settings allow.
    applyDateCodeSettings();

    // The lock left by an earlier note is lifted before the workers start. ShowSaleMaster sets it
    // again if the loaded note may not be changed.
    m_locked = false;
    // Tells noteWorkerEnded to mark the note clean. OpenLineGridCfg starts the lines worker
    // without this flag, so a change of columns does not make unsaved entries look saved.
    m_startPending = true;
    for (QAction *item : {N1, N3, N4, N5, N13, N11, N10})
        item->setEnabled(true);
    SpBtAdd->setEnabled(true);
    SpBtDelete->setEnabled(true);
    const bool newNote = BillMode == 0;
    // Print style, print box and 新单 belong to new notes: a changed note closes after its save,
    // with no printing and no next note.
    LB_PrintStyle->setVisible(newNote);
    BoxPrintStyle->setVisible(newNote);
    CheckBox1->setVisible(newNote);
    BitBtn4->setVisible(newNote);
    // 5. and 6. The header worker and the lines worker, side by side.
    if (newNote) {
        // Has to happen before SaleLinesWorker, which copies SaleID when it starts. After a saved
        // note the old id would otherwise bring that note's lines into the new one.
        SaleID = 0;
        StartNewSaleBill();
    } else {
        SaleMasterWorker();
    }
    SaleLinesWorker();
}

void TFrm_SS_SaleInfo1::noteWorkerEnded()
{
    // With both workers running the count goes 2, 1, 0. The first to end returns here and the
    // second does the rest.
    if (--m_noteWorkers > 0)
        return;
    // A waiting restart comes before marking clean, as InitSaleBill replaces the contents and sets
    // m_startPending again.
    if (m_initPending) {
        m_initPending = false;
        InitSaleBill();
        return;
    }
    // Both workers change what is shown. Marking the note clean after just one of them would make
    // the other's loading look like an edit by the operator.
    if (m_startPending) {
        m_startPending = false;
        markClean();
    }
}

void TFrm_SS_SaleInfo1::SaleMasterWorker()
{
    ++m_noteWorkers;
    // Copied before the worker starts, so the read keeps its id whatever happens to SaleID.
    const int saleId = SaleID;
    HeaderJob job;
    job.read = [this, saleId](MemTable &row) { saleInfoRead(row, NHP_Master1, false, saleId); };
    job.show = [this](MemTable &row) {
        FDM_Master1.takeRows(std::move(row));
        ShowSaleMaster();
    };
    job.end = [this] {
        // The signal goes out before the count is lowered, so listeners see the loaded header
        // before a waiting restart can replace it.
        Q_EMIT headerLoaded();
        noteWorkerEnded();
    };
    runHeaderWorker(std::move(job));
}

// Shows the loaded row with HeaderReady off, then sets the buttons and locks the note if needed. A
// note may be saved when its row was found, the opener did not ask for read-only and billstate is
// 0.
void TFrm_SS_SaleInfo1::ShowSaleMaster()
{
    if (BillMode != 1)
        return;
    HeaderReady = false;
    const bool found = showSavedHeader();
    if (found)
        showSaleHeaderRow(FDM_Master1);
    // A note that could not be read cannot be saved: the save would compare against nothing.
    const bool saveable = found && ReadOnlyFlag != 1 && BillRowNumber(FDM_Master1, "billstate") == 0;
    showSavedBottomBar(saveable);
    LB_PrintStyle->hide();
    BitBtn4->hide();
    HeaderReady = true;
    if (!saveable)
        LockSaleBill();
    // The message comes last, when the note is already locked.
    if (!found)
        ShowInfo(QStringLiteral("读取单据失败，当前单据不能保存！"));
}

void TFrm_SS_SaleInfo1::showSaleHeaderRow(const MemTable &m)
{
    // Besides the shared fields: the delivery data and the customer's pricing, what a loaded
    // and a copied note both show.
    Edit8->setText(BillRowText(m, "pactno"));
    Edit9->setText(BillRowText(m, "m_orderno"));
    Box_Batchno->setText(BillRowText(m, "shph_name"));
    Box_Deliverytype->setText(BillRowText(m, "jhfs_name"));
    Box_Carno->setText(BillRowText(m, "shch_name"));
    // New lines take CurDisc as their discount, and TakeTypedGoodsCode passes both values to
    // FillGoodsLine. If they did not come along, lines added to a loaded or copied note would be
    // priced for another customer.
    m_pricing->CurDisc = BillRowNumber(m, "by_disc");
    m_pricing->CurUsePrice = int(BillRowNumber(m, "by_useprice"));
}

// InitSaleBill undoes this by enabling the same items. An item added to this list has to be added
// there too, or it stays disabled in the next note.
void TFrm_SS_SaleInfo1::LockSaleBill()
{
    lockLines();
    for (QAction *item : {N1, N3, N4, N11, N10})
        item->setEnabled(false);
    SpBtAdd->setEnabled(false);
    SpBtDelete->setEnabled(false);
}

// Without a copy request the job has just its start step, the defaults. With one, a second step
// reads the other note's header and shows it.
void TFrm_SS_SaleInfo1::StartNewSaleBill()
{
    ++m_noteWorkers;
    // Taken once at the start: the read and the release must speak of the same note, even if the
    // session is given another request meanwhile.
    const int copyId = session().CopyHeadSaleID;
    HeaderJob job;
    // The defaults come first, in the step before the copy is read: the copied header
    // always lands on top of them.
    job.start = [this] { ApplyNewBillDefaults(kSaleInfoDefaultNumber); };
    if (copyId > 0) {
        job.read = [this, copyId](MemTable &row) { saleInfoRead(row, NHP_CopyData_M, false, copyId); };
        job.show = [this](MemTable &row) {
            FDM_CopyData_M.takeRows(std::move(row));
            CopySaleHeader();
        };
    }
    job.end = [this] {
        Q_EMIT headerLoaded();
        noteWorkerEnded();
    };
    // Clearing the request keeps the next new note, such as the one begun after a save, from being
    // filled with the same copy again.
    job.release = saleInfoCopyTaken(&Session::CopyHeadSaleID, copyId);
    runHeaderWorker(std::move(job));
}

// Also runs when a new note follows a saved one, so fields without a default must be emptied here
// or they would show the previous note's values.
void TFrm_SS_SaleInfo1::ApplyNewBillDefaults(const QString &numberText)
{
    HeaderReady = false;
    const Session &s = session();
    applyHeaderDefaults(numberText);
    for (QLineEdit *e : {Edit8, Edit9})
        e->clear();
    Box_Batchno->setText(s.DefBatchNo);
    Box_Deliverytype->setText(s.DefDeliveryType);
    Box_Carno->setText(s.DefCarNo);
    // Drops the previous customer's discount and price choice, which would otherwise go into the
    // first lines of the new note.
    m_pricing->reset();
    BitBtn1->setEnabled(true);
    fillPrintStyles(PrintCfgTable::SaleEditorBoxSql);
    HeaderReady = true;
}

// If the copied note could not be read or has no row, the defaults stay as they are. The table is
// closed in both cases.
void TFrm_SS_SaleInfo1::CopySaleHeader()
{
    const MemTable &m = FDM_CopyData_M;
    if (m.isActive() && !m.isEmpty()) {
        showHeaderRow(m);
        showSaleHeaderRow(m);
    }
    FDM_CopyData_M.close();
}

// --- Lines -------------------------------------------------------------------------------

void TFrm_SS_SaleInfo1::ShowSaleBusy(bool on, const QString &text)
{
    showLinesBusy(on, text);
    if (on)
        return;
    // When the wait ends, after a successful or a failed save, the operator is back in the
    // customer box with the caret behind the text.
    Box_Company->setFocus();
    Box_Company->moveCaretToEnd();
}

// With keepLines the worker rebuilds the columns around the lines already in the table. Otherwise
// it reads the note's lines, and after them those of a note to be copied.
void TFrm_SS_SaleInfo1::SaleLinesWorker(bool keepLines)
{
    ++m_noteWorkers;
    const int saleId = SaleID;
    // Kept lines rule out a copy, which would be appended below them.
    const int copyId = keepLines ? 0 : session().CopyLineSaleID;
    LinesJob job;
    job.keepLines = keepLines;
    job.gridName = kSaleInfoLineGrid;
    job.windowClass = QStringLiteral("TFrm_SS_SaleInfo1");
    job.bindPopup = [this](int column, const GridColumn &spec, PopupColumnDelegate *delegate) {
        bindLineColumn(column, spec.fieldName, spec.popupPicker, delegate);
    };
    // The same read serves a new note, for which InitSaleBill has set SaleID to 0.
    job.read = [this, saleId](MemTable &lines, MemTable &) {
        saleInfoRead(lines, NHP_Detail1, true, saleId);
    };
    // Lines read again replace any edited ones: the footer follows what is shown.
    job.show = [this](MemTable &) { RecalcSaleTotals(); };
    if (copyId > 0) {
        // The copy is read and shown as a second step, because CopySaleLines appends to the line
        // table that the first step has opened.
        job.readAfter = [this, copyId](MemTable &copy) { saleInfoRead(copy, NHP_CopyData_D, true, copyId); };
        job.showAfter = [this](MemTable &copy) {
            FDM_CopyData_D.takeRows(std::move(copy));
            CopySaleLines();
        };
    }
    job.end = [this] {
        Q_EMIT linesLoaded();
        noteWorkerEnded();
    };
    job.release = saleInfoCopyTaken(&Session::CopyLineSaleID, copyId);
    runLinesWorker(std::move(job));
}

// Goes through the columns of the target and looks up each one in the source by name, so the two
// tables may differ in columns. Posting each line also recomputes its figures.
void TFrm_SS_SaleInfo1::CopySaleLines()
{
    MemTable &src = FDM_CopyData_D;
    MemTable &dst = FDM_Detail1;
    if (src.isActive() && dst.isActive()) {
        try {
            for (int r = 0; r < src.rowCount(); ++r) {
                dst.append();
                for (int c = 0; c < dst.columnCount(); ++c) {
                    const MemColumn &col = dst.column(c);
                    // The two keys tie a line to the old note and are left out, so that the copies
                    // belong to the new one.
                    if (col.name.compare(QLatin1String("saleid"), Qt::CaseInsensitive) == 0 ||
                        col.name.compare(QLatin1String("saledetailid"), Qt::CaseInsensitive) == 0)
                        continue;
                    const int sc = src.fieldIndex(col.name);
                    if (sc < 0)
                        continue;
                    const QVariant v = src.value(r, sc);
                    QVariant out;
                    switch (col.kind) {
                    case FieldKind::String:
                    case FieldKind::FixedChar:
                    case FieldKind::WideString:
                    case FieldKind::FixedWideChar:
                    case FieldKind::Memo:
                    case FieldKind::WideMemo:
                        // A null text becomes an empty text, and the default branch turns a null
                        // number into 0. Empty dates stay null.
                        out = v.isNull() ? QString() : v.toString();
                        break;
                    case FieldKind::Date:
                    case FieldKind::TimeStamp:
                        // Only the day travels.
                        if (!v.toString().isEmpty())
                            out = v.toDateTime().isValid() ? QVariant(v.toDateTime().date())
                                                           : QVariant(v.toDate());
                        break;
                    case FieldKind::DateTime:
                        if (!v.toString().isEmpty()) {
                            QDateTime dt = v.toDateTime();
                            // Rebuilt from whole seconds: 10:15:30.250 becomes 10:15:30.
                            dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
                            out = dt;
                        }
                        break;
                    case FieldKind::Boolean:
                        out = v.toBool();
                        break;
                    default:
                        out = v.isNull() ? 0.0 : v.toDouble();
                        break;
                    }
                    dst.setFieldValue(c, out);
                }
                dst.post();
            }
        } catch (...) {
            dst.cancel(); // the lines copied so far stay
        }
        dst.first();
    }
    FDM_CopyData_D.close();
}

void TFrm_SS_SaleInfo1::AppendSaleLine()
{
    addSaleLine(false);
}

void TFrm_SS_SaleInfo1::InsertSaleLine()
{
    addSaleLine(true);
}

// Both ways of adding a line meet here. The line being typed is posted first, an unused new line
// is removed, and then the new one is placed and given its start values.
void TFrm_SS_SaleInfo1::addSaleLine(bool beforeCurrent)
{
    if (m_locked || !FDM_Detail1.isActive())
        return;
    postLine();
    // An untouched line made before gives way to this one.
    const int fresh = m_freshLine.row(FDM_Detail1);
    // Removing a row moves those below it up. With the unused line at row 3 and the current line
    // at 5, current becomes 4 and still means the same line.
    int current = cxGrid2->currentTableRow();
    if (m_freshLine.dropIfUntouched(FDM_Detail1) && current > fresh)
        --current;
    if (beforeCurrent) {
        // Makes the chosen line the table's current record, before which insert places the new
        // one. Record numbers start at 1, so row 4 is record 5.
        if (current >= 0)
            FDM_Detail1.setRecNo(current + 1);
        FDM_Detail1.insert();
    } else {
        FDM_Detail1.append();
    }
    // A goods id of 0 marks a line without goods. ValidateSaleBill refuses it unless the account
    // set keeps typed codes.
    FDM_Detail1.setFieldValue(QStringLiteral("goodsid"), 0);
    FDM_Detail1.setFieldValue(QStringLiteral("qty"), 1);
    FDM_Detail1.setFieldValue(QStringLiteral("price"), 0);
    FDM_Detail1.setFieldValue(QStringLiteral("disc"), m_pricing->CurDisc);
    FDM_Detail1.setFieldValue(QStringLiteral("taxrate"), accountSettings().taxrate);
    // The grid shows stored rows only: the new line is stored at once, its figures computed.
    FDM_Detail1.post();
    // Remembered after the post, so that the next call can tell whether the line has been touched
    // since.
    m_freshLine.remember(FDM_Detail1);
    if (const QModelIndex cell = FocusNewBillLine(cxGrid2, FDM_Detail1); cell.isValid())
        cxGrid2->edit(cell);
}

// Has three outcomes: goods found fill the line; an unknown code is kept with goods id 0 if the
// account set allows it; otherwise the old code is put back with a message.
void TFrm_SS_SaleInfo1::TakeTypedGoodsCode(int row, const QString &text, const QString &before)
{
    MemTable &lines = FDM_Detail1;
    const QString code = text.trimmed();
    // The call was queued, so the note may have been locked or the line removed since the typing.
    // The row is checked against the table as it is now.
    if (m_locked || code.isEmpty() || !lines.isActive() || row < 0 || row >= lines.rowCount())
        return;
    postLine();
    // The code is placed between single quotes in the condition, so a quote inside it has to be
    // escaped first.
    const QString t = EscapeQuotes(code);
    // The text may be a goods code or a barcode. If several goods match, the one with the lowest
    // goodsid is taken; goods whose useflag is not 0 are not found.
    SrvGetPackData(FDM_TypedGoods, NHP_TypedGoods, 0, QStringLiteral("aa_goods a"), QStringLiteral("top 1 *"),
                   QStringLiteral("goodsid asc"), 1,
                   QStringLiteral(" (a.tablecode='") + t + QStringLiteral("' or a.barcode='") + t +
                       QStringLiteral("') and a.useflag=0"));
    const bool found = FDM_TypedGoods.isActive() && !FDM_TypedGoods.isEmpty();
    const bool keepTyped = !found && accountSettings().autosave_billboxdata;
    if (!found && !keepTyped) {
        // The typed text already stands in the cell, written there by the typed handler, so the
        // old code has to be stored again explicitly.
        lines.setRecNo(row + 1);
        lines.edit();
        lines.setFieldValue(QStringLiteral("tablecode"), before);
        lines.post();
        ShowInfo(QStringLiteral("该编号/条码的产品不存在，请在产品目录增加！"));
        cxGrid2->setCurrentTableRow(row);
        return;
    }
    lines.setRecNo(row + 1);
    lines.edit();
    if (keepTyped) {
        // The account set keeps what was typed: a line of goods not in the list.
        lines.setFieldValue(QStringLiteral("goodsid"), 0);
        lines.setFieldValue(QStringLiteral("tablecode"), code);
    } else if (!FillGoodsLine(lines, FDM_TypedGoods, 0, m_pricing->CurUsePrice, m_pricing->CurDisc,
                              Box_Company->tag(), Frm_TwoQuery->Prices)) {
        // FillGoodsLine returned false, which the message reports as a failed price read. The edit
        // begun above is given up, so no half-filled line is stored.
        lines.cancel();
        ShowInfo(QStringLiteral("操作失败：") + GoodsPriceReadFailedText() + QStringLiteral("！"));
        return;
    } else {
        lines.setFieldValue(QStringLiteral("qty"), 1);
    }
    lines.post();
    FDM_TypedGoods.close();
}

// The selection window is created by its class name and gets its inputs as named properties. The
// grid travels as a QObject pointer and stays owned by this editor.
void TFrm_SS_SaleInfo1::N11Click()
{
    if (m_locked)
        return;
    WindowFactoryRegistry::instance().showModal(
        QStringLiteral("TFrm_Clt_GoodsSel1"), this,
        {{QStringLiteral("CompanyID"), Box_Company->tag()},
         {QStringLiteral("LineGrid"), QVariant::fromValue<QObject *>(cxGrid2)}});
}

void TFrm_SS_SaleInfo1::N10Click()
{
    if (m_locked || !FDM_Detail1.isActive())
        return;
    // The scan window works directly on this note's grid and table through plain pointers. It is
    // modal and ends within this call, so the pointers stay valid for its whole life.
    TFrm_Clt_ScanBarcode1 scan(this);
    scan.CompanyID = Box_Company->tag();
    scan.LineGrid = cxGrid2;
    scan.LineTable = &FDM_Detail1;
    scan.exec();
}

// Does not test m_locked, and LockSaleBill leaves N12 enabled, so the price history can be looked
// up for a locked note as well.
void TFrm_SS_SaleInfo1::N12Click()
{
    if (!FDM_Detail1.isActive() || FDM_Detail1.isEmpty())
        return;
    // Without a current line the first one is used.
    const int row = std::max(0, cxGrid2->currentTableRow());
    WindowFactoryRegistry::instance().showModal(
        QStringLiteral("TFrm_Clt_HistoryPrice1"), this,
        {{QStringLiteral("CompanyID"), Box_Company->tag()},
         {QStringLiteral("GoodsCode"),
          FDM_Detail1.value(row, FDM_Detail1.fieldIndex(QStringLiteral("tablecode"))).toString()},
         {QStringLiteral("LineGrid"), QVariant::fromValue<QObject *>(cxGrid2)}});
}

void TFrm_SS_SaleInfo1::OpenLineGridCfg()
{
    if (m_locked)
        return;
    // Lines typed but not saved survive the new columns; the saved ones are read again.
    postTypedLines();
    // Evaluated after the dialog has closed. With unsaved changes in the table the lines are kept
    // and just the columns rebuilt; without them, the stored lines are read again.
    if (OpenGridCfg(kSaleInfoLineGrid))
        SaleLinesWorker(FDM_Detail1.isActive() && FDM_Detail1.changeCount() > 0);
}

// --- Totals and the save ------------------------------------------------------------------

void TFrm_SS_SaleInfo1::RecalcSaleTotals()
{
    RecalcBillTotals();
}

// saveThenClose calls this directly, past the button, so the enabled state and the lock are tested
// here. New notes and changed notes need different rights.
void TFrm_SS_SaleInfo1::BitBtn1Click()
{
    if (!BitBtn1->isEnabled() || m_locked)
        return;
    if (!CheckRight(BillMode == 1 ? QStringLiteral("0101304") : QStringLiteral("0101303"),
                    RefusalPath::StaffRecord))
        return;
    ValidateSaleBill();
}

// Goes through the checks in a fixed order and returns at the first failure, before anything is
// sent. What the save needs is gathered here, in SaleTotals and m_saveHeader.
void TFrm_SS_SaleInfo1::ValidateSaleBill()
{
    const AccountSettings &a = accountSettings();
    // 1. What is being typed is stored first, so the line calculation has run for it.
    postTypedLines();
    if (Edit7->hasFocus()) {
        // A save by its hot key leaves the discount box with its text not yet taken.
        double typed = 0.0;
        // A typed "12.5" is taken as 12.5, and a text that is not a number as 0.
        Edit7->setValue(NumberText::parse(Edit7->text().trimmed(), typed) ? typed : 0.0);
    }
    // 2. to 4. A customer, lines, goods on every line.
    if (!customerAndLinesGiven(LB_Company, QStringLiteral("产品明细不能为空，请添加！")))
        return;
    // A line without goods: no goods id (empty or 0). Only where the account set keeps typed
    // texts may a line hold a code of goods not in the list (id 0, saved as NULL).
    const int goodsCol = FDM_Detail1.fieldIndex(QStringLiteral("goodsid"));
    const int codeCol = FDM_Detail1.fieldIndex(QStringLiteral("tablecode"));
    for (int r = 0; r < FDM_Detail1.rowCount(); ++r) {
        const QString goods = goodsCol < 0 ? QString() : FDM_Detail1.value(r, goodsCol).toString();
        const QString code = codeCol < 0 ? QString() : FDM_Detail1.value(r, codeCol).toString();
        const bool typedKept = a.autosave_billboxdata && !code.trimmed().isEmpty();
        if ((goods.isEmpty() || goods == u"0") && !typedKept) {
            ShowInfo(QStringLiteral("产品明细：第(%1)行为空，请删除！").arg(r + 1));
            return;
        }
    }
    // 5. A negative discount only where the account set allows it; setting the box
    // recomputes the footer.
    if (Edit7->value() < 0 && !a.amtminus)
        Edit7->setValue(0.0);
    // 6. The sums, the footer's amounts from the lines as they now stand.
    RecalcSaleTotals();
    // The SaleBillHeader names are indexes into SaleTotals. The actual amount and the discount
    // come from the footer, recomputed just above; the others are sums over the lines.
    double *t = SaleTotals;
    t[SaleBillHeader::FactAmt] = Edit11->value();
    t[SaleBillHeader::DiscAmt] = Edit7->value();
    t[SaleBillHeader::TotalQty] = BillLineSum(FDM_Detail1, "qty");
    t[SaleBillHeader::TotalMarea] = BillLineSum(FDM_Detail1, "t_marea");
    t[SaleBillHeader::TotalWeight] = BillLineSum(FDM_Detail1, "t_weight");
    t[SaleBillHeader::TotalTaxAmt] = BillLineSum(FDM_Detail1, "taxamt");
    t[SaleBillHeader::TotalAmt] = BillLineSum(FDM_Detail1, "amt");
    t[SaleBillHeader::TotalCostAmt] = BillLineSum(FDM_Detail1, "costamt");
    t[SaleBillHeader::TotalProfit] = BillLineSum(FDM_Detail1, "profit");
    t[SaleBillHeader::TotalUser1] = BillLineSum(FDM_Detail1, "d_t_fuserdef1");
    t[SaleBillHeader::TotalUser2] = BillLineSum(FDM_Detail1, "d_t_fuserdef2");
    t[SaleBillHeader::TotalUser3] = BillLineSum(FDM_Detail1, "d_t_fuserdef3");
    // 7. The actual amount.
    if (t[SaleBillHeader::FactAmt] < 0 && !a.amtminus) {
        // A negative discount is set to 0, but a negative actual amount is refused, and the
        // operator has to correct the lines or the discount.
        ShowInfo(QStringLiteral("实际金额不能为负数！"));
        return;
    }
    // 8. Audit in the same step, when the operator may.
    askAudit(QStringLiteral("0101306"));
    // 9.
    m_saveHeader = takeSaleHeader();
    SaveSaleBillWorker();
}

// Takes the boxes' contents at the moment of saving. PostSaleBill sends this copy, so the posting
// step does not have to read the controls.
SaleBillHeader TFrm_SS_SaleInfo1::takeSaleHeader() const
{
    SaleBillHeader h;
    takeHeader(h);
    h.pactno = Edit8->text();
    h.m_orderno = Edit9->text();
    h.shph_name = Box_Batchno->text();
    h.jhfs_name = Box_Deliverytype->text();
    h.shch_name = Box_Carno->text();
    // Copies the whole array, so totals must have room for as many entries as SaleTotals, in the
    // same order.
    std::copy(std::begin(SaleTotals), std::end(SaleTotals), std::begin(h.totals));
    return h;
}

// Hands runSave three steps: the busy display, the posting and what follows a success. A changed
// note sets SavedFlag and closes; a new one may print, and then closes or gives way to the next.
void TFrm_SS_SaleInfo1::SaveSaleBillWorker()
{
    runSave([this](bool on) { ShowSaleBusy(on, on ? session().WaitTextSave : QString()); },
            [this] { return PostSaleBill(); },
            [this] {
                if (BillMode == 1) {
                    SavedFlag = 1;
                    m_closing = true;
                    closeHostWhenIdle();
                    return;
                }
                // Printing comes before InitSaleBill, which sets SaleID back to 0. An empty style
                // list means no printing, as there would be no style to pass.
                if (CheckBox1->isChecked() && BoxPrintStyle->count() > 0)
                    PrintSavedSaleBill();
                // Set by saveThenClose. After an ordinary save the editor stays open with the next
                // new note.
                if (m_closeAfterSave) {
                    m_closing = true;
                    closeHostWhenIdle();
                    return;
                }
                InitSaleBill();
            });
}

// A new note is sent with id 0, a changed one with its own. SaleID is also handed to postBill, and
// PrintSavedSaleBill prints by it afterwards.
QString TFrm_SS_SaleInfo1::PostSaleBill()
{
    const bool isNew = BillMode != 1;
    BillEditRequest request = BillEditRequest::forBill(0, isNew, isNew ? 0 : SaleID);
    return postBill(request, m_saveHeader, kSaleInfoDefaultNumber, SaleID);
}

void TFrm_SS_SaleInfo1::PrintSavedSaleBill()
{
    PrintBill(0, SaleID, QString(), QString(), nullptr, 0, BoxPrintStyle->currentData().toInt(), false, this);
}

// Asks the host to close, at once if neither the editor nor its host has a worker running,
// otherwise when the last of them has finished.
void TFrm_SS_SaleInfo1::closeHostWhenIdle()
{
    const auto idle = [this] {
        const WorkerRegistry &r = WorkerRegistry::instance();
        return !r.isBusy(this) && !r.isBusy(hostWindow());
    };
    // Drops a wait left by an earlier call, so that two calls do not lead to two close requests.
    disconnect(m_idleClose);
    if (idle()) {
        Q_EMIT closeRequested();
        return;
    }
    // The save's own worker is still ending: the host closes once it has.
    m_idleClose = connect(&WorkerRegistry::instance(), &WorkerRegistry::workerFinished, this, [this, idle] {
        // The signal comes for other windows' workers too, so the state is tested each time.
        if (!idle())
            return;
        // Disconnected before the request goes out, so a worker that finishes during the closing
        // does not send it again.
        disconnect(m_idleClose);
        Q_EMIT closeRequested();
    });
}

// --- The delivery text ---------------------------------------------------------------------

QString TFrm_SS_SaleInfo1::BuildDeliveryText() const
{
    // Puts together the text for the clipboard: sender from the session, receiver from the header
    // boxes, then the goods and the remark. It reads what is on the screen, so an unsaved note can
    // be exported too.
    const Session &s = session();
    BillClipboardText t;
    t.block({{u"【发件人姓名】:", s.CompanyLinkman},
             {u"【发件人电话】:", s.CompanyTel},
             {u"【发件人地址】:", s.CompanyAddr}});
    t.block({{u"【客户名称】：", Box_Company->text()},
             {u"【收件人姓名】：", Edit5->text()},
             {u"【收件人电话】：", Edit3->text()},
             {u"【收件人地址】：", Edit4->text()}});
    QStringList goods;
    const MemTable &d = FDM_Detail1;
    if (d.isActive()) {
        const int name = d.fieldIndex(QStringLiteral("name"));
        const int modal = d.fieldIndex(QStringLiteral("goodsmodal"));
        const int qty = d.fieldIndex(QStringLiteral("qty"));
        const int unit = d.fieldIndex(QStringLiteral("unit_name"));
        // A column that is missing from the table gives an empty text. A line with name 纸箱, model
        // A1, quantity 3 and unit 个 becomes "纸箱 A1 X 3个"; with a null quantity nothing stands
        // between the X and the unit.
        const auto text = [&d](int r, int c) { return c < 0 ? QString() : d.value(r, c).toString(); };
        for (int r = 0; r < d.rowCount(); ++r)
            goods << text(r, name) + QLatin1Char(' ') + text(r, modal) + QStringLiteral(" X ") +
                         (qty < 0 || d.isNull(r, qty) ? QString()
                                                      : NumberText::plain(d.value(r, qty).toDouble())) +
                         text(r, unit);
    }
    t.items(u"【发货明细】：", goods);
    t.note(u"【备注】：", Edit2->currentText());
    return t.text();
}

// --- Buttons and keys --------------------------------------------------------------------

void TFrm_SS_SaleInfo1::BitBtn4Click()
{
    // Starting again drops what has been entered without saving it, hence the question.
    if (MessageSink::instance().question(QStringLiteral("是否重新开单？"), this))
        InitSaleBill();
}

void TFrm_SS_SaleInfo1::BitBtn3Click()
{
    // The editor does not close itself; it leaves that to the window that holds it.
    Q_EMIT closeRequested();
}

void TFrm_SS_SaleInfo1::saveThenClose()
{
    // Read after a successful save of a new note. A changed note closes after its save in any
    // case.
    m_closeAfterSave = true;
    BitBtn1Click();
}

void TFrm_SS_SaleInfo1::moveFocusOn(QWidget *from)
{
    // The total, outside the walk, leads to the discount.
    if (from == Edit12) {
        Edit7->setFocus();
        return;
    }
    BillEditor::moveFocusOn(from);
}

// Returns true for the keys it has used up; the others go on to the grid's own handling.
bool TFrm_SS_SaleInfo1::gridKey(QKeyEvent *event)
{
    const int key = event->key();
    const std::vector<int> columns = cxGrid2->visibleColumnsInOrder();
    const QModelIndex cur = cxGrid2->currentIndex();
    const int rows = cxGrid2->model()->rowCount();
    // No current cell counts as the last row, so Down also adds the first line to an empty note.
    const bool lastRow = !cur.isValid() || cur.row() >= rows - 1;
    // Insert appends at the end wherever the current line is; a line in between is made with
    // Ctrl+I.
    if ((key == Qt::Key_Down && lastRow) || key == Qt::Key_Insert) {
        AppendSaleLine();
        return true;
    }
    const bool next = (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) &&
                      event->modifiers() == Qt::NoModifier;
    if (!next || columns.empty() || !cur.isValid())
        return false;
    // Moves by the order on the screen, not by column number. With visible columns 2, 5, 3, Enter
    // goes from 5 to 3, and from 3 to column 2 of the next line.
    auto at = std::find(columns.begin(), columns.end(), cur.column());
    if (at != columns.end() && std::next(at) != columns.end()) {
        cxGrid2->setCurrentIndex(cxGrid2->model()->index(cur.row(), *std::next(at)));
        return true;
    }
    if (!lastRow) {
        cxGrid2->setCurrentIndex(cxGrid2->model()->index(cur.row() + 1, columns.front()));
        return true;
    }
    // In the last cell of the last line Tab adds a line while Enter stays where it is. The key is
    // used up in both cases, so the focus does not leave the grid.
    if (key == Qt::Key_Tab)
        AppendSaleLine();
    return true;
}

bool TFrm_SS_SaleInfo1::eventFilter(QObject *watched, QEvent *event)
{
    // Keeps the print style box as wide as the customer box, but at least 80. The event is not
    // used up, so the customer box still handles its own resize.
    if (watched == Box_Company && event->type() == QEvent::Resize)
        BoxPrintStyle->setFixedWidth(std::max(80, Box_Company->width()));
    if (watched == LB_Hint && event->type() == QEvent::MouseButtonRelease) {
        LB_HintClick();
        return true;
    }
    // Edit12 is named separately because it is not in the Enter order set by buildUi; its Enter
    // key leads to moveFocusOn.
    return billKeyPress(watched, event, {Edit12}) || QWidget::eventFilter(watched, event);
}
