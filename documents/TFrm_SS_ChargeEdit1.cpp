#include "documents/TFrm_SS_ChargeEdit1.h"

#include "core/session/AccountSettings.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridNumericCell.h"
#include "core/runtime/MessageSink.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberKind.h"
#include "core/numbers/NumberText.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/session/TextHelpers.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "documents/BillBottomBar.h"
#include "documents/BillEditRequest.h"
#include "documents/BillEditorSetup.h"
#include "documents/BillHeaderLayout.h"
#include "documents/BillLineCommands.h"
#include "documents/BillValues.h"
#include "documents/TFrm_AA_ModalEdit1.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintEngine.h"

#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kChargeEditLineGrid = QStringLiteral("收款查询明细1");
const QString kChargeEditLabelSet = QStringLiteral("收款查询主项");
const QString kChargeEditDefaultNumber = QStringLiteral("系统默认单号");
const QString kChargeEditStaffFields = QStringLiteral("staffid,tablecode,name,namecode,by_department");

// A date cell as its text shows it.
QString chargeEditDateText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(session().ShortDateFormat);
    return v.toString();
}

// The amount colouring of the line grid.
void chargeEditDrawCell(GridCellStyle &canvas, const GridDataCell &cell)
{
    const QString text = NumericCellText(cell.value);
    const QString &field = cell.fieldName;
    if (field == QLatin1String("amt") && text != QLatin1String("0")) {
        canvas.text = Qt::red;
        canvas.font.setBold(true);
    }
    if (text == QLatin1String("0") &&
        (field == QLatin1String("amt") || field == QLatin1String("by_factamt") ||
         field == QLatin1String("by_d_rveamt")))
        canvas.text = QColor(128, 128, 128);
}

// What the lines worker reads before it hands everything over in one step.
struct ChargeEditLinesLoad
{
    BillLineSetup setup;
    MemTable lines;
    MemTable notes;
};

} // namespace

