/*
 * Runs the dialog that edits a receipt of money collected against sale notes: a new one built from
 * the notes SaleCondition selects, or the saved one in ChargeID when EditFlag is 1. The first show
 * starts two loads, header and lines, and the form counts as unedited once both have ended.
 * Posting a line passes one hook that holds its amount to what the note still owes and refreshes
 * the digit columns. A save stores typed lines, checks them, copies the header into m_saveHeader
 * and posts that copy, then prints if asked and closes when the window's workers are idle.
 */
#include "documents/TFrm_SS_ChargeEdit1.h"

#include "core/session/AccountSettings.h"
#include "core/grid/GridNumericCell.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "documents/BillClipboardText.h"
#include "documents/BillEditRequest.h"
#include "documents/BillHeaderLayout.h"
#include "documents/BillLineCommands.h"
#include "documents/BillValues.h"
#include "documents/TFrm_AA_ModalEdit1.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"
#include "printing/PrintCfgTable.h"
#include "printing/PrintEngine.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString kChargeEditLineGrid = QStringLiteral("收款查询明细1");
const QString kChargeEditLabelSet = QStringLiteral("收款查询主项");
// Used twice: as the number text of a new receipt's header, and again by the save, which hands the
// same text to postBill. Both uses must keep sharing this constant.
const QString kChargeEditDefaultNumber = QStringLiteral("系统默认单号");

// A date cell as its text shows it.
QString chargeEditDateText(const QVariant &v)
{
    // Only real date values take the session's short date format; a date that arrives as text is
    // shown unchanged.
    if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
        return v.toDate().toString(session().ShortDateFormat);
    return v.toString();
}

// The amount colouring of the line grid.
void chargeEditDrawCell(GridCellStyle &canvas, const GridDataCell &cell)
{
    // The colouring compares the cell's text with "0", not its number, so it depends on
    // NumericCellText giving exactly that for a zero. An amt of 25 turns red and bold, an amt of 0
    // turns grey; the other two columns only ever turn grey.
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

} // namespace

TFrm_SS_ChargeEdit1::TFrm_SS_ChargeEdit1(QWidget *owner) : QDialog(owner), BillEditor(this)
{
    setObjectName(QStringLiteral("Frm_SS_ChargeEdit1"));
    setWindowTitle(QStringLiteral("收款单"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setupClients();

    buildUi();
    buildLookupPanels();
    connectLookups();

    SavedFlag = false;
    setupLineGrid(&chargeEditDrawCell);
    cxGrid2->setRowCheckBoxesVisible(true);
    cxGrid2->setIndicatorWidth(35);
    cxGrid2->setEnterMovesToNextCell(true);
    // Posts made by code pass this hook as well as those made by typing, so the cap and the digit
    // columns hold for lines filled from notes, by BitBtn4 or by AppendChargeLine.
    FDM_Detail1.setBeforePost([this](MemTable &t) { FDM_Detail1BeforePost(t); });
    Edit6->setDisplayFormat(NumberDisplayFormat(NumberAmount));
    resize(1001, 522);
    startLabelWorker(kChargeEditLabelSet, {"GridPanel1", "GridPanel2"});
}

TFrm_SS_ChargeEdit1::~TFrm_SS_ChargeEdit1()
{
    // The layout made the grid a child of the dialog, so Qt deletes it in the base destructor,
    // after this body. Letting go of the table here keeps the grid from reaching for the lines
    // while the rest of the object is taken down.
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

    makeLineGrid();
    cxGrid2->setToolTip(QStringLiteral("单击右键更多操作......"));
    layout->addWidget(cxGrid2, 1);

    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("GridPanel2"));
    buildFooter(footer);
    layout->addWidget(footer);

    QWidget *bottom = buildBottomBar("Label29", QStringLiteral("全收(&A)"), Label29);
    bottom->setFixedHeight(50);
    BoxPrintStyle->setMaxVisibleItems(50);
    BoxPrintStyle->setMinimumWidth(200);
    layout->addWidget(bottom);
    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_SS_ChargeEdit1::BitBtn4Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_SS_ChargeEdit1::BitBtn1Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_SS_ChargeEdit1::BitBtn3Click);

    makeLineMenu();
    N11 = addLineAction("N11", u"查看送货单");
    DetailPop1->addSeparator();
    addDeleteActions();
    DetailPop1->addSeparator();
    addExportActions(u"导出收款信息到粘贴板");
    connect(N11, &QAction::triggered, this, &TFrm_SS_ChargeEdit1::N11Click);
    connect(cxGrid2, &DataGrid::tableRowActivated, this, [this](int) { N11Click(); });

    // The keyboard order of the form.
    setEnterWalk({DateTimePicker1, Edit1,  EditOP,   Box_Company, Edit5,          Edit3, Edit4,
                  Box_ZG,          Box_KJ, Box_SKR,  Box_YWY,     Box_Department, Edit2, Edit12,
                  Edit7,           Edit11, Box_SKFS, Box_Invoice, Edit14,         Edit6});
}

