/*
 * Builds the controls two bill editors share, loads header and lines on workers, keeps the footer
 * in step with the lines and posts the save. Workers read into tables of their own, and a
 * Synchronize step moves the rows into the members the widgets show, checking first that the
 * editor still exists. Posting or deleting a line in FDM_Detail1 runs handlers that recompute the
 * footer and refresh the grid. For a save, takeHeader collects the controls' values and postBill
 * turns them into a request inside runSave. The build methods come first, since the others use the
 * control pointers unchecked.
 */
#include "documents/BillEditor.h"

#include "core/grid/ColumnSettings.h"
#include "core/grid/GridExport.h"
#include "core/grid/GridStyles.h"
#include "core/grid/WindowGridOptions.h"
#include "core/lookup/TFrm_AA_OneQuery.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberKind.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/runtime/MessageSink.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/UnsavedWork.h"
#include "core/session/AccountSettings.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/session/TextHelpers.h"
#include "core/session/WindowUtils.h"
#include "documents/BillEditRequest.h"
#include "documents/BillHeaderLayout.h"
#include "documents/BillHeaderValues.h"
#include "documents/BillLineCommands.h"
#include "documents/BillValues.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/widgets/ActivityIndicator.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"
#include "printing/PrintCfgTable.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// The explicit hide() matters: Qt shows a parent's children along with it unless they were hidden
// by a call, so the panel would otherwise appear over the editor.
QWidget *billEditorLookupPanel(QWidget *editor, const char *name)
{
    auto *p = new QWidget(editor);
    p->setObjectName(QLatin1String(name));
    p->resize(300, 260);
    auto *pl = new QVBoxLayout(p);
    pl->setContentsMargins(0, 0, 0, 0);
    p->hide();
    return p;
}

// What the lines worker reads before its UI step: the column settings, the remark lists
// of the header (typeflag 0) and of the lines (1), the lines and what more the step shows.
struct BillEditorLinesLoad
{
    MemTable settings;
    QStringList headerRemarks;
    QStringList lineRemarks;
    MemTable lines;
    MemTable more;
    // Filled by readAfter once the step that shows the other members has been handed over; a
    // second UI step shows it.
    MemTable after;
};

} // namespace

// Keeps the pointer and nothing more. The control members stay null until the build methods of the
// derived editor's construction have run.
BillEditor::BillEditor(QWidget *editor) : m_editor(editor) {}

BillEditor::~BillEditor() = default;

// --- Construction ----------------------------------------------------------------------------

void BillEditor::setupClients(std::initializer_list<HttpClient *> more)
{
    QList<HttpClient *> clients = {&NHP_Master1, &NHP_DefaultData, &NHP_Edit1, &NHP_GridCfg, &NHP_LabelCfg};
    clients += more;
    for (HttpClient *c : clients) {
        c->setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
        c->setJsonHeaders(true);
    }
    // Kept out of the list above because its response limit is kLineResponseMs; the connect limit
    // is the same.
    NHP_Detail1.setTimeouts(HttpClient::kConnectMs, HttpClient::kLineResponseMs);
    NHP_Detail1.setJsonHeaders(true);
}

void BillEditor::makeLineGrid()
{
    cxGrid2 = new DataGrid(m_editor);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    cxGrid2->setSortingEnabled(false);
    cxGrid2->installEventFilter(m_editor);
    // DetailPop1 is read when the menu is asked for, so the grid may be made before the menu. The
    // position arrives in the viewport's coordinates, hence the mapping from there.
    QObject::connect(cxGrid2, &QWidget::customContextMenuRequested, m_editor,
                     [this](const QPoint &at) { DetailPop1->popup(cxGrid2->viewport()->mapToGlobal(at)); });
}

void BillEditor::makeLineMenu()
{
    DetailPop1 = new QMenu(m_editor);
    DetailPop1->setObjectName(QStringLiteral("DetailPop1"));
}

// Needs makeLineMenu to have run, as the item goes into DetailPop1.
QAction *BillEditor::addLineAction(const char *name, const char16_t *text, const QKeySequence &keys)
{
    return AddBillLineAction(m_editor, DetailPop1, name, text, keys);
}