TFrm_SS_ChargeEdit1::TFrm_SS_ChargeEdit1(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("Frm_SS_ChargeEdit1"));
    setWindowTitle(QStringLiteral("收款单"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    SetupBillClients({&NHP_Master1, &NHP_DefaultData, &NHP_Edit1, &NHP_GridCfg, &NHP_LabelCfg}, NHP_Detail1);

    buildUi();
    BuildBillLookupPanels(this, PL_OneQuery, Frm_OneQuery, PL_TwoQuery, Frm_TwoQuery);
    connectLookups();

    SavedFlag = false;
    SetupBillLineGrid(cxGrid2, &FDM_Detail1, &chargeEditDrawCell);
    cxGrid2->setRowCheckBoxesVisible(true);
    cxGrid2->setIndicatorWidth(35);
    cxGrid2->setEnterMovesToNextCell(true);
    FDM_Detail1.setBeforePost([this](MemTable &t) { FDM_Detail1BeforePost(t); });
    FDM_Detail1.setAfterPost([this](MemTable &) {
        RecalcChargeTotals();
        ShowPostedBillLines(cxGrid2, FDM_Detail1);
    });
    FDM_Detail1.setAfterDelete([this](MemTable &) {
        RecalcChargeTotals();
        ShowBillLinesAfterDelete(cxGrid2);
    });
    WatchFreshBillLine(this, cxGrid2, &m_freshLine, &FDM_Detail1);
    SetupNumberEdit(NumberAmount, Edit12);
    SetupNumberEdit(NumberAmount, Edit11);
    Edit7->setDisplayFormat(NumberDisplayFormat(NumberAmount));
    Edit6->setDisplayFormat(NumberDisplayFormat(NumberAmount));
    resize(1001, 522);
    StartBillLabelWorker(this, AID_Label, FDM_LabelCfg, NHP_LabelCfg, kChargeEditLabelSet,
                         {"GridPanel1", "GridPanel2"});
}

TFrm_SS_ChargeEdit1::~TFrm_SS_ChargeEdit1()
{
    cxGrid2->setTable(nullptr);
}

// --- Layout ------------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("GridPanel1"));
    buildHeader(header);
    layout->addWidget(header);

    cxGrid2 = new DataGrid(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    cxGrid2->setSortingEnabled(false);
    cxGrid2->setToolTip(QStringLiteral("单击右键更多操作......"));
    cxGrid2->installEventFilter(this);
    layout->addWidget(cxGrid2, 1);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("GridPanel2"));
    buildFooter(footer);
    layout->addWidget(footer);

    const BillBottomBar bottom(this, "Label29", QStringLiteral("全收(&A)"));
    bottom.panel->setFixedHeight(50);
    Label29 = bottom.styleLabel;
    BoxPrintStyle = bottom.styles;
    BoxPrintStyle->setMaxVisibleItems(50);
    BoxPrintStyle->setMinimumWidth(200);
    CheckBox1 = bottom.print;
    BitBtn4 = bottom.first;
    BitBtn1 = bottom.save;
    BitBtn3 = bottom.cancel;
    layout->addWidget(bottom.panel);
    // Enter walks the fields; it must not press a button of its own accord.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_SS_ChargeEdit1::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_SS_ChargeEdit1::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_SS_ChargeEdit1::BitBtn3Click);

    DetailPop1 = new QMenu(this);
    DetailPop1->setObjectName(QStringLiteral("DetailPop1"));
    auto item = [this](const char *name, const char16_t *text, const QKeySequence &keys = {}) {
        return AddBillLineAction(this, DetailPop1, name, text, keys);
    };
    N11 = item("N11", u"查看送货单");
    DetailPop1->addSeparator();
    N5 = item("N5", u"删除一行", QKeySequence(Qt::CTRL | Qt::Key_D));
    N13 = item("N13", u"删除全部行", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    DetailPop1->addSeparator();
    N7 = item("N7", u"导出明细到文件");
    N8 = item("N8", u"导出收款信息到粘贴板");
    connect(N11, &QAction::triggered, this, &TFrm_SS_ChargeEdit1::N11Click);
    connect(N5, &QAction::triggered, this, &TFrm_SS_ChargeEdit1::N5Click);
    connect(N13, &QAction::triggered, this, &TFrm_SS_ChargeEdit1::N13Click);
    connect(N7, &QAction::triggered, this, &TFrm_SS_ChargeEdit1::N7Click);
    connect(N8, &QAction::triggered, this, &TFrm_SS_ChargeEdit1::N8Click);
    connect(cxGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { DetailPop1->popup(cxGrid2->viewport()->mapToGlobal(at)); });
    connect(cxGrid2, &DataGrid::tableRowActivated, this, [this](int) { N11Click(); });

    // The keyboard order of the form.
    m_enterOrder = {DateTimePicker1, Edit1,  EditOP,   Box_Company, Edit5,          Edit3, Edit4,
                    Box_ZG,          Box_KJ, Box_SKR,  Box_YWY,     Box_Department, Edit2, Edit12,
                    Edit7,           Edit11, Box_SKFS, Box_Invoice, Edit14,         Edit6};
    for (int i = 0; i + 1 < m_enterOrder.size(); ++i)
        setTabOrder(m_enterOrder[i], m_enterOrder[i + 1]);
}

void TFrm_SS_ChargeEdit1::buildHeader(QWidget *header)
{
    const BillHeaderLayout h(header, this);
    QFont title(QStringLiteral("楷体"));
    title.setPixelSize(35);
    LB_BillTitle = h.addTitle(QStringLiteral("收款单"), title);
    LB_BillTitle->setFixedHeight(50);

    h.addIndicators(AID_Label, AID_Cmmon);
    h.addDateRow(u"收款日期：", u"收款单号：", LB_Date, DateTimePicker1, LB_Code, Edit1, EditOP);

    h.addCustomerRow("Label1", Label1, Box_Company, Edit5, Edit3, Edit4);
    // The customer comes from the notes; the box is never picked from.
    Box_Company->setTextReadOnly(true);
    Box_Company->setReadOnly(true);

    Box_ZG = h.addBox(3, 0, "Box_ZG", "LB_ZG", u"主管：");
    Box_KJ = h.addBox(3, 1, "Box_KJ", "LB_KJ", u"会计：");
    Box_SKR = h.addBox(3, 2, "Box_SKR", "LB_SKR", u"收款人：");
    Box_YWY = h.addBox(3, 3, "Box_YWY", "LB_YWY", u"业务员：");

    Box_Department = h.addBox(4, 0, "Box_Department", "LB_Department", u"业务部门：");
    Edit2 = h.addRemark(4, 1, 5);
    h.grid()->setRowMinimumHeight(5, 10);
}

void TFrm_SS_ChargeEdit1::buildFooter(QWidget *footer)
{
    const BillHeaderLayout f(footer, this, 10);
    Edit12 = f.addAmount(0, 0, "Edit12", "LB_TotalAmt", u"本次应收：");
    Edit12->setReadOnly(true);
    Edit7 = f.addAmount(0, 1, "Edit7", "LB_DiscAmt", u"本次优惠：");
    QLabel *factLabel = f.label("LB_FactAmt", u"本次实收：");
    BillHeaderLayout::setColour(factLabel, QPalette::WindowText, Qt::red);
    Edit11 = f.amount("Edit11");
    Edit11->setReadOnly(true);
    QFont big = Edit11->font();
    big.setPixelSize(15);
    big.setBold(true);
    Edit11->setFont(big);
    BillHeaderLayout::setColour(Edit11, QPalette::Text, Qt::red);
    f.place(0, 2, factLabel, Edit11);
    Box_SKFS = f.addBox(0, 3, "Box_SKFS", "LB_SKFS", u"收款方式：");
    Box_Invoice = f.addBox(1, 0, "Box_Invoice", "LB_Invoice", u"发票类别：");
    Edit14 = f.addLine(1, 1, "Edit14", 50, "LB_InvoiceNo", u"发票号码：");
    Edit6 = f.addAmount(1, 2, "Edit6", "LB_InvoiceAmt", u"发票金额：");
    connect(Edit7, &CurrencyEdit::valueChanged, this, [this] {
        if (HeaderReady)
            RecalcChargeTotals();
    });
}

void TFrm_SS_ChargeEdit1::connectLookups()
{
    const auto staff = [this](PopupEdit *b, const char *extra, PopupEdit *dept) {
        b->setTextReadOnly(true);
        b->setPlaceholderText(QStringLiteral("下拉选择"));
        b->setToolTip(QStringLiteral("下拉选择"));
        b->setPopupControl(PL_TwoQuery);
        connect(b, &PopupEdit::initPopup, this, [this, b, extra, dept] {
            SetupTwoQuery(Frm_TwoQuery, 0, nullptr, nullptr, nullptr, QString(), PL_TwoQuery, b, Edit5, Edit3,
                          Edit4, nullptr, nullptr, nullptr, nullptr, dept, QStringLiteral("v_aa_stafflist"),
                          QStringLiteral("staffid"), kChargeEditStaffFields, QStringLiteral("staffid"),
                          QLatin1String(extra));
        });
    };
    staff(Box_ZG, "zg_flag=1", Box_Department);
    staff(Box_KJ, "kj_flag=1", Box_Department);
    staff(Box_SKR, "sk_flag=1", Box_Department);
    staff(Box_YWY, "ywy_flag=1", Box_Department);
    const auto dictionary = [this](PopupEdit *b, const char *table, const char *key) {
        b->setTextReadOnly(true);
        b->setPlaceholderText(QStringLiteral("下拉选择"));
        b->setToolTip(QStringLiteral("下拉选择"));
        b->setPopupControl(PL_OneQuery);
        connect(b, &PopupEdit::initPopup, this, [this, b, table, key] {
            SetupOneQuery(Frm_OneQuery, 0, nullptr, nullptr, nullptr, QString(), PL_OneQuery, b,
                          QLatin1String(table), QLatin1String(key), QStringLiteral("*"), QLatin1String(key),
                          QString());
        });
    };
    dictionary(Box_Department, "aa_department", "departmentid");
    dictionary(Box_SKFS, "aa_chargetype", "chargetypeid");
    dictionary(Box_Invoice, "aa_invoice", "invoiceid");
}

// --- Show ----------------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
}