void TFrm_SS_ChargeEdit1::buildHeader(QWidget *header)
{
    QFont font(QStringLiteral("楷体"));
    font.setPixelSize(35);
    const BillHeaderLayout h = buildHeaderTop(
        header, {QStringLiteral("收款单"), font, u"收款日期：", u"收款单号：", "Label1"}, Label1);
    LB_BillTitle->setFixedHeight(50);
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
    // Edit12 and Edit11 are results and cannot be typed in; of the three amounts in this row only
    // the discount in Edit7 is entered by hand.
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
    // HeaderReady is false while code fills the header, so loading a saved discount or resetting
    // it for a new receipt does not set off a recalculation on half-filled fields.
    connect(Edit7, &CurrencyEdit::valueChanged, this, [this] {
        if (HeaderReady)
            RecalcChargeTotals();
    });
}

void TFrm_SS_ChargeEdit1::connectLookups()
{
    // Every box here names what it drops down in its tip as well.
    const auto staff = [this](PopupEdit *b, const char *flag) {
        setupLookupBox(b, PL_TwoQuery);
        b->setToolTip(QStringLiteral("下拉选择"));
        connectStaffBox(b, QLatin1String(flag), Box_Department, true);
    };
    staff(Box_ZG, "zg_flag=1");
    staff(Box_KJ, "kj_flag=1");
    staff(Box_SKR, "sk_flag=1");
    staff(Box_YWY, "ywy_flag=1");
    const auto dictionary = [this](PopupEdit *b, const char *table, const char *key) {
        setupLookupBox(b, PL_OneQuery);
        b->setToolTip(QStringLiteral("下拉选择"));
        connectDictionaryBox(b, table, key);
    };
    dictionary(Box_Department, "aa_department", "departmentid");
    dictionary(Box_SKFS, "aa_chargetype", "chargetypeid");
    dictionary(Box_Invoice, "aa_invoice", "invoiceid");
}

// --- Show ----------------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Qt sends a show event each time the window reappears, for example after being hidden. The
    // flag keeps a later one from reloading the receipt over what has been typed.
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
    // The box starts ticked only with both the print right and the default print setting; without
    // the right it is also disabled, so it cannot be ticked by hand.
    CheckBox1->setEnabled(mayPrint);
    CheckBox1->setChecked(mayPrint && a.defaultprint);
    // 2. and 3. Date and number as the settings allow.
    applyDateCodeSettings();
    // 4. The header, 5. the lines, side by side.
    m_defaultsApplied = false;
    // These flags and the count are reset before either load starts, because the end steps of both
    // loads rely on them. The count of 2 stands for one header job and one lines job, whichever
    // branch below is taken.
    m_customerPending = false;
    m_loadsRunning = 2;
    if (EditFlag == 1) {
        LoadChargeMaster();
    } else {
        // Zero marks a receipt not saved yet. LoadChargeLinesWorker copies this value for its read
        // condition, so it has to be set before that call.
        ChargeID = 0;
        StartNewChargeBill();
    }
    LoadChargeLinesWorker();
}

// --- The header ----------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::LoadChargeMaster()
{
    // The key is copied into the job, so the read works from the value at the start and not from
    // the member.
    const int chargeId = ChargeID;
    HeaderJob job;
    job.read = [this, chargeId](MemTable &row) {
        SrvGetPackData(row, NHP_Master1, 0, QStringLiteral("v_ss_charge a"), QStringLiteral("*"),
                       QStringLiteral("chargeid asc"), 1,
                       QStringLiteral("chargeid=") + QString::number(chargeId));
    };
    job.show = [this](MemTable &row) {
        FDM_Master1.takeRows(std::move(row));
        ShowChargeMaster();
    };
    job.end = [this] {
        Q_EMIT headerLoaded();
        loadEnded();
    };
    runHeaderWorker(std::move(job));
}