void BillEditor::addDeleteActions()
{
    N5 = addLineAction("N5", u"删除一行", QKeySequence(Qt::CTRL | Qt::Key_D));
    N13 = addLineAction("N13", u"删除全部行", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D));
    QObject::connect(N5, &QAction::triggered, m_editor, [this] { N5Click(); });
    QObject::connect(N13, &QAction::triggered, m_editor, [this] { N13Click(); });
}

void BillEditor::addExportActions(const char16_t *textCaption)
{
    N7 = addLineAction("N7", u"导出明细到文件");
    N8 = addLineAction("N8", textCaption);
    QObject::connect(N7, &QAction::triggered, m_editor, [this] { N7Click(); });
    QObject::connect(N8, &QAction::triggered, m_editor, [this] { N8Click(); });
}

BillHeaderLayout BillEditor::buildHeaderTop(QWidget *header, const Title &title, QLabel *&customerLabel)
{
    const BillHeaderLayout h(header, m_editor);
    LB_BillTitle = h.addTitle(title.text, title.font);
    h.addIndicators(AID_Label, AID_Cmmon);
    h.addDateRow(title.dateCaption, title.codeCaption, LB_Date, DateTimePicker1, LB_Code, Edit1, EditOP);
    h.addCustomerRow(title.customerLabelName, customerLabel, Box_Company, Edit5, Edit3, Edit4);
    return h;
}

// The last loop clears auto-default on the push buttons found anywhere under the editor at that
// moment, not just these three. A button added to a dialog afterwards has to clear its own, or
// Enter may press it.
QWidget *BillEditor::buildBottomBar(const char *styleLabelName, const QString &firstCaption,
                                    QLabel *&styleLabel)
{
    auto *panel = new QWidget(m_editor);
    panel->setObjectName(QStringLiteral("Panel_Bottom"));
    auto *b = new QHBoxLayout(panel);
    b->setContentsMargins(0, 0, 0, 0);
    styleLabel = new QLabel(QStringLiteral("打印样式："), panel);
    styleLabel->setObjectName(QLatin1String(styleLabelName));
    BoxPrintStyle = new QComboBox(panel);
    BoxPrintStyle->setObjectName(QStringLiteral("BoxPrintStyle"));
    CheckBox1 = new QCheckBox(QStringLiteral("打印单据"), panel);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    BitBtn4 = new QPushButton(firstCaption, panel);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), panel);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), panel);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    b->addWidget(styleLabel);
    b->addWidget(BoxPrintStyle);
    b->addStretch(1);
    b->addWidget(CheckBox1);
    b->addWidget(BitBtn4);
    b->addWidget(BitBtn1);
    b->addWidget(BitBtn3);
    // Enter walks the fields; in a dialog it must not press a button of its own accord.
    for (QPushButton *button : m_editor->findChildren<QPushButton *>())
        button->setAutoDefault(false);
    return panel;
}

// One panel of each kind serves several boxes, so its setup cannot be done once here; it is
// repeated for the box about to drop down.
void BillEditor::buildLookupPanels()
{
    PL_OneQuery = billEditorLookupPanel(m_editor, "PL_OneQuery");
    Frm_OneQuery = new TFrm_AA_OneQuery(PL_OneQuery);
    PL_OneQuery->layout()->addWidget(Frm_OneQuery);
    PL_TwoQuery = billEditorLookupPanel(m_editor, "PL_TwoQuery");
    Frm_TwoQuery = new TFrm_AA_TwoQuery(PL_TwoQuery);
    PL_TwoQuery->layout()->addWidget(Frm_TwoQuery);
}

void BillEditor::setupLookupBox(PopupEdit *box, QWidget *panel)
{
    box->setTextReadOnly(true);
    box->setPlaceholderText(QStringLiteral("下拉选择"));
    box->setPopupControl(panel);
}