void TFrm_SS_ChargeEdit1::FormShow()
{
    cxGrid2->setToolTip(QStringLiteral("单击右键更多操作......"));
    InitChargeBill();
    FitToMainWindow(this);
}

void TFrm_SS_ChargeEdit1::InitChargeBill()
{
    const AccountSettings &a = accountSettings();
    // 1. The print box by the print right of the notes awaiting payment.
    const bool mayPrint = HasRight(QStringLiteral("0101611"));
    CheckBox1->setEnabled(mayPrint);
    CheckBox1->setChecked(mayPrint && a.defaultprint);
    // 2. and 3. Date and number as the settings allow.
    ApplyBillDateCodeSettings(LB_Date, DateTimePicker1, LB_Code, Edit1);
    // 4. The header, 5. the lines, side by side.
    m_defaultsApplied = false;
    m_customerPending = false;
    if (EditFlag == 1) {
        LoadChargeMaster();
    } else {
        ChargeID = 0;
        StartNewChargeBill();
    }
    LoadChargeLinesWorker();
}

// --- The header ----------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::LoadChargeMaster()
{
    QPointer<TFrm_SS_ChargeEdit1> self(this);
    auto row = std::make_shared<MemTable>();
    const int chargeId = ChargeID;
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            ShowActivity(self->AID_Cmmon, true);
    };
    plan.work = [this, self, row, chargeId] {
        SrvGetPackData(*row, NHP_Master1, 0, QStringLiteral("v_ss_charge a"), QStringLiteral("*"),
                       QStringLiteral("chargeid asc"), 1,
                       QStringLiteral("chargeid=") + QString::number(chargeId));
        Synchronize([self, row] {
            if (!self)
                return;
            self->FDM_Master1.takeRows(std::move(*row));
            self->ShowChargeMaster();
        });
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        ShowActivity(self->AID_Cmmon, false);
        Q_EMIT self->headerLoaded();
    };
    RunWorker(this, std::move(plan));
}

