/*
 * Edits two server tables side by side, general settings on the first tab and bill numbering rules
 * on the second. The first show starts one worker per table; each fills a MemTable that a
 * PostingTableModel presents to its grid. Edits stay in these tables, passing a before-post check,
 * until a save packs the changes of both into a single request. A save first posts the open cell
 * editors and does not start while a load is running. An empty reply means success and closes the
 * dialog; any other text is shown and the dialog stays open.
 */
#include "shell/TFrm_Clt_SysCfg.h"

#include "core/runtime/BusyWorker.h"
#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/widgets/ActivityIndicator.h"
#include "shell/BillNumberRule.h"
#include "shell/DropDownTextDelegate.h"
#include "shell/FittedGridView.h"
#include "shell/PostingTableModel.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
const QString kSysCfgLoadText = QStringLiteral("正在加载数据，请稍候......");
const QString kSysCfgSaveText = QStringLiteral("正在保存数据，请稍候......");
const QString kSysCfgSaveFailed = QStringLiteral("保存失败！");

// Collects the widths in column order, so the grid takes its layout from the model's own column
// list; for DS_Master1 that is 300, 200, 400.
QVector<int> widthsOf(const PostingTableModel *model)
{
    QVector<int> out;
    for (const PostingTableModel::Column &c : model->gridColumns())
        out.append(c.width);
    return out;
}
} // namespace