void BillEditor::connectStaffBox(PopupEdit *box, const QString &flag, PopupEdit *department, bool withContact)
{
    // The panel and contact members are read when the drop-down opens, so connecting may come
    // before those controls are built. The flag is copied into the lambda and need not outlive the
    // call.
    QObject::connect(box, &PopupEdit::initPopup, m_editor, [this, box, flag, department, withContact] {
        SetupTwoQuery(Frm_TwoQuery, 0, nullptr, nullptr, nullptr, QString(), PL_TwoQuery, box,
                      withContact ? Edit5 : nullptr, withContact ? Edit3 : nullptr,
                      withContact ? Edit4 : nullptr, nullptr, nullptr, nullptr, nullptr, department,
                      QStringLiteral("v_aa_stafflist"), QStringLiteral("staffid"),
                      QStringLiteral("staffid,tablecode,name,namecode,by_department"),
                      QStringLiteral("staffid"), flag);
    });
}

void BillEditor::connectDictionaryBox(PopupEdit *box, const char *table, const char *key)
{
    // The lambda keeps the bare pointers table and key, not copies of their text, so pass string
    // literals or other text that lives as long as the box.
    QObject::connect(box, &PopupEdit::initPopup, m_editor, [this, box, table, key] {
        SetupOneQuery(Frm_OneQuery, 0, nullptr, nullptr, nullptr, QString(), PL_OneQuery, box,
                      QLatin1String(table), QLatin1String(key), QStringLiteral("*"), QLatin1String(key),
                      QString());
    });
}

// Call it once the grid and the three footer boxes exist. The line handlers installed here write
// to Edit12 and Edit11 and read Edit7, so a line posted earlier would leave the footer as it was.
void BillEditor::setupLineGrid(const std::function<void(GridCellStyle &, const GridDataCell &)> &draw)
{
    ApplyGridStyles(cxGrid2);
    cxGrid2->setIndicatorDrawHandler(&DrawRowNumberIndicator);
    cxGrid2->setCellDrawHandler(draw);
    cxGrid2->setTable(&FDM_Detail1);
    cxGrid2->setFooterVisible(true);
    FDM_Detail1.setAfterPost([this](MemTable &) { FDM_Detail1AfterPost(); });
    FDM_Detail1.setAfterDelete([this](MemTable &) { FDM_Detail1AfterDelete(); });
    WatchFreshBillLine(m_editor, cxGrid2, &m_freshLine, &FDM_Detail1);
    SetupNumberEdit(NumberAmount, Edit12);
    SetupNumberEdit(NumberAmount, Edit11);
    Edit7->setDisplayFormat(NumberDisplayFormat(NumberAmount));
}

void BillEditor::startLabelWorker(const QString &setName, std::initializer_list<const char *> panels)
{
    // The editor owns the table, the client and the indicator; it never closes while its
    // worker runs.
    QPointer<QWidget> self(m_editor);
    // The worker fills this private table; FDM_LabelCfg itself changes in the UI step, so the two
    // threads do not share it while it is being read.
    auto read = std::make_shared<MemTable>();
    // The array behind an initializer_list ends with the caller's expression, while the worker's
    // step runs later, so the pointers are copied. The texts they point to must still last, as
    // literals do.
    const std::vector<const char *> names(panels);
    ActivityIndicator *indicator = AID_Label;
    WorkerPlan plan;
    plan.busyOn = [self, indicator] {
        if (self)
            ShowActivity(indicator, true);
    };
    plan.work = [this, self, read, names, setName] {
        LoadLabelCaptions(*read, NHP_LabelCfg, setName);
        Synchronize([this, self, read, names] {
            if (!self)
                return;
            FDM_LabelCfg.takeRows(std::move(*read));
            for (const char *panel : names)
                ApplyLabelCaptions(FDM_LabelCfg, m_editor->findChild<QWidget *>(QLatin1String(panel)));
        });
    };
    plan.busyOff = [self, indicator] {
        if (self)
            ShowActivity(indicator, false);
    };
    RunWorker(m_editor, std::move(plan));
}

void BillEditor::setEnterWalk(const QList<QWidget *> &walk)
{
    // The walk does more than steer Enter: editorState compares exactly these fields, so an input
    // left out of it is not noticed as unsaved. Tab links are made in pairs, A to B and then B to
    // C; an empty list or a single field makes none.
    m_enterOrder = walk;
    for (int i = 0; i + 1 < m_enterOrder.size(); ++i)
        QWidget::setTabOrder(m_enterOrder[i], m_enterOrder[i + 1]);
}