void TFrm_SS_ChargeEdit1::ShowChargeMaster()
{
    if (EditFlag != 1)
        return;
    HeaderReady = false;
    const MemTable &m = FDM_Master1;
    const bool found = m.isActive() && !m.isEmpty();
    if (found) {
        DateTimePicker1->setDate(m.fieldValue(QStringLiteral("billdate")).toDate());
        Edit1->setText(BillRowText(m, "billcode"));
        EditOP->setText(BillRowText(m, "op_name"));
        Box_Company->setTag(m.fieldValue(QStringLiteral("companyid")).toLongLong());
        Box_Company->setText(BillRowText(m, "by_companyname"));
        Edit5->setText(BillRowText(m, "linkman"));
        Edit3->setText(BillRowText(m, "phone"));
        Edit4->setText(BillRowText(m, "adr"));
        Box_ZG->setText(BillRowText(m, "zg_name"));
        Box_KJ->setText(BillRowText(m, "kj_name"));
        Box_SKR->setText(BillRowText(m, "skr_name"));
        Box_YWY->setText(BillRowText(m, "ywy_name"));
        Box_Department->setText(BillRowText(m, "department_name"));
        Edit2->setEditText(BillRowText(m, "m_remark"));
        Edit12->setValue(BillRowNumber(m, "totalamt"));
        Edit7->setValue(BillRowNumber(m, "discamt"));
        Edit11->setValue(BillRowNumber(m, "factamt"));
        Box_SKFS->setText(BillRowText(m, "skfs_name"));
        Box_Invoice->setText(BillRowText(m, "fplb_name"));
        Edit14->setText(BillRowText(m, "invoiceno"));
        Edit6->setValue(BillRowNumber(m, "invoiceamt"));
    }
    // A receipt that could not be read cannot be saved: the save would compare against nothing.
    const bool saveable = found && ReadOnlyFlag == 0 && BillRowNumber(m, "billstate") == 0;
    BitBtn1->setEnabled(saveable);
    Label29->hide();
    BoxPrintStyle->hide();
    CheckBox1->hide();
    BitBtn1->setText(QStringLiteral("保存(&S)"));
    HeaderReady = true;
    if (!saveable)
        lockChargeBill();
}

void TFrm_SS_ChargeEdit1::lockChargeBill()
{
    m_locked = true;
    BitBtn4->hide();
    N5->setEnabled(false);
    N13->setEnabled(false);
    applyLineLock();
}

void TFrm_SS_ChargeEdit1::applyLineLock()
{
    if (m_locked)
        LockBillLineColumns(cxGrid2);
}

void TFrm_SS_ChargeEdit1::StartNewChargeBill()
{
    QPointer<TFrm_SS_ChargeEdit1> self(this);
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (!self)
            return;
        ShowActivity(self->AID_Cmmon, true);
        self->ApplyNewChargeDefaults(kChargeEditDefaultNumber);
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        ShowActivity(self->AID_Cmmon, false);
        Q_EMIT self->headerLoaded();
    };
    RunWorker(this, std::move(plan));
}

void TFrm_SS_ChargeEdit1::ApplyNewChargeDefaults(const QString &numberText)
{
    HeaderReady = false;
    const Session &s = session();
    DateTimePicker1->setDate(Clock::today());
    EditOP->setText(s.OpName);
    Edit1->setText(numberText);
    Box_Company->setTag(0);
    Box_Company->setText(QString());
    for (QLineEdit *e : {Edit5, Edit3, Edit4})
        e->clear();
    Box_ZG->setText(s.DefSupervisor);
    Box_KJ->setText(s.DefAccountant);
    Box_SKR->setText(s.DefCollector);
    Box_YWY->setText(s.OpName);
    Box_Department->setText(s.DeptName);
    Edit2->setEditText(QString());
    Edit12->setValue(0);
    Edit7->setValue(0);
    Edit11->setValue(0);
    Box_SKFS->setText(s.DefChargeType);
    Box_Invoice->setText(s.DefInvoice);
    Edit14->clear();
    Edit6->setValue(0);
    BoxPrintStyle->clear();
    for (const PrintStyleItem &item : PrintCfgTable().boxItems(PrintCfgTable::ReceiptEditorBoxSql))
        BoxPrintStyle->addItem(item.stylename, item.RecID);
    if (BoxPrintStyle->count() > 0)
        BoxPrintStyle->setCurrentIndex(0);
    HeaderReady = true;
    // The customer of the notes lands on top of the emptied customer fields, never under them.
    m_defaultsApplied = true;
    if (m_customerPending)
        customerStepReady();
}

// --- The lines -----------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::showChargeBusy(bool on, const QString &text)
{
    ShowBillLinesBusy(this, cxGrid2, on, text);
}