void TFrm_SS_ChargeEdit1::ShowChargeMaster()
{
    if (EditFlag != 1)
        return;
    // Held false until every box is filled, which keeps the discount box from recomputing totals
    // in between; set true again before locking so that the form ends in the same state on both
    // paths.
    HeaderReady = false;
    const MemTable &m = FDM_Master1;
    const bool found = showSavedHeader();
    if (found) {
        Box_KJ->setText(BillRowText(m, "kj_name"));
        Box_SKR->setText(BillRowText(m, "skr_name"));
        Box_SKFS->setText(BillRowText(m, "skfs_name"));
        Box_Invoice->setText(BillRowText(m, "fplb_name"));
        Edit14->setText(BillRowText(m, "invoiceno"));
        Edit6->setValue(BillRowNumber(m, "invoiceamt"));
    }
    // A receipt that could not be read cannot be saved: the save would compare against nothing.
    const bool saveable = found && ReadOnlyFlag == 0 && BillRowNumber(m, "billstate") == 0;
    showSavedBottomBar(saveable);
    Label29->hide();
    HeaderReady = true;
    if (!saveable)
        lockChargeBill();
}

// Beyond locking the lines this takes away the button that fills in every amount, since it writes
// to the lines too.
void TFrm_SS_ChargeEdit1::lockChargeBill()
{
    lockLines();
    BitBtn4->hide();
}

void TFrm_SS_ChargeEdit1::StartNewChargeBill()
{
    HeaderJob job;
    job.start = [this] { ApplyNewChargeDefaults(kChargeEditDefaultNumber); };
    job.end = [this] {
        Q_EMIT headerLoaded();
        loadEnded();
    };
    runHeaderWorker(std::move(job));
}

void TFrm_SS_ChargeEdit1::ApplyNewChargeDefaults(const QString &numberText)
{
    // Same guard as for a saved receipt: clearing the discount must not start a recalculation
    // while the defaults are going in.
    HeaderReady = false;
    const Session &s = session();
    applyHeaderDefaults(numberText);
    Box_KJ->setText(s.DefAccountant);
    Box_SKR->setText(s.DefCollector);
    Box_SKFS->setText(s.DefChargeType);
    Box_Invoice->setText(s.DefInvoice);
    Edit14->clear();
    Edit6->setValue(0);
    fillPrintStyles(PrintCfgTable::ReceiptEditorBoxSql);
    HeaderReady = true;
    // The customer of the notes lands on top of the emptied customer fields, never under them.
    m_defaultsApplied = true;
    // The two loads may finish in either order. If the lines came first, their customer step was
    // left pending and runs now; if they come later, they find m_defaultsApplied set and run it
    // themselves. Either way the customer is written after the defaults.
    if (m_customerPending)
        customerStepReady();
}

// --- The lines -----------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::LoadChargeLinesWorker()
{
    const int chargeId = ChargeID;
    // A saved receipt gets an empty condition, so no notes are read and its lines come from the
    // receipt alone. A new one reads its lines with chargeid=0 and its notes by SaleCondition.
    const QString condition = EditFlag == 1 ? QString() : SaleCondition;
    LinesJob job;
    job.gridName = kChargeEditLineGrid;
    job.windowClass = QStringLiteral("TFrm_SS_ChargeEdit1");
    job.read = [this, chargeId, condition](MemTable &lines, MemTable &notes) {
        // An empty receipt still reads: the read gives the line table its columns.
        SrvGetPackData(lines, NHP_Detail1, 0, QStringLiteral("v_ss_chargedetail a"), QStringLiteral("*"),
                       QStringLiteral("chargedetailid asc"), 1,
                       QStringLiteral("chargeid=") + QString::number(chargeId));
        if (!condition.isEmpty())
            SrvGetPackData(notes, NHP_Master1, 0, QStringLiteral("v_ss_sale a"), QStringLiteral("*"),
                           QStringLiteral("saleid asc"), 1, condition);
    };
    // The notes' lines in the same step as the receipt's.
    job.show = [this](MemTable &notes) {
        // For a saved receipt FDM_Master1 belongs to the header job, which puts the receipt's own
        // row there. Taking the notes rows here would overwrite it.
        if (EditFlag == 1)
            return;
        FDM_Master1.takeRows(std::move(notes));
        AddLinesFromSales();
        // Marked pending before the test, so that ApplyNewChargeDefaults picks the step up if the
        // defaults are not in yet.
        m_customerPending = true;
        if (m_defaultsApplied)
            customerStepReady();
    };
    job.end = [this] {
        Q_EMIT linesLoaded();
        loadEnded();
    };
    runLinesWorker(std::move(job));
}