// --- The header ------------------------------------------------------------------------------

void BillEditor::applyDateCodeSettings()
{
    const AccountSettings &a = accountSettings();
    DateTimePicker1->setEnabled(a.editbilldate);
    BillHeaderLayout::setGrey(LB_Date, !a.editbilldate);
    // Read-only instead of disabled, so the number can still be focused, selected and copied.
    Edit1->setReadOnly(!a.editbillcode);
    BillHeaderLayout::setGrey(LB_Code, !a.editbillcode);
    BillHeaderLayout::setGrey(Edit1, !a.editbillcode);
}

void BillEditor::fillPrintStyles(const QString &sql)
{
    BoxPrintStyle->clear();
    // RecID travels as the item's data, so the chosen style can be told by key even when two
    // styles have the same name. Without a row the box stays empty with no current style.
    for (const PrintStyleItem &item : PrintCfgTable().boxItems(sql))
        BoxPrintStyle->addItem(item.stylename, item.RecID);
    if (BoxPrintStyle->count() > 0)
        BoxPrintStyle->setCurrentIndex(0);
}

void BillEditor::applyHeaderDefaults(const QString &numberText)
{
    const Session &s = session();
    DateTimePicker1->setDate(Clock::today());
    EditOP->setText(s.OpName);
    Edit1->setText(numberText);
    // Tag and text belong together: takeHeader takes the tag as companyid and the text as kh_name.
    // Clearing one alone would leave a key and a name that disagree.
    Box_Company->setTag(0);
    Box_Company->setText(QString());
    for (QLineEdit *e : {Edit5, Edit3, Edit4})
        e->clear();
    Box_ZG->setText(s.DefSupervisor);
    Box_YWY->setText(s.OpName);
    Box_Department->setText(s.DeptName);
    // Empties the typed text alone; clear() would drop the remark choices too.
    Edit2->setEditText(QString());
    Edit12->setValue(0);
    Edit7->setValue(0);
    Edit11->setValue(0);
}

// Date, number and operator are left alone, so a copied row keeps those of the new bill;
// showSavedHeader sets them for a saved one.
void BillEditor::showHeaderRow(const MemTable &m)
{
    // A null companyid converts to 0, the same tag applyHeaderDefaults gives for no customer.
    Box_Company->setTag(m.fieldValue(QStringLiteral("companyid")).toLongLong());
    Box_Company->setText(BillRowText(m, "by_companyname"));
    Edit5->setText(BillRowText(m, "linkman"));
    Edit3->setText(BillRowText(m, "phone"));
    Edit4->setText(BillRowText(m, "adr"));
    Box_ZG->setText(BillRowText(m, "zg_name"));
    Box_YWY->setText(BillRowText(m, "ywy_name"));
    Box_Department->setText(BillRowText(m, "department_name"));
    Edit2->setEditText(BillRowText(m, "m_remark"));
    Edit12->setValue(BillRowNumber(m, "totalamt"));
    Edit7->setValue(BillRowNumber(m, "discamt"));
    Edit11->setValue(BillRowNumber(m, "factamt"));
}

// On false no control has been touched, so the header still shows what it did before the call.
bool BillEditor::showSavedHeader()
{
    const MemTable &m = FDM_Master1;
    if (!m.isActive() || m.isEmpty())
        return false;
    DateTimePicker1->setDate(m.fieldValue(QStringLiteral("billdate")).toDate());
    Edit1->setText(BillRowText(m, "billcode"));
    EditOP->setText(BillRowText(m, "op_name"));
    showHeaderRow(m);
    return true;
}

void BillEditor::showSavedBottomBar(bool saveable)
{
    // A disabled save button also makes hasUnsavedChanges answer false and sends Enter from the
    // last field to BitBtn3.
    BitBtn1->setEnabled(saveable);
    BoxPrintStyle->hide();
    CheckBox1->hide();
    BitBtn1->setText(QStringLiteral("保存(&S)"));
}