void TFrm_SS_ChargeEdit1::LoadChargeLinesWorker()
{
    QPointer<TFrm_SS_ChargeEdit1> self(this);
    auto load = std::make_shared<ChargeEditLinesLoad>();
    const int chargeId = ChargeID;
    const QString condition = EditFlag == 1 ? QString() : SaleCondition;
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->showChargeBusy(true, session().WaitTextGridCfg);
    };
    plan.work = [this, self, load, chargeId, condition] {
        ReadBillLineSetup(load->setup, NHP_GridCfg, NHP_DefaultData, kChargeEditLineGrid);
        // An empty receipt still reads: the read gives the line table its columns.
        SrvGetPackData(load->lines, NHP_Detail1, 0, QStringLiteral("v_ss_chargedetail a"),
                       QStringLiteral("*"), QStringLiteral("chargedetailid asc"), 1,
                       QStringLiteral("chargeid=") + QString::number(chargeId));
        if (!condition.isEmpty())
            SrvGetPackData(load->notes, NHP_Master1, 0, QStringLiteral("v_ss_sale a"), QStringLiteral("*"),
                           QStringLiteral("saleid asc"), 1, condition);
        // One step: the grid from the settings, the remark lists, the lines and the notes' lines.
        Synchronize([self, load] {
            if (!self)
                return;
            ApplyBillLineSetup(load->setup, self->FDM_GridCfg, self->cxGrid2,
                               QStringLiteral("TFrm_SS_ChargeEdit1"), self->Edit2);
            self->FDM_Detail1.takeRows(std::move(load->lines));
            if (self->EditFlag != 1) {
                self->FDM_Master1.takeRows(std::move(load->notes));
                self->AddLinesFromSales();
                self->m_customerPending = true;
                if (self->m_defaultsApplied)
                    self->customerStepReady();
            }
            self->applyLineLock();
        });
    };
    plan.busyOff = [self] {
        if (!self)
            return;
        self->showChargeBusy(false, QString());
        self->Box_Company->setFocus();
        self->Box_Company->moveCaretToEnd();
        Q_EMIT self->linesLoaded();
    };
    RunWorker(this, std::move(plan));
}

void TFrm_SS_ChargeEdit1::AddLinesFromSales()
{
    MemTable &notes = FDM_Master1;
    MemTable &lines = FDM_Detail1;
    if (!notes.isActive() || !lines.isActive())
        return;
    const bool detached = !cxGrid2->isUpdating();
    if (detached)
        cxGrid2->beginUpdate();
    try {
        notes.first();
        while (!notes.eof()) {
            lines.append();
            lines.setFieldValue(QStringLiteral("referbilltype"), 0);
            lines.setFieldValue(QStringLiteral("referbillid"), notes.fieldValue(QStringLiteral("saleid")));
            lines.setFieldValue(QStringLiteral("by_billdate"), notes.fieldValue(QStringLiteral("billdate")));
            lines.setFieldValue(QStringLiteral("by_billcode"), BillRowText(notes, "billcode"));
            lines.setFieldValue(QStringLiteral("by_op_name"), BillRowText(notes, "op_name"));
            lines.setFieldValue(QStringLiteral("by_ywy_name"), BillRowText(notes, "ywy_name"));
            lines.setFieldValue(QStringLiteral("by_department_name"), BillRowText(notes, "department_name"));
            lines.setFieldValue(QStringLiteral("by_factamt"), notes.fieldValue(QStringLiteral("factamt")));
            lines.setFieldValue(QStringLiteral("by_d_rveamt"), notes.fieldValue(QStringLiteral("d_rveamt")));
            lines.setFieldValue(QStringLiteral("amt"), 0);
            lines.setFieldValue(QStringLiteral("d_remark"), QString());
            lines.post();
            notes.next();
        }
        // The walk leaves the last note read current: it gives the customer.
        notes.last();
    } catch (...) {
        lines.cancel();
    }
    lines.first();
    if (detached)
        cxGrid2->endUpdate();
}

void TFrm_SS_ChargeEdit1::customerStepReady()
{
    m_customerPending = false;
    FillChargeCustomer();
}

void TFrm_SS_ChargeEdit1::FillChargeCustomer()
{
    const MemTable &m = FDM_Master1;
    if (!m.isActive() || m.isEmpty())
        return;
    Box_Company->setTag(m.fieldValue(QStringLiteral("companyid")).toLongLong());
    Box_Company->setText(BillRowText(m, "by_companyname"));
    Edit5->setText(BillRowText(m, "linkman"));
    Edit3->setText(BillRowText(m, "phone"));
    Edit4->setText(BillRowText(m, "adr"));
}