TFrm_Clt_SysCfg::TFrm_Clt_SysCfg(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_SysCfg"));
    setWindowTitle(QStringLiteral("系统设置"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1032, 545);
    setMinimumSize(835, 500); // as EnsureMinSize keeps it

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("功能设置"));
    PageControl1->addTab(TabSheet2, QStringLiteral("编号设置"));
    layout->addWidget(PageControl1, 1);

    // The model works directly on FDM_Master1, the same table that the load fills and the save
    // packs, so there is no second copy to keep in step.
    DS_Master1 =
        new PostingTableModel(&FDM_Master1,
                              {{QStringLiteral("name"), QStringLiteral("功能名称"), false, false, 300},
                               {QStringLiteral("cfgvalues"), QStringLiteral("值"), true, false, 200},
                               {QStringLiteral("remark"), QStringLiteral("说明"), false, false, 400}},
                              this);
    DS_Master1->setObjectName(QStringLiteral("DS_Master1"));
    // The check receives the table as an argument and uses nothing of the dialog.
    DS_Master1->setBeforePost(&TFrm_Clt_SysCfg::FDM_Master1BeforePost);
    DS_Master2 = new PostingTableModel(
        &FDM_Master2,
        {{QStringLiteral("billtype"), QStringLiteral("单据类型"), false, false, 100},
         {QStringLiteral("billmark"), QStringLiteral("单据单号"), true, false, 100},
         {QStringLiteral("codetype"), QStringLiteral("编号方式"), true, false, 120},
         {QStringLiteral("separator"), QStringLiteral("分隔符"), true, false, 90},
         {QStringLiteral("startno"), QStringLiteral("起始编号"), true, false, 140},
         {QStringLiteral("dateseparator"), QStringLiteral("日期包含分隔符"), true, true, 100},
         {QStringLiteral("notype"), QStringLiteral("当日日期连续流水"), true, true, 120},
         {QStringLiteral("departmentlimit"), QStringLiteral("按部门生成编号"), true, true, 100},
         {QStringLiteral("example"), QStringLiteral("示例"), false, false, 200}},
        this);
    DS_Master2->setObjectName(QStringLiteral("DS_Master2"));
    DS_Master2->setBeforePost(&TFrm_Clt_SysCfg::FDM_Master2BeforePost);

    // Builds the grid of one tab, filling the page without margins. The model must already have
    // its columns, because the widths are read from it here.
    const auto makeGrid = [](QWidget *tab, const QString &name, PostingTableModel *model) {
        auto *grid = new FittedGridView(tab);
        grid->setObjectName(name);
        grid->setModel(model);
        grid->setDesignWidths(widthsOf(model));
        auto *l = new QVBoxLayout(tab);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(grid);
        return grid;
    };
    cxGrid1 = makeGrid(TabSheet1, QStringLiteral("cxGrid1"), DS_Master1);
    cxGrid2 = makeGrid(TabSheet2, QStringLiteral("cxGrid2"), DS_Master2);
    // The numbers 2, 3 and 4 are positions in the column list of DS_Master2: codetype, separator
    // and startno. Moving a column there means changing them here. A view does not own its
    // delegates, so each gets the grid as its parent and is freed with it.
    cxGrid2->setItemDelegateForColumn(2, new DropDownTextDelegate(BillNumberRule::codeTypes(), cxGrid2));
    cxGrid2->setItemDelegateForColumn(3, new DropDownTextDelegate(BillNumberRule::separators(), cxGrid2));
    cxGrid2->setItemDelegateForColumn(4, new DropDownTextDelegate(BillNumberRule::startNos(), cxGrid2));

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(50);
    auto *bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(12, 0, 12, 0);
    AID_Tree = new ActivityIndicator(Panel1);
    AID_Tree->setObjectName(QStringLiteral("AID_Tree"));
    AID_Tree->setFixedSize(32, 32);
    AID_Tree->hide();
    bar->addWidget(AID_Tree);
    bar->addStretch(1);
    Panel2 = new QWidget(Panel1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto *buttons = new QHBoxLayout(Panel2);
    buttons->setContentsMargins(0, 0, 0, 0);
    BitBtn4 = new QPushButton(QStringLiteral("保存(&S)"), Panel2);
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    BitBtn1 = new QPushButton(QStringLiteral("退出(&C)"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    for (QPushButton *b : {BitBtn4, BitBtn1}) {
        // Otherwise a QDialog may let Enter press one of these buttons while the user is working
        // in a grid.
        b->setAutoDefault(false);
        b->setMinimumSize(90, 30);
        buttons->addWidget(b);
    }
    bar->addWidget(Panel2);
    layout->addWidget(Panel1);

    connect(BitBtn4, &QPushButton::clicked, this, &TFrm_Clt_SysCfg::StartSaveSystemSettings);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_SysCfg::reject);
}

TFrm_Clt_SysCfg::~TFrm_Clt_SysCfg() = default;

QString TFrm_Clt_SysCfg::yesNoRemark()
{
    return QStringLiteral("1---是   0---否");
}

void TFrm_Clt_SysCfg::FDM_Master1BeforePost(MemTable &table)
{
    // The remark text is what marks a row as a yes/no setting, and it must match exactly. Rows
    // with any other remark keep whatever value was typed.
    if (table.fieldValue(QStringLiteral("remark")).toString() != yesNoRemark())
        return;
    const QString value = table.fieldValue(QStringLiteral("cfgvalues")).toString();
    // Anything but a plain "0" or "1" turns into "1": "2", "yes" and an empty value all do, while
    // "0" stays.
    if (value != u"0" && value != u"1")
        table.setFieldValue(QStringLiteral("cfgvalues"), QStringLiteral("1"));
}

void TFrm_Clt_SysCfg::FDM_Master2BeforePost(MemTable &table)
{
    // The whole treatment of a rule row is left to BillNumberRule, which also supplies the choices
    // of the three drop-down columns.
    BillNumberRule::applyToEditRow(table);
}

void TFrm_Clt_SysCfg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later show events must not fit the window or load again, as a reload would replace edits not
    // yet saved.
    if (m_shown)
        return;
    m_shown = true;
    // Three quarters of the main window, centred on it, never below the least size.
    FitToMainWindow(this);
    // Each table has its own worker: the settings load shows the shared wait window, the rules
    // load the small indicator in the bottom bar.
    StartLoadSettingRows();
    StartLoadBillConfig();
}

void TFrm_Clt_SysCfg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Applies the least size again after every resize, whether it came from the user or from the
    // fitting at first show.
    EnsureMinSize(this);
}

void TFrm_Clt_SysCfg::StartLoadSettingRows()
{
    // The models are frozen before the worker starts and thawed once it has ended, because they
    // read tables that are refilled meanwhile. A new load must keep this pairing, or the grids
    // stay frozen.
    RunWorker(this, {[this] {
                         DS_Master1->freeze();
                         DS_Master2->freeze();
                         TFrm_WaitLoading1::showShared(kSysCfgLoadText, this);
                     },
                     [this] { LoadSettingRows(); },
                     [this] {
                         DS_Master1->thaw();
                         DS_Master2->thaw();
                         TFrm_WaitLoading1::hideShared(this);
                     },
                     {}});
}

void TFrm_Clt_SysCfg::LoadSettingRows()
{
    // Only rows with typeflag 0 are read. Sorting by remark first puts all settings with the same
    // remark, such as the yes/no ones, next to each other.
    SrvGetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("xt_accountset"), QStringLiteral("*"),
                   QStringLiteral("remark asc,cfgkey asc"), 1, QStringLiteral("typeflag=0"));
}