// Reads widgets, so it belongs on the UI thread before runSave; postBill then works on the worker
// from these copied values.
void BillEditor::takeHeader(BillHeaderValues &h) const
{
    h.billdate = DateTimePicker1->date();
    h.billcode = Edit1->text();
    h.companyid = Box_Company->tag();
    h.kh_name = Box_Company->text();
    h.linkman = Edit5->text();
    h.phone = Edit3->text();
    h.adr = Edit4->text();
    h.zg_name = Box_ZG->text();
    h.ywy_name = Box_YWY->text();
    h.department_name = Box_Department->text();
    h.m_remark = Edit2->currentText();
    // The operator comes from the session, not from EditOP, which on a saved bill shows the
    // op_name stored with it.
    h.op_name = session().OpName;
    h.amtunit = accountSettings().amtunit;
}

void BillEditor::RecalcBillTotals()
{
    // What is left is taken from the unrounded sum and rounded once. If amounts went to whole
    // units, a sum of 10.4 with a discount of 0.8 would show 10 and 9.6 rounded to 10; starting
    // from the rounded 10 would give 9.2 and show 9.
    const double sum = BillLineSum(FDM_Detail1, "amt");
    Edit12->setValue(BillRoundedAmount(sum));
    Edit11->setValue(BillRoundedAmount(sum - Edit7->value()));
}

// --- The workers -----------------------------------------------------------------------------

void BillEditor::runHeaderWorker(HeaderJob job)
{
    QPointer<QWidget> self(m_editor);
    // Shared ownership, because the plan's lambdas run after this function has returned and both
    // the worker's read and the UI step's show use the row.
    auto row = std::make_shared<MemTable>();
    WorkerPlan plan;
    plan.busyOn = [this, self, start = job.start] {
        if (!self)
            return;
        ShowActivity(AID_Cmmon, true);
        if (start)
            start();
    };
    // Without read there is no work step, and busyOn and busyOff still run. Where read is given,
    // show must be given too, since it is called without a check.
    if (job.read)
        plan.work = [self, row, read = job.read, show = job.show] {
            read(*row);
            Synchronize([self, row, show] {
                if (self)
                    show(*row);
            });
        };
    // release comes before the check on the editor, so it also runs when the editor is gone and
    // must not touch the editor's widgets. end comes after the indicator has stopped.
    plan.busyOff = [this, self, end = job.end, release = job.release] {
        if (release)
            release();
        if (!self)
            return;
        ShowActivity(AID_Cmmon, false);
        if (end)
            end();
    };
    RunWorker(m_editor, std::move(plan));
}

void BillEditor::runLinesWorker(LinesJob job)
{
    QPointer<QWidget> self(m_editor);
    auto load = std::make_shared<BillEditorLinesLoad>();
    WorkerPlan plan;
    plan.busyOn = [this, self] {
        if (self)
            showLinesBusy(true, session().WaitTextGridCfg);
    };
    // Unless keepLines is set, read must be given; likewise showAfter whenever readAfter is. They
    // are called without a check.
    plan.work = [this, self, load, job] {
        LoadGridColumns(load->settings, NHP_GridCfg, job.gridName, true);
        MemTable remarks;
        // One scratch table serves both remark reads in turn; the names are returned as lists, so
        // the second read may overwrite the first one's rows.
        load->headerRemarks = ReadRemarkNames(remarks, NHP_DefaultData, 0);
        load->lineRemarks = ReadRemarkNames(remarks, NHP_DefaultData, 1);
        if (!job.keepLines)
            job.read(load->lines, load->more);
        // One step: the grid from the settings, the remark lists, the lines and the rest.
        Synchronize([this, self, load, job] {
            if (!self)
                return;
            FDM_GridCfg.takeRows(std::move(load->settings));
            ApplyGridColumns(
                cxGrid2,
                BuildGridColumns(FDM_GridCfg, WindowGridOptions(job.windowClass, 1), load->lineRemarks),
                job.bindPopup);
            // The columns have been built from these settings, so the rows are no longer needed.
            FDM_GridCfg.close();
            // Clearing the combo box wipes its edit text, and refilling it may put the first
            // remark there. The text, which the header load may already have set, is kept aside
            // and put back.
            const QString typed = Edit2->currentText();
            Edit2->clear();
            Edit2->addItems(load->headerRemarks);
            Edit2->setEditText(typed);
            if (!job.keepLines)
                FDM_Detail1.takeRows(std::move(load->lines));
            if (job.show)
                job.show(load->more);
            // The columns were just rebuilt, so a lock applied to the former ones has to be
            // applied again; on an unlocked bill this does nothing.
            applyLineLock();
        });
        // The second read starts after the first step, so the lines need not wait for it.
        if (!job.readAfter)
            return;
        job.readAfter(load->after);
        Synchronize([self, load, showAfter = job.showAfter] {
            if (self)
                showAfter(load->after);
        });
    };
    plan.busyOff = [this, self, end = job.end, release = job.release] {
        if (release)
            release();
        if (!self)
            return;
        showLinesBusy(false, QString());
        // Has to follow showLinesBusy(false), which gives the focus to the editor itself and would
        // take it from the customer box.
        Box_Company->setFocus();
        Box_Company->moveCaretToEnd();
        if (end)
            end();
    };
    RunWorker(m_editor, std::move(plan));
}