void TFrm_SS_ChargeEdit1::FDM_Detail1BeforePost(MemTable &lines)
{
    const int amtCol = lines.fieldIndex(QStringLiteral("amt"));
    const int capCol = lines.fieldIndex(QStringLiteral("by_d_rveamt"));
    if (amtCol < 0)
        return;
    // A line without a note has nothing outstanding: its cap is 0.
    const double cap = capCol < 0 ? 0.0 : lines.fieldValue(capCol).toDouble();
    double amt = lines.fieldValue(amtCol).toDouble();
    if (amt > cap || amt < 0) {
        amt = cap;
        lines.setFieldValue(amtCol, amt);
    } else if (lines.fieldValue(amtCol).isNull()) {
        lines.setFieldValue(amtCol, 0.0);
    }
    for (int p = 0; p < kBillDigitCount; ++p)
        lines.setFieldValue(QLatin1String(BillDigitColumn(p)), AmtDigitAt(p, amt));
}

void TFrm_SS_ChargeEdit1::RecalcChargeTotals()
{
    const double sum = BillLineSum(FDM_Detail1, "amt");
    Edit12->setValue(BillRoundedAmount(sum));
    Edit11->setValue(BillRoundedAmount(sum - Edit7->value()));
}

void TFrm_SS_ChargeEdit1::BitBtn4Click()
{
    if (m_locked || !FDM_Detail1.isActive() || FDM_Detail1.isEmpty())
        return;
    MemTable &t = FDM_Detail1;
    if (t.state() == MemTable::EditState::Edit || t.state() == MemTable::EditState::Insert)
        t.post();
    const int capCol = t.fieldIndex(QStringLiteral("by_d_rveamt"));
    cxGrid2->beginUpdate();
    for (int r = 0; r < t.rowCount(); ++r) {
        t.setRecNo(r + 1);
        t.edit();
        t.setFieldValue(QStringLiteral("amt"), capCol < 0 ? QVariant(0.0) : t.fieldValue(capCol));
        t.post();
    }
    t.first();
    cxGrid2->endUpdate();
}

void TFrm_SS_ChargeEdit1::AppendChargeLine()
{
    if (m_locked || !FDM_Detail1.isActive())
        return;
    if (FDM_Detail1.state() == MemTable::EditState::Edit ||
        FDM_Detail1.state() == MemTable::EditState::Insert)
        FDM_Detail1.post();
    m_freshLine.dropIfUntouched(FDM_Detail1);
    FDM_Detail1.append();
    FDM_Detail1.post();
    m_freshLine.remember(FDM_Detail1);
    FocusNewBillLine(cxGrid2, FDM_Detail1);
}

// --- The line menu -------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::N11Click()
{
    if (!FDM_Detail1.isActive() || FDM_Detail1.isEmpty())
        return;
    const int row = std::max(0, cxGrid2->currentTableRow());
    TFrm_AA_ModalEdit1 note(this);
    note.BillID = FDM_Detail1.value(row, FDM_Detail1.fieldIndex(QStringLiteral("referbillid"))).toInt();
    note.BillKind = 0;
    note.ReadOnlyFlag = 1;
    note.exec();
}

void TFrm_SS_ChargeEdit1::N5Click()
{
    if (!m_locked)
        DeleteCurrentBillLine(this, cxGrid2, FDM_Detail1);
}

void TFrm_SS_ChargeEdit1::N13Click()
{
    if (!m_locked)
        DeleteAllBillLines(this, cxGrid2, FDM_Detail1);
}

void TFrm_SS_ChargeEdit1::N7Click()
{
    ExportGridToFile(this, cxGrid2);
}

void TFrm_SS_ChargeEdit1::N8Click()
{
    QGuiApplication::clipboard()->setText(BuildReceiptText());
    ShowInfo(QStringLiteral("导出成功！"));
}

// --- The save ------------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::BitBtn1Click()
{
    if (!BitBtn1->isEnabledTo(this) || m_locked || busy())
        return;
    if (!CheckRight(EditFlag == 1 ? QStringLiteral("0101604") : QStringLiteral("0101603"),
                    RefusalPath::StaffRecord))
        return;
    ValidateChargeBill();
}

void TFrm_SS_ChargeEdit1::ClampNonNegative(CurrencyEdit *box)
{
    double value = box->value();
    bool readable = true;
    if (box->hasFocus()) {
        // A save by its hot key leaves the box with its text not yet taken.
        const QString text = box->text().trimmed();
        readable = text.isEmpty() || NumberText::parse(QString(text).remove(QLatin1Char(',')), value);
        if (text.isEmpty())
            value = 0.0;
    }
    if (!readable || (value < 0 && !accountSettings().amtminus))
        value = 0.0;
    box->setValue(value);
}