void TFrm_SS_ChargeEdit1::loadEnded()
{
    // Each of the two jobs ends here once: the first takes the count from 2 to 1, the second to 0.
    // Marking clean any earlier would make the values filled by the slower load look like edits by
    // the operator.
    if (--m_loadsRunning == 0)
        markClean();
}

void TFrm_SS_ChargeEdit1::AddLinesFromSales()
{
    MemTable &notes = FDM_Master1;
    MemTable &lines = FDM_Detail1;
    if (!notes.isActive() || !lines.isActive())
        return;
    // The grid is held only if no caller holds it already, and released below only if it was held
    // here, so an outer update stays in force.
    const bool detached = !cxGrid2->isUpdating();
    if (detached)
        cxGrid2->beginUpdate();
    // Tells FDM_Detail1BeforePost that the editor itself is writing, so corrected amounts raise no
    // message. The old value comes back when the function leaves by any path.
    const QScopedValueRollback<bool> filling(m_fillingLines, true);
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
            // Lines start at 0 and the operator enters what is collected. The hook can still
            // change this at the post: with 100 outstanding the 0 stays, but with -50 outstanding
            // 0 lies above the cap and becomes -50.
            lines.setFieldValue(QStringLiteral("amt"), 0);
            lines.setFieldValue(QStringLiteral("d_remark"), QString());
            lines.post();
            notes.next();
        }
        // The walk leaves the last note read current: it gives the customer.
        notes.last();
    } catch (...) {
        // Drops the line being filled when something failed; lines posted before it stay in the
        // receipt.
        lines.cancel();
    }
    lines.first();
    if (detached)
        cxGrid2->endUpdate();
}

void TFrm_SS_ChargeEdit1::customerStepReady()
{
    // Cleared first so that the customer is filled once for each load of notes, whichever of the
    // two jobs gets here.
    m_customerPending = false;
    FillChargeCustomer();
}

// Reads the current row of FDM_Master1, which AddLinesFromSales leaves on the last note. With no
// notes the customer fields keep their emptied state, and the tag set here carries the customer's
// id alongside the visible name.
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

// Brings amt within the range from 0 to the outstanding amount before a line is stored. With a cap
// of 100, 80 stays, 150 becomes 100 and -5 also becomes 100, not 0. With a cap of -50 the result
// is -50 whatever was entered. On a line without a note 30 becomes 0.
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
        // What the operator typed is not changed in silence; the lines the editor fills
        // itself are.
        if (!m_fillingLines && amt != cap) {
            const QString text = (amt < 0 ? QStringLiteral("收款金额不能为负数，已改为%1！")
                                          : QStringLiteral("收款金额不能大于未收金额，已改为%1！"))
                                     .arg(NumberText::format(cap, QStringLiteral("0.00")));
            // Queued so that the message appears from the event loop after the post has finished,
            // not in the middle of storing the line. Passing the dialog as context drops the call
            // if the window is gone by then.
            QMetaObject::invokeMethod(
                this, [text] { ShowInfo(text); }, Qt::QueuedConnection);
        }
        amt = cap;
        lines.setFieldValue(amtCol, amt);
    } else if (lines.fieldValue(amtCol).isNull()) {
        // An empty amount reads as 0 above and would pass the range test still empty; writing 0
        // gives the later sums and checks a number.
        lines.setFieldValue(amtCol, 0.0);
    }
    // The digit columns are derived from amt, so they are rewritten at each post from the
    // corrected value and never from the one typed.
    for (int p = 0; p < kBillDigitCount; ++p)
        lines.setFieldValue(QLatin1String(BillDigitColumn(p)), AmtDigitAt(p, amt));
}

void TFrm_SS_ChargeEdit1::RecalcChargeTotals()
{
    RecalcBillTotals();
}