void BillEditor::showLinesBusy(bool on, const QString &text)
{
    if (on) {
        cxGrid2->beginUpdate();
        ShowSharedWait(text, m_editor);
        return;
    }
    // The check keeps the calls balanced when the busy step is switched off without having been
    // switched on.
    if (cxGrid2->isUpdating())
        cxGrid2->endUpdate();
    HideSharedWait(m_editor);
    // Enabling comes before focusing, as Qt ignores setFocus on a disabled widget.
    m_editor->setEnabled(true);
    m_editor->setFocus();
}

// --- The lines -------------------------------------------------------------------------------

void BillEditor::postLine()
{
    // A table that is merely browsing has nothing to store, so the call may be repeated freely.
    // Storing a line fires the after-post handler, which brings the footer up to date.
    if (FDM_Detail1.state() == MemTable::EditState::Edit ||
        FDM_Detail1.state() == MemTable::EditState::Insert)
        FDM_Detail1.post();
}

void BillEditor::postTypedLines()
{
    // The order counts: the open cell's text goes into the row, the row into the table, and then
    // the fresh line is judged. Judged first, a line whose first value is still in the cell editor
    // could pass for untouched and be dropped.
    if (cxGrid2->isEditing())
        cxGrid2->postEditor();
    postLine();
    m_freshLine.dropIfUntouched(FDM_Detail1);
}

// N5 and N13 must exist by now. BillEditor itself never clears m_locked, so the lock outlasts a
// reload of the lines.
void BillEditor::lockLines()
{
    m_locked = true;
    N5->setEnabled(false);
    N13->setEnabled(false);
    applyLineLock();
}

// Called when the lock is set and again after the columns are rebuilt, so locking and loading may
// come in either order.
void BillEditor::applyLineLock()
{
    if (!m_locked)
        return;
    for (int c = 0; c < cxGrid2->gridColumnCount(); ++c)
        cxGrid2->setColumnReadOnly(c, true);
}

void BillEditor::FDM_Detail1AfterPost()
{
    RecalcBillTotals();
    ShowPostedBillLines(cxGrid2, FDM_Detail1);
}

void BillEditor::FDM_Detail1AfterDelete()
{
    RecalcBillTotals();
    ShowBillLinesAfterDelete(cxGrid2);
}

// The disabled menu item already stops the click and the shortcut; the check covers direct calls,
// since the method is public.
void BillEditor::N5Click()
{
    if (!m_locked)
        DeleteCurrentBillLine(m_editor, cxGrid2, FDM_Detail1);
}

void BillEditor::N13Click()
{
    if (!m_locked)
        DeleteAllBillLines(m_editor, cxGrid2, FDM_Detail1);
}

void BillEditor::N7Click()
{
    ExportGridToFile(hostWindow(), cxGrid2);
}

void BillEditor::N8Click()
{
    QGuiApplication::clipboard()->setText(clipboardText());
    ShowInfo(QStringLiteral("导出成功！"));
}

// --- The save --------------------------------------------------------------------------------