void TFrm_SS_ChargeEdit1::ValidateChargeBill()
{
    // 1. What is being typed in the lines is stored first, so the cap applies to it.
    if (cxGrid2->isEditing())
        cxGrid2->postEditor();
    if (FDM_Detail1.state() == MemTable::EditState::Edit ||
        FDM_Detail1.state() == MemTable::EditState::Insert)
        FDM_Detail1.post();
    m_freshLine.dropIfUntouched(FDM_Detail1);
    // 2. A customer, 3. lines.
    if (Box_Company->text().isEmpty()) {
        ShowInfo(DropLastChar(Label1->text()) + QStringLiteral("不能为空，请重新选择！"));
        return;
    }
    if (!FDM_Detail1.isActive() || FDM_Detail1.isEmpty()) {
        ShowInfo(QStringLiteral("明细不能为空！"));
        return;
    }
    // 4. Discount and invoice amount; a changed discount recomputes the totals.
    ClampNonNegative(Edit7);
    ClampNonNegative(Edit6);
    // 5. The amounts.
    SaveDiscount = Edit7->value();
    SaveReceived = Edit11->value();
    SaveLineSum = BillLineSum(FDM_Detail1, "amt");
    // 6.
    if (SaveReceived < 0 && !accountSettings().amtminus) {
        ShowInfo(QStringLiteral("实收金额不能为负数！"));
        return;
    }
    // 7. Audit in the same step, when the operator may.
    PassFlag = 0;
    if (HasRight(QStringLiteral("0101606")) &&
        MessageSink::instance().question(QStringLiteral("是否审核该单？"), this))
        PassFlag = 1;
    // 8.
    m_saveHeader = takeChargeHeader();
    SaveChargeWorker();
}

ChargeBillHeader TFrm_SS_ChargeEdit1::takeChargeHeader() const
{
    ChargeBillHeader h;
    h.billdate = DateTimePicker1->date();
    h.billcode = Edit1->text();
    h.companyid = Box_Company->tag();
    h.kh_name = Box_Company->text();
    h.linkman = Edit5->text();
    h.phone = Edit3->text();
    h.adr = Edit4->text();
    h.zg_name = Box_ZG->text();
    h.kj_name = Box_KJ->text();
    h.skr_name = Box_SKR->text();
    h.ywy_name = Box_YWY->text();
    h.department_name = Box_Department->text();
    h.skfs_name = Box_SKFS->text();
    h.fplb_name = Box_Invoice->text();
    h.invoiceno = Edit14->text();
    h.m_remark = Edit2->currentText();
    h.op_name = session().OpName;
    h.amtunit = accountSettings().amtunit;
    h.invoiceamt = Edit6->value();
    h.discamt = SaveDiscount;
    h.factamt = SaveReceived;
    h.totalamt = SaveLineSum;
    return h;
}

void TFrm_SS_ChargeEdit1::SaveChargeWorker()
{
    RunBillSave(
        this, [this](bool on) { showChargeBusy(on, on ? session().WaitTextSave : QString()); },
        [this] { return PostChargeBill(); },
        [this] {
            if (CheckBox1->isChecked() && BoxPrintStyle->count() > 0) {
                try {
                    PrintSavedChargeBill();
                } catch (...) {
                }
            }
            SavedFlag = true;
            closeWhenIdle();
        });
}

QString TFrm_SS_ChargeEdit1::PostChargeBill()
{
    const bool isNew = EditFlag != 1;
    const ChargeBillHeader &h = m_saveHeader;
    QString fields;
    QString values;
    if (isNew)
        h.insertLists(fields, values);
    else
        values = h.changeList(FDM_Master1);
    if (values.isEmpty() && FDM_Detail1.changeCount() == 0 && PassFlag == 0)
        return QStringLiteral("no");
    const QString typed = isNew ? h.billcode : QString(); // taken on the UI thread
    BillEditRequest request;
    request.billflag = 1;
    request.isNew = isNew;
    request.tbid = ChargeID;
    request.masterpk = QStringLiteral("chargeid");
    request.fields = fields;
    request.values = values;
    request.passflag = PassFlag;
    request.billid = typed == kChargeEditDefaultNumber ? QString() : typed;
    request.detailTable = QStringLiteral("ss_chargedetail");
    request.detailKey = QStringLiteral("chargedetailid");
    return request.post(NHP_Edit1, FDM_Detail1, ChargeID);
}

void TFrm_SS_ChargeEdit1::PrintSavedChargeBill()
{
    PrintBill(0, ChargeID, QString(), QString(), nullptr, 0, BoxPrintStyle->currentData().toInt(), false,
              this);
}

// --- The receipt text ---------------------------------------------------------------------