void TFrm_SS_ChargeEdit1::BitBtn4Click()
{
    if (m_locked || !FDM_Detail1.isActive() || FDM_Detail1.isEmpty())
        return;
    MemTable &t = FDM_Detail1;
    // A line still being edited is stored before the walk moves the current record away from it.
    postLine();
    const int capCol = t.fieldIndex(QStringLiteral("by_d_rveamt"));
    const QScopedValueRollback<bool> filling(m_fillingLines, true);
    cxGrid2->beginUpdate();
    for (int r = 0; r < t.rowCount(); ++r) {
        // Record numbers count from 1 while r counts from 0, so the first pass, with r 0, goes to
        // record 1.
        t.setRecNo(r + 1);
        t.edit();
        // Each line takes its full outstanding amount. The hook leaves that value as it is, since
        // it equals the cap; with no such column both are 0.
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
    postLine();
    // The order matters: the line remembered from the last call is offered for removal before the
    // new one is added, and the new one is remembered only once it is posted.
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
    // With no current row the first line is used; the empty table was ruled out above, so row 0
    // exists.
    const int row = std::max(0, cxGrid2->currentTableRow());
    TFrm_AA_ModalEdit1 note(this);
    note.BillID = FDM_Detail1.value(row, FDM_Detail1.fieldIndex(QStringLiteral("referbillid"))).toInt();
    note.BillKind = 0;
    // The note is opened from here for viewing only, and exec holds this form until it is closed.
    note.ReadOnlyFlag = 1;
    note.exec();
}

// --- The save ------------------------------------------------------------------------------

void TFrm_SS_ChargeEdit1::BitBtn1Click()
{
    // The handler tests the button's own state as well, then refuses a locked form and a second
    // save while a worker of this window still runs.
    if (!BitBtn1->isEnabledTo(this) || m_locked || busy())
        return;
    // Changing a saved receipt and entering a new one are separate rights, so the one asked for
    // depends on EditFlag.
    if (!CheckRight(EditFlag == 1 ? QStringLiteral("0101604") : QStringLiteral("0101603"),
                    RefusalPath::StaffRecord))
        return;
    ValidateChargeBill();
}

// Settles a box on a usable number before the save reads it. An empty or unreadable text gives 0,
// and so does a negative value unless the amtminus setting allows it: -5 becomes 0 without the
// setting and stays -5 with it.
void TFrm_SS_ChargeEdit1::ClampNonNegative(CurrencyEdit *box)
{
    double value = box->value();
    bool readable = true;
    if (box->hasFocus()) {
        // A save by its hot key leaves the box with its text not yet taken.
        const QString text = box->text().trimmed();
        // Thousands separators are removed before parsing, so "1,234.5" reads as 1234.5.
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
    postTypedLines();
    // 2. A customer, 3. lines.
    if (!customerAndLinesGiven(Label1, QStringLiteral("明细不能为空！")))
        return;
    // A line that collects nothing is no receipt of money.
    const int amtCol = FDM_Detail1.fieldIndex(QStringLiteral("amt"));
    for (int r = 0; amtCol >= 0 && r < FDM_Detail1.rowCount(); ++r) {
        // Amounts are doubles, so zero is tested with a tolerance: 0.00004 counts as nothing
        // collected, 0.01 passes. The absolute value lets negative amounts through, which lines
        // with a negative cap need.
        if (std::abs(FDM_Detail1.value(r, amtCol).toDouble()) < 0.00005) {
            ShowInfo(QStringLiteral("收款明细：第(%1)行收款金额为0，请修改或删除！").arg(r + 1));
            return;
        }
    }
    // 4. Discount and invoice amount; a changed discount recomputes the totals.
    ClampNonNegative(Edit7);
    // Both boxes are settled before any amount is read below: a new discount changes the totals
    // through the signal of Edit7, and Edit11 must be read after that.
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
    askAudit(QStringLiteral("0101606"));
    // 8.
    m_saveHeader = takeChargeHeader();
    // The worker posts from m_saveHeader, so the copy has to be complete, with the audit question
    // answered, before the worker starts.
    SaveChargeWorker();
}

ChargeBillHeader TFrm_SS_ChargeEdit1::takeChargeHeader() const
{
    ChargeBillHeader h;
    takeHeader(h);
    h.kj_name = Box_KJ->text();
    h.skr_name = Box_SKR->text();
    h.skfs_name = Box_SKFS->text();
    h.fplb_name = Box_Invoice->text();
    h.invoiceno = Edit14->text();
    h.invoiceamt = Edit6->value();
    // These three come from the values ValidateChargeBill stored after its checks, not from the
    // boxes, so it must have run first.
    h.discamt = SaveDiscount;
    h.factamt = SaveReceived;
    h.totalamt = SaveLineSum;
    return h;
}

void TFrm_SS_ChargeEdit1::SaveChargeWorker()
{
    runSave([this](bool on) { showLinesBusy(on, on ? session().WaitTextSave : QString()); },
            [this] { return PostChargeBill(); },
            [this] {
                // A failed print is swallowed on purpose of order: the receipt is already posted
                // at this point, and the form must still be marked saved and closed.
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
    // The second argument is true for a new receipt and false for a change to the one in ChargeID.
    BillEditRequest request = BillEditRequest::forBill(1, EditFlag != 1, ChargeID);
    return postBill(request, m_saveHeader, kChargeEditDefaultNumber, ChargeID);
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
    BillClipboardText t;
    t.block({{u"【收款单位】:", s.CompanyName},
             {u"【收款人姓名】:", Box_SKR->text()},
             {u"【收款人电话】:", s.CompanyTel},
             {u"【收款人地址】:", s.CompanyAddr}});
    t.block({{u"【客户名称】：", Box_Company->text()},
             {u"【付款人姓名】：", Edit5->text()},
             {u"【付款人电话】：", Edit3->text()},
             {u"【付款人地址】：", Edit4->text()}});
    QStringList notes;
    const MemTable &d = FDM_Detail1;
    if (d.isActive()) {
        const int date = d.fieldIndex(QStringLiteral("by_billdate"));
        const int code = d.fieldIndex(QStringLiteral("by_billcode"));
        const int amt = d.fieldIndex(QStringLiteral("amt"));
        // One text line for each receipt line: date, number and amount, with 120 shown as ￥120.00.
        // A missing column leaves its part blank, or 0.00 for the amount, so the lines keep their
        // shape.
        for (int r = 0; r < d.rowCount(); ++r)
            notes << (date < 0 ? QString() : chargeEditDateText(d.value(r, date))) + QLatin1Char(' ') +
                         (code < 0 ? QString() : d.value(r, code).toString()) + QStringLiteral(" ￥") +
                         NumberText::format(amt < 0 ? 0.0 : d.value(r, amt).toDouble(),
                                            QStringLiteral("0.00"));
    }
    t.items(u"【收款明细】：", notes);
    t.note(u"【实收金额】：",
           QStringLiteral("￥") + NumberText::format(Edit11->value(), QStringLiteral("0.00")));
    t.note(u"【收款方式】：", Box_SKFS->text());
    t.note(u"【备注】：", Edit2->currentText());
    return t.text();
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
    // Removes a wait left by an earlier call, so that two connections can never both try to
    // accept.
    disconnect(m_idleClose);
    if (!busy()) {
        accept();
        return;
    }
    // The save's own worker is still ending: the window closes once it has.
    m_idleClose = connect(&WorkerRegistry::instance(), &WorkerRegistry::workerFinished, this, [this] {
        // The signal comes for workers of other windows as well; the form closes only when none of
        // its own is left.
        if (busy())
            return;
        disconnect(m_idleClose);
        accept();
    });
}

void TFrm_SS_ChargeEdit1::reject()
{
    // QDialog sends Escape and the window's close button through reject as well, so the question
    // about unsaved changes is asked here for those ways out too.
    if (busy() || !confirmClose())
        return;
    QDialog::reject();
}

// Both accept and reject end in this call, so the test here stops any result from closing the form
// under a running worker. This is why closeWhenIdle has to wait before it accepts.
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

bool TFrm_SS_ChargeEdit1::gridKey(QKeyEvent *event)
{
    const QModelIndex cur = cxGrid2->currentIndex();
    // An empty grid has no valid current index and counts as being on the last row, so Down starts
    // the first line. With 5 rows the test holds from row index 4.
    const bool lastRow = !cur.isValid() || cur.row() >= cxGrid2->model()->rowCount() - 1;
    if (event->key() == Qt::Key_Down && lastRow && !m_locked) {
        AppendChargeLine();
        return true;
    }
    return false;
}

bool TFrm_SS_ChargeEdit1::eventFilter(QObject *watched, QEvent *event)
{
    // A key that billKeyPress has handled stops here; everything else goes on to the dialog's own
    // filter.
    return billKeyPress(watched, event) || QDialog::eventFilter(watched, event);
}