bool BillEditor::customerAndLinesGiven(const QLabel *customerLabel, const QString &noLines) const
{
    // The box's text decides, not its tag. The message drops the label's last character, so a
    // label "客户：" would give "客户不能为空，请重新选择！".
    if (Box_Company->text().isEmpty()) {
        ShowInfo(DropLastChar(customerLabel->text()) + QStringLiteral("不能为空，请重新选择！"));
        return false;
    }
    // Run postTypedLines first, or an untouched fresh line counts as a line here. A table that is
    // not open gets the same message as an empty one.
    if (!FDM_Detail1.isActive() || FDM_Detail1.isEmpty()) {
        ShowInfo(noLines);
        return false;
    }
    return true;
}

void BillEditor::askAudit(const QString &auditRight)
{
    // Reset first, so a Yes given for an earlier save does not audit this one. Without the right
    // the question is not asked.
    PassFlag = 0;
    if (HasRight(auditRight) && MessageSink::instance().question(QStringLiteral("是否审核该单？"), m_editor))
        PassFlag = 1;
}

void BillEditor::runSave(std::function<void(bool on)> busy, std::function<QString()> post,
                         std::function<void()> saved)
{
    QPointer<QWidget> self(m_editor);
    auto msg = std::make_shared<QString>();
    WorkerPlan plan;
    plan.busyOn = [self, busy] {
        if (self)
            busy(true);
    };
    // Runs on the worker without a check on the editor, so post should use values gathered
    // beforehand and leave widgets alone.
    plan.work = [post, msg] { *msg = post(); };
    plan.busyOff = [self, busy] {
        if (self)
            busy(false);
    };
    plan.after = [self, msg, saved] {
        Synchronize([self, msg, saved] {
            if (!self)
                return;
            // Success is an empty reply or "no", postBill's answer when there was nothing to send;
            // a save asked for by a close can therefore finish on an unchanged bill. A failure has
            // to come back as some other text, or saved would run.
            if (!msg->isEmpty() && *msg != u"no") {
                ShowInfo(*msg);
                return;
            }
            saved();
        });
    };
    RunWorker(m_editor, std::move(plan));
}

// Runs on the worker and reads FDM_Master1 and FDM_Detail1 directly, so neither may change until
// it returns. It also fills in the request passed to it.
QString BillEditor::postBill(BillEditRequest &request, const BillHeaderValues &header,
                             const QString &defaultNumber, int &id)
{
    if (request.isNew)
        header.insertLists(request.fields, request.values);
    else
        request.values = header.changeList(FDM_Master1);
    // All four must hold before the post is skipped. A saved bill with no header or line change
    // but PassFlag 1 is still posted, with an empty SET list, so that it gets audited. On this
    // path id stays as it was.
    if (!request.isNew && request.values.isEmpty() && FDM_Detail1.changeCount() == 0 && PassFlag == 0)
        return QStringLiteral("no");
    request.passflag = PassFlag;
    // A new bill still showing the default text sends "", while one where "A15" was typed sends
    // "A15". For a saved bill billid is empty.
    request.billid = request.isNew && header.billcode != defaultNumber ? header.billcode : QString();
    return request.post(NHP_Edit1, FDM_Detail1, id);
}

// --- Unsaved work ----------------------------------------------------------------------------

namespace {

// Amounts are written with 15 significant digits, which hides binary noise: 0.1 + 0.2 and 0.3 both
// give "0.3" and do not count as a change.
QString billEditorFieldText(const QWidget *w)
{
    // An amount box shows its value otherwise while it has the focus.
    if (const auto *amount = qobject_cast<const CurrencyEdit *>(w))
        return QString::number(amount->value(), 'g', 15);
    if (const auto *line = qobject_cast<const QLineEdit *>(w))
        return line->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->currentText();
    // Reaches composite fields such as QDateEdit, whose text sits in a child QLineEdit. A widget
    // with none gives "", so changes in it go unnoticed.
    const auto *inner = w->findChild<QLineEdit *>();
    return inner ? inner->text() : QString();
}

} // namespace