QString TFrm_SS_ChargeEdit1::BuildReceiptText() const
{
    const Session &s = session();
    const QString crlf = QStringLiteral("\r\n");
    const QString dashes(50, u'-');
    const QString stars(50, u'*');
    QString t;
    t += dashes + crlf + stars + crlf;
    t += QStringLiteral("【收款单位】:") + s.CompanyName + crlf;
    t += QStringLiteral("【收款人姓名】:") + Box_SKR->text() + crlf;
    t += QStringLiteral("【收款人电话】:") + s.CompanyTel + crlf;
    t += QStringLiteral("【收款人地址】:") + s.CompanyAddr + crlf;
    t += stars + crlf;
    t += QStringLiteral("【客户名称】：") + Box_Company->text() + crlf;
    t += QStringLiteral("【付款人姓名】：") + Edit5->text() + crlf;
    t += QStringLiteral("【付款人电话】：") + Edit3->text() + crlf;
    t += QStringLiteral("【付款人地址】：") + Edit4->text() + crlf;
    t += stars + crlf;
    t += QStringLiteral("【收款明细】：\r\n{\r\n");
    const MemTable &d = FDM_Detail1;
    if (d.isActive()) {
        const int date = d.fieldIndex(QStringLiteral("by_billdate"));
        const int code = d.fieldIndex(QStringLiteral("by_billcode"));
        const int amt = d.fieldIndex(QStringLiteral("amt"));
        for (int r = 0; r < d.rowCount(); ++r)
            t += QStringLiteral("      #") + QString::number(r + 1) + QStringLiteral("、") +
                 (date < 0 ? QString() : chargeEditDateText(d.value(r, date))) + QLatin1Char(' ') +
                 (code < 0 ? QString() : d.value(r, code).toString()) + QStringLiteral(" ￥") +
                 NumberText::format(amt < 0 ? 0.0 : d.value(r, amt).toDouble(), QStringLiteral("0.00")) +
                 QLatin1Char(';') + crlf;
    }
    t += QStringLiteral("}") + crlf;
    t += stars + crlf + crlf;
    t += QStringLiteral("【实收金额】：￥") + NumberText::format(Edit11->value(), QStringLiteral("0.00")) +
         crlf + crlf;
    t += stars + crlf + crlf;
    t += QStringLiteral("【收款方式】：") + Box_SKFS->text() + crlf + crlf;
    t += stars + crlf + crlf;
    t += QStringLiteral("【备注】：") + Edit2->currentText() + crlf + crlf;
    t += stars + crlf;
    t += dashes;
    return t;
}

// --- Closing, keys -------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::BitBtn3Click()
{
    reject();
}

bool TFrm_SS_ChargeEdit1::busy() const
{
    return WorkerRegistry::instance().isBusy(this);
}

void TFrm_SS_ChargeEdit1::closeWhenIdle()
{
    disconnect(m_idleClose);
    if (!busy()) {
        accept();
        return;
    }
    // The save's own worker is still ending: the window closes once it has.
    m_idleClose = connect(&WorkerRegistry::instance(), &WorkerRegistry::workerFinished, this, [this] {
        if (busy())
            return;
        disconnect(m_idleClose);
        accept();
    });
}

void TFrm_SS_ChargeEdit1::reject()
{
    if (busy())
        return;
    QDialog::reject();
}

void TFrm_SS_ChargeEdit1::done(int result)
{
    if (busy())
        return;
    QDialog::done(result);
}

void TFrm_SS_ChargeEdit1::closeEvent(QCloseEvent *event)
{
    if (WorkerRegistry::refuseCloseWhileBusy(this, event))
        return;
    QDialog::closeEvent(event);
}

void TFrm_SS_ChargeEdit1::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_SS_ChargeEdit1::moveFocusOn(QWidget *from)
{
    if (from == Edit6) {
        (BitBtn1->isEnabledTo(this) && BitBtn1->isVisibleTo(this) ? BitBtn1 : BitBtn3)->setFocus();
        return;
    }
    FocusNextBillField(m_enterOrder, from);
}

bool TFrm_SS_ChargeEdit1::gridKey(QKeyEvent *event)
{
    if (cxGrid2->currentIndex().isValid() && cxGrid2->indexWidget(cxGrid2->currentIndex()))
        return false;
    const QModelIndex cur = cxGrid2->currentIndex();
    const bool lastRow = !cur.isValid() || cur.row() >= cxGrid2->model()->rowCount() - 1;
    if (event->key() == Qt::Key_Down && lastRow && !m_locked) {
        AppendChargeLine();
        return true;
    }
    return false;
}

bool TFrm_SS_ChargeEdit1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == cxGrid2)
        return gridKey(key) || QDialog::eventFilter(watched, event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QDialog::eventFilter(watched, event);
    QWidget *from = BillEnterField(watched, this, m_enterOrder);
    if (!from)
        return QDialog::eventFilter(watched, event);
    moveFocusOn(from);
    return true;
}