void TFrm_Clt_SysCfg::BillConfigBusy(bool on)
{
    // One switch for everything that goes with the rules load, called with true before it and
    // false after it. StartSaveSystemSettings() tests this flag too, so a save is refused even if
    // it does not come from the button.
    m_billLoadRunning = on;
    // A save would read the rule table while the load still fills it.
    BitBtn4->setEnabled(!on);
    AID_Tree->setVisible(on);
    AID_Tree->setAnimate(on);
    if (on)
        DS_Master2->freeze();
    else
        DS_Master2->thaw();
}

void TFrm_Clt_SysCfg::StartLoadBillConfig()
{
    RunWorker(this, {[this] { BillConfigBusy(true); },
                     [this] { LoadBillConfig(); },
                     [this] { BillConfigBusy(false); },
                     {}});
}

void TFrm_Clt_SysCfg::LoadBillConfig()
{
    SrvGetPackData(FDM_Master2, NHP_Master2, 0, QStringLiteral("xt_billconfig"), QStringLiteral("*"),
                   QStringLiteral("billconfigid asc"), 1, QString());
}

void TFrm_Clt_SysCfg::postOpenEditors()
{
    cxGrid1->postEditor();
    cxGrid2->postEditor();
}

void TFrm_Clt_SysCfg::StartSaveSystemSettings()
{
    // Refuses while either load or an earlier save is still running, and does so before the
    // editors are touched.
    if (m_billLoadRunning || WorkerRegistry::instance().isBusy(this))
        return;
    // Has to come before the worker starts: text still sitting in an open cell editor is not yet
    // in the tables and would be missing from the packed changes.
    postOpenEditors();
    // The work step writes the reply here and the final step reads it. The preset failure text
    // remains if the work assigns nothing.
    auto result = std::make_shared<QString>(kSysCfgSaveFailed);
    RunWorker(this, {[this] { TFrm_WaitLoading1::showShared(kSysCfgSaveText, this); },
                     [this, result] { *result = SaveSystemSettings(); },
                     [this] { TFrm_WaitLoading1::hideShared(this); },
                     [this, result] { SyncStep(this, &TFrm_Clt_SysCfg::SaveFinished, *result); }});
}

QString TFrm_Clt_SysCfg::SaveSystemSettings()
{
    // Stays the failure text unless the request is really posted, so each early way out below
    // reports a failed save.
    QString result = kSysCfgSaveFailed;
    DeltaPack pack;
    try {
        // Both tables travel in one request: tbcnt is "2", and the tables are packed under the
        // indexes 0 and 1. Adding a third table means raising the count and using index 2.
        ServerRequest request(Endpoint::AA_EditBill);
        request.text(QStringLiteral("modalflag"), QStringLiteral("100"))
            .text(QStringLiteral("billflag"), QStringLiteral("0"))
            .text(QStringLiteral("updateflag"), QStringLiteral("0"))
            .text(QStringLiteral("tbid"), QStringLiteral("0"))
            .text(QStringLiteral("masterpk"), QString())
            .text(QStringLiteral("masterfldname"), QString())
            .text(QStringLiteral("masterfldcontent"), QString())
            .text(QStringLiteral("passflag"), QStringLiteral("0"))
            .text(QStringLiteral("tbcnt"), QStringLiteral("2"))
            .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
            .text(QStringLiteral("billid"), QString());
        // The && chain stops at the first table that cannot be packed. In that case nothing is
        // posted, so the server never gets one table without the other.
        if (pack.PackDeltaJson(FDM_Master1, request, 0, QStringLiteral("xt_accountset"),
                               QStringLiteral("accountsetid")) &&
            pack.PackDeltaJson(FDM_Master2, request, 1, QStringLiteral("xt_billconfig"),
                               QStringLiteral("billconfigid")))
            result = request.postForMessage(NHP_Edit1, kSysCfgSaveFailed);
    } catch (...) {
        // No exception leaves the worker; the user sees the general failure text instead.
        result = kSysCfgSaveFailed;
    }
    // Placed after the catch so that the pack is reset on every path, whether the post worked,
    // packing failed or something was thrown.
    pack.ResetDeltaPack();
    return result;
}

void TFrm_Clt_SysCfg::SaveFinished(const QString &result)
{
    // Any text, including the preset failure text, counts as a refusal. The dialog then stays open
    // with the edits still in its tables, ready for another try.
    if (!result.isEmpty()) {
        ShowInfo(result);
        return;
    }
    // Set only after an accepted save and before the dialog closes, so it already holds when
    // done() runs.
    SettingsSaved = 1;
    // Straight to done(): the save's own worker is still finishing this step.
    done(QDialog::Accepted);
}