// Two states are equal when their texts are, so a value changed and then typed back counts as
// unchanged, while lines in another order count as a change. The customer is compared by the text
// shown, not by key.
QStringList BillEditor::editorState() const
{
    QStringList state;
    for (const QWidget *w : m_enterOrder)
        state << billEditorFieldText(w);
    const MemTable &d = FDM_Detail1;
    if (!d.isActive())
        return state;
    // -1 matches no row, so nothing is skipped once the fresh line has been filled in.
    const int fresh = m_freshLine.isUntouched(d) ? m_freshLine.row(d) : -1;
    for (int r = 0; r < d.rowCount(); ++r) {
        if (r == fresh)
            continue;
        // Marks where a row begins. With two rows of three columns the lines add 2 × (1 + 3) = 8
        // entries.
        state << QStringLiteral("\x1e");
        for (int c = 0; c < d.columnCount(); ++c)
            state << d.value(r, c).toString();
    }
    return state;
}

void BillEditor::markClean()
{
    // Call it after the header and lines have been shown; values loaded later would look like the
    // operator's changes. Resetting m_closing makes the next close ask again if something changes.
    m_cleanState = editorState();
    m_cleanKnown = true;
    m_closing = false;
}

bool BillEditor::hasUnsavedChanges() const
{
    // isEnabledTo asks about the button apart from the editor's own state. With isEnabled, an
    // editor disabled for the moment would look as if it had nothing to save.
    if (!m_cleanKnown || m_locked || !BitBtn1->isEnabledTo(m_editor))
        return false;
    // A cell being typed in counts once something was typed.
    if (cxGrid2->isEditing()) {
        // Text in an open cell has not reached FDM_Detail1, so editorState cannot see it. The
        // cell's widget is either the line edit or a holder of one.
        const QWidget *cell = cxGrid2->indexWidget(cxGrid2->currentIndex());
        const auto *line = cell ? qobject_cast<const QLineEdit *>(cell) : nullptr;
        if (!line && cell)
            line = cell->findChild<QLineEdit *>();
        // Qt sets this flag on typing and clears it in setText, so merely opening a cell is not a
        // change.
        if (line && line->isModified())
            return true;
    }
    return editorState() != m_cleanState;
}

bool BillEditor::confirmClose()
{
    // m_closing is tested first, so a close already settled goes through even though the state
    // still differs from the clean one.
    if (m_closing || !hasUnsavedChanges())
        return true;
    switch (UnsavedWork::askToSave(m_editor)) {
    case MessageSink::Answer::Yes:
        // The save runs on a worker, so the present close is refused; the window closes later,
        // when the save has succeeded.
        saveThenClose();
        return false;
    case MessageSink::Answer::No:
        m_closing = true;
        return true;
    default:
        return false;
    }
}

// --- Keys ------------------------------------------------------------------------------------

bool BillEditor::billKeyPress(QObject *watched, QEvent *event, const QList<QWidget *> &extra)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == cxGrid2) {
        // Keys of an open cell editor are the editor's.
        if (cxGrid2->currentIndex().isValid() && cxGrid2->indexWidget(cxGrid2->currentIndex()))
            return false;
        return gridKey(key);
    }
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // The field a watched object stands for (a box's text field stands for its box).
    for (QWidget *w = qobject_cast<QWidget *>(watched); w && w != m_editor; w = w->parentWidget()) {
        // The climb starts at the watched object, often a box's inner line edit, and ends at the
        // first ancestor in the walk or in extra. Enter counts as taken there even if moveFocusOn
        // finds nowhere to go.
        if (m_enterOrder.contains(w) || extra.contains(w)) {
            moveFocusOn(w);
            return true;
        }
    }
    return false;
}

void BillEditor::moveFocusOn(QWidget *from)
{
    // The empty check protects last(), which must not be called on an empty list. From the last
    // field a hidden or disabled BitBtn1 is passed over for BitBtn3.
    if (!m_enterOrder.isEmpty() && from == m_enterOrder.last()) {
        (BitBtn1->isEnabledTo(m_editor) && BitBtn1->isVisibleTo(m_editor) ? BitBtn1 : BitBtn3)->setFocus();
        return;
    }
    // A field from extra gives -1 here and the focus stays put; an editor that wants it to move on
    // overrides this method.
    const qsizetype i = m_enterOrder.indexOf(from);
    if (i >= 0 && i + 1 < m_enterOrder.size())
        m_enterOrder[i + 1]->setFocus();
}
