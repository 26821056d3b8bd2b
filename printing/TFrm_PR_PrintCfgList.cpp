/*
 * Manages the print styles of one family and kind: the tree picks the kind, the grid shows its
 * styles, and the buttons act on the current row. Query_Print is the state they share:
 * StartLoadStyleList refills it through a worker, the grid displays it, currentStyle reads from it
 * and the editor dialog writes into it. Adding, editing, deleting and uploading change the style
 * table first and then the matching row here, so no reload is needed. While a worker runs, the
 * grid is frozen and the window refuses to close.
 */
#include "printing/TFrm_PR_PrintCfgList.h"

#include "core/runtime/BusyWorker.h"
#include "core/protocol/Endpoints.h"
#include "core/grid/GridStyles.h"
#include "core/runtime/MessageSink.h"
#include "core/session/Rights.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridHelpers.h"
#include "platform/net/Base64.h"
#include "platform/report/ReportDesigner.h"
#include "printing/ExportFileName.h"
#include "printing/PrintEngine.h"
#include "printing/PrintStyleRows.h"
#include "printing/TFrm_PR_PrintCfgEdit1.h"
#include "printing/TemplateFiles.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// The replaceable choosers get the pipe-separated form; Qt's own file dialogs separate patterns by
// spaces, hence the second string.
const QString kFilter = QStringLiteral("*.fr3|*.FR3");
const QString kQtFilter = QStringLiteral("*.fr3 *.FR3");
const QString kMissingReport = QStringLiteral("报表文件不存在或丢失！");
const QString kUploadFailed = QStringLiteral("上传失败！");

// Each tree item stores its kind and its family under these roles; TreeView1Click reads both back.
constexpr int kKindRole = Qt::UserRole;
constexpr int kParentRole = Qt::UserRole + 1;

// The three holders below are function-local statics, built on first use, so the setters work
// before any window exists.
TFrm_PR_PrintCfgList::OpenFileChooser &openChooser()
{
    static TFrm_PR_PrintCfgList::OpenFileChooser chooser;
    return chooser;
}
TFrm_PR_PrintCfgList::SaveFileChooser &saveChooser()
{
    static TFrm_PR_PrintCfgList::SaveFileChooser chooser;
    return chooser;
}
TFrm_PR_PrintCfgList::EditorRunner &editorRunner()
{
    static TFrm_PR_PrintCfgList::EditorRunner runner;
    return runner;
}

// Fixes one refusal path for the handlers that check a right, so a missing right is answered the
// same way by each of them.
bool allowed(const QString &code)
{
    return CheckRight(code, RefusalPath::StaffRecord);
}

// The designer's boxes look and answer like every other box of the program.
void routeDesignerMessages()
{
    // The handler is set for the whole program and captures nothing, so it stays valid after this
    // window is gone. Setting it again with the next window changes nothing.
    ReportDesigner::setMessageHandler(
        [](QWidget *parent, ReportDesigner::MessageKind kind, const QString &text) {
            // An information has a single possible answer, so the result of the box is not asked
            // for.
            if (kind == ReportDesigner::MessageKind::Information) {
                MessageSink::instance().information(text, parent);
                return ReportDesigner::Answer::Ok;
            }
            MessageSink::Box box;
            box.icon = MessageSink::Icon::Question;
            box.buttons = MessageSink::Buttons::YesNoCancel;
            box.title = MessageSink::questionTitle();
            box.text = text;
            box.defaultAnswer = MessageSink::Answer::Yes;
            switch (MessageSink::instance().show(box, parent)) {
            case MessageSink::Answer::Yes:
                return ReportDesigner::Answer::Yes;
            case MessageSink::Answer::No:
                return ReportDesigner::Answer::No;
            // Whatever is neither Yes nor No counts as Cancel, so the designer takes neither as
            // given.
            default:
                return ReportDesigner::Answer::Cancel;
            }
        });
}

QPushButton *makeButton(const char *name, const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Keeps Enter in the tree or the grid from clicking a button, which QDialog would otherwise do
    // with an auto-default one.
    b->setAutoDefault(false);
    b->setMinimumHeight(30);
    return b;
}

} // namespace

// An empty function brings Qt's own dialog back, because the handlers test the holder before they
// call it.
void TFrm_PR_PrintCfgList::setFileChoosers(OpenFileChooser open, SaveFileChooser save)
{
    openChooser() = std::move(open);
    saveChooser() = std::move(save);
}

// The runner stands in for exec() and gets the prepared editor; its result is handed on as the
// dialog's. An empty function restores exec().
void TFrm_PR_PrintCfgList::setEditorRunner(EditorRunner runner)
{
    editorRunner() = std::move(runner);
}

TFrm_PR_PrintCfgList::TFrm_PR_PrintCfgList(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Frm_PR_PrintCfgList"));
    setWindowTitle(QStringLiteral("打印配置"));
    setMinimumSize(835, 500); // never smaller than that on resize
    routeDesignerMessages();
    // The order matters: the table gets its structure before buildUi binds the grid to it, and the
    // styles can only be applied once buildUi has created the grid.
    SetupStyleTable(Query_Print);
    buildUi();
    ApplyGridStyles(cxGDBTV_M);
}

TFrm_PR_PrintCfgList::~TFrm_PR_PrintCfgList()
{
    // The grid is a child widget and is destroyed by the base class, after the member Query_Print
    // is gone. Without this it would hold a pointer to a dead table in between.
    cxGDBTV_M->setTable(nullptr);
}

void TFrm_PR_PrintCfgList::buildUi()
{
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    TreeView1->setFixedWidth(150);
    // Reacts to clicks, not to a change of the current item, so setCurrentItem in FormShow does
    // not start a second load.
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { TreeView1Click(item); });

    cxGDBTV_M = new DataGrid(this);
    cxGDBTV_M->setObjectName(QStringLiteral("cxGDBTV_M"));
    cxGDBTV_M->setTable(&Query_Print);
    QVector<GridColumn> columns = {
        GridColumn::make(QStringLiteral("stylename"), QStringLiteral("样式名称"), 160),
        GridColumn::make(QStringLiteral("MydefineName"), QStringLiteral("自定义抬头"), 160),
        GridColumn::make(QStringLiteral("remark"), QStringLiteral("说明"), 160),
        GridColumn::make(QStringLiteral("postdatetime"), QStringLiteral("更新时间"), 200),
        GridColumn::make(QStringLiteral("postop"), QStringLiteral("更新人"), 120),
        GridColumn::make(QStringLiteral("defaultstyle"), QStringLiteral("默认"), 80,
                         GridEditorKind::CheckBox),
        GridColumn::make(QStringLiteral("PrintFile"), QStringLiteral("打印文件名称"), 160)};
    // Values change only through the editor dialog, which also writes the style table; a change
    // typed into the grid would stay in memory.
    for (GridColumn &c : columns)
        c.readOnly = true;
    cxGDBTV_M->setColumns(columns);
    cxGDBTV_M->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGDBTV_M->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected, yet the buttons work on the table's current row alone.
    cxGDBTV_M->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGDBTV_M->setRowCheckBoxesVisible(true);
    cxGDBTV_M->setIndicatorWidth(35);
    cxGDBTV_M->setIndicatorDrawHandler(DrawRowNumberIndicator);
    cxGDBTV_M->setSortingEnabled(false);
    cxGDBTV_M->horizontalHeader()->setSectionsMovable(false);
    cxGDBTV_M->setColumnsFitWidth(true);

    SpBtDesign = makeButton("SpBtDesign", QStringLiteral("编辑样式"), this);
    SpBtAdd = makeButton("SpBtAdd", QStringLiteral("新增样式"), this);
    SpBtHeading = makeButton("SpBtHeading", QStringLiteral("修改抬头"), this);
    SpBtImport = makeButton("SpBtImport", QStringLiteral("导入样式"), this);
    SpBtExport = makeButton("SpBtExport", QStringLiteral("导出样式"), this);
    SpBtRestore = makeButton("SpBtRestore", QStringLiteral("恢复默认样式"), this);
    SpBtDelete = makeButton("SpBtDelete", QStringLiteral("删除样式"), this);
    SpBtPreview = makeButton("SpBtPreview", QStringLiteral("预览样式"), this);
    SpBtUpload = makeButton("SpBtUpload", QStringLiteral("上传样式"), this);
    SpBtClose = makeButton("SpBtClose", QStringLiteral("退出(&C)"), this);
    connect(SpBtDesign, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::SpBtDesignClick);
    connect(SpBtAdd, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::SpBtAddClick);
    connect(SpBtHeading, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::SpBtHeadingClick);
    connect(SpBtImport, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::SpBtImportClick);
    connect(SpBtExport, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::SpBtExportClick);
    connect(SpBtRestore, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::SpBtRestoreClick);
    connect(SpBtDelete, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::SpBtDeleteClick);
    connect(SpBtPreview, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::SpBtPreviewClick);
    connect(SpBtUpload, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::SpBtUploadClick);
    // Goes to the overridden reject, so this button is held back by a running worker too.
    connect(SpBtClose, &QPushButton::clicked, this, &TFrm_PR_PrintCfgList::reject);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {SpBtDesign, SpBtAdd, SpBtHeading, SpBtImport, SpBtExport, SpBtRestore, SpBtDelete,
                           SpBtPreview, SpBtUpload}) {
        b->setFixedWidth(110);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    SpBtClose->setFixedWidth(110);
    buttons->addWidget(SpBtClose);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(TreeView1);
    layout->addWidget(cxGDBTV_M, 1);
    layout->addLayout(buttons);
}

void TFrm_PR_PrintCfgList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A later show keeps the chosen kind and the loaded list; FormShow would go back to the first
    // kind.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

// Covers the window's close box, while reject covers Escape and the exit button. Both must wait,
// because the worker's last step still writes to this window's table and grid.
void TFrm_PR_PrintCfgList::closeEvent(QCloseEvent *event)
{
    if (WorkerRegistry::refuseCloseWhileBusy(this, event))
        return;
    QDialog::closeEvent(event);
}

void TFrm_PR_PrintCfgList::reject()
{
    // Does nothing while a worker of this window runs; the user can leave once it has ended.
    if (WorkerRegistry::instance().isBusy(this))
        return;
    QDialog::reject();
}

void TFrm_PR_PrintCfgList::FormShow()
{
    TreeView1->clear();
    for (int kind = 0; kind < 4; ++kind) {
        auto *item = new QTreeWidgetItem(TreeView1, {PrintCfgTable::kindName(kind)});
        item->setData(0, kKindRole, kind);
        // All four kinds belong to family 0, which becomes StyleFamily on a click.
        item->setData(0, kParentRole, 0);
    }
    StyleFamily = 0;
    StyleKind = 0;
    BaseCondition = QStringLiteral(" 1=1");
    // Only marks the first kind, matching the values set above. It sends no click, so the load is
    // started explicitly at the end.
    TreeView1->setCurrentItem(TreeView1->topLevelItem(0));
    // Without a known size of the main window, the dialog keeps its own.
    if (session().MainClientWidth > 0 && session().MainClientHeight > 0)
        FitToMainWindow(this);
    StartLoadStyleList();
}

void TFrm_PR_PrintCfgList::TreeView1Click(QTreeWidgetItem *item)
{
    // Items without a kind are ignored, so the list and its condition stay as they are.
    if (!item || !item->data(0, kKindRole).isValid())
        return;
    StyleFamily = item->data(0, kParentRole).toInt();
    StyleKind = item->data(0, kKindRole).toInt();
    BaseCondition = QStringLiteral(" 1=1");
    StartLoadStyleList();
}

// Takes family and kind as arguments and touches no member, so the worker can call it without
// reading the window's state.
QList<PrintStyle> TFrm_PR_PrintCfgList::LoadStyleList(int family, int kind)
{
    // The worker's own connection of the style database.
    return PrintCfgTable().styles(family, kind);
}

// Reloads the list in three steps: busyOn freezes the grid and notes what to load, work reads the
// styles into the shared Run, and busyOff puts them into Query_Print. The Run is owned by the
// steps together and lives as long as one of them needs it.
void TFrm_PR_PrintCfgList::StartLoadStyleList()
{
    struct Run
    {
        int family = 0;
        int kind = 0;
        QList<PrintStyle> styles;
    };
    auto run = std::make_shared<Run>();
    WorkerPlan plan;
    plan.busyOn = [this, run] {
        // Paired with endUpdate in busyOff; the grid stays frozen until that call.
        cxGDBTV_M->beginUpdate();
        TFrm_WaitLoading1::showShared(session().WaitTextLoad, this);
        // For family 0 and kind 2 this gives " 1=1 and flag1=0 and flag2=2". The load below does
        // not use the text; it takes the two numbers.
        ListCondition = BaseCondition + QStringLiteral(" and flag1=") + QString::number(StyleFamily) +
                        QStringLiteral(" and flag2=") + QString::number(StyleKind);
        // Copied before the work step, so the worker never reads the members themselves.
        run->family = StyleFamily;
        run->kind = StyleKind;
    };
    plan.work = [run] { run->styles = LoadStyleList(run->family, run->kind); };
    plan.busyOff = [this, run] {
        // The grid-bound table changes on the UI thread right before the grid shows it
        // again, so no paint ever meets rows the frozen grid does not know.
        SetupStyleTable(Query_Print);
        for (const PrintStyle &s : run->styles)
            AppendStyleRow(Query_Print, s);
        Query_Print.commitChanges();
        // Puts the table cursor on the first row, the same one that FocusFirstRow marks in the
        // grid.
        Query_Print.first();
        ClearGridSort(cxGDBTV_M);
        cxGDBTV_M->endUpdate();
        TFrm_WaitLoading1::hideShared(this);
        // Comes after endUpdate, when the grid knows the new rows and can focus one.
        FocusFirstRow(cxGDBTV_M);
    };
    RunWorker(this, std::move(plan));
}

bool TFrm_PR_PrintCfgList::hasRows() const
{
    return Query_Print.rowCount() > 0;
}

// Without a current row the result is a default style; the design, restore and preview handlers
// catch that case by its empty PrintFile.
PrintStyle TFrm_PR_PrintCfgList::currentStyle() const
{
    const int row = Query_Print.currentRow();
    return row >= 0 ? StyleFromRow(Query_Print, row) : PrintStyle();
}

// Runs the editor for adding (0) or editing (1). The editor writes straight into Query_Print, so
// the grid is refreshed afterwards whatever the result.
int TFrm_PR_PrintCfgList::runEditor(int editFlag, const QString &importFile, const QString &name)
{
    TFrm_PR_PrintCfgEdit1 editor(this);
    editor.EditFlag = editFlag;
    editor.StyleFamily = StyleFamily;
    editor.StyleKind = StyleKind;
    editor.ImportFile = importFile;
    editor.DataSource1 = &Query_Print;
    // Set before the dialog is shown. FormShow fills the name only when editing, so a name
    // proposed for an import survives.
    if (!name.isEmpty())
        editor.Edit1->setText(name);
    const int rows = Query_Print.rowCount();
    const int result = editorRunner() ? editorRunner()(editor) : editor.exec();
    cxGDBTV_M->refresh();
    // A changed count means a style was appended: with 3 rows before and 4 after, row 3, the last
    // one counted from 0, becomes current. Otherwise the grid follows the table's own cursor.
    if (Query_Print.rowCount() != rows)
        cxGDBTV_M->setCurrentTableRow(Query_Print.rowCount() - 1);
    else
        cxGDBTV_M->syncToTableCursor();
    return result;
}

void TFrm_PR_PrintCfgList::SpBtDesignClick()
{
    if (!allowed(QStringLiteral("0102404")) || !hasRows())
        return;
    const PrintStyle s = currentStyle();
    if (s.PrintFile.isEmpty()) {
        ShowInfo(QStringLiteral("请选择您要编辑的报表！"));
        return;
    }
    const QString file = StyleTemplatePath(s.PrintFile);
    // The path is tested for empty first; isFile then also refuses a folder of that name.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ShowInfo(kMissingReport);
        return;
    }
    // The first argument is all that differs from the call in SpBtPreviewClick. The style is named
    // by its RecID, not by its row in the grid.
    PrintBill(1, 0, QString(), QString(), nullptr, 0, s.RecID, false, this);
}

void TFrm_PR_PrintCfgList::SpBtAddClick()
{
    if (!allowed(QStringLiteral("0102403")))
        return;
    // Needs no rows, so the first style of a kind can be added here. The empty import file makes
    // the editor copy the kind's sample.
    runEditor(0, QString());
}

void TFrm_PR_PrintCfgList::SpBtHeadingClick()
{
    if (!allowed(QStringLiteral("0102404")) || !hasRows())
        return;
    runEditor(1, QString());
}

void TFrm_PR_PrintCfgList::SpBtImportClick()
{
    if (!allowed(QStringLiteral("0102403")) || !hasRows())
        return;
    const QString file = openChooser() ? openChooser()(this, kFilter)
                                       : QFileDialog::getOpenFileName(this, QString(), QString(), kQtFilter);
    // An empty answer means the user cancelled, and no editor opens.
    if (file.isEmpty())
        return;
    // Only the last suffix is dropped for the proposed name: "A.v2.fr3" gives "A.v2".
    runEditor(0, file, QFileInfo(file).completeBaseName());
}

void TFrm_PR_PrintCfgList::SpBtExportClick()
{
    if (!allowed(QStringLiteral("0102410")) || !hasRows())
        return;
    const PrintStyle s = currentStyle();
    // A style name is free text and may hold characters a file name cannot, so it is cleaned
    // before it is proposed.
    const QString proposed = CleanFileNamePart(s.stylename) + QStringLiteral(".fr3");
    const QString target = saveChooser() ? saveChooser()(this, proposed, kFilter)
                                         : QFileDialog::getSaveFileName(this, QString(), proposed, kQtFilter);
    if (target.isEmpty())
        return;
    const QString source = StyleTemplatePath(s.PrintFile);
    QString why;
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        ShowInfo(kMissingReport);
        return;
    }
    // The reason is filled in by the copy and shown to the user when it fails.
    if (CopyTemplateFile(source, target, &why))
        ShowInfo(QStringLiteral("导出成功！"));
    else
        ShowInfo(QStringLiteral("导出失败！详细信息：") + why);
}

void TFrm_PR_PrintCfgList::SpBtRestoreClick()
{
    if (!allowed(QStringLiteral("0102404")) || !hasRows())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定恢复默认样式？"), this))
        return;
    const PrintStyle s = currentStyle();
    if (s.PrintFile.isEmpty()) {
        ShowInfo(QStringLiteral("请选择您要恢复的报表！"));
        return;
    }
    // The list holds styles of one kind only, so the window's StyleKind picks the sample that fits
    // the current row.
    const QString sample = PrintCfgTable::samplePath(StyleKind);
    const QString target = StyleTemplatePath(s.PrintFile);
    // A missing sample is refused before anything is copied, so the present template stays
    // untouched.
    if (sample.isEmpty() || !QFileInfo(sample).isFile() || target.isEmpty()) {
        ShowInfo(kMissingReport);
        return;
    }
    // The sample replaces the template in one step: a failed copy keeps the old one.
    ShowInfo(CopyTemplateFile(sample, target) ? QStringLiteral("恢复成功！") : QStringLiteral("恢复失败！"));
}

void TFrm_PR_PrintCfgList::SpBtDeleteClick()
{
    if (!allowed(QStringLiteral("0102405")) || !hasRows())
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定删除？"), this))
        return;
    // Noted before anything is removed, because the row in Query_Print is deleted only at the end.
    const int row = Query_Print.currentRow();
    const PrintStyle s = currentStyle();
    // The row goes first: a style is never left without its template.
    PrintCfgTable table;
    // When the table refuses, neither the template nor the row in the list is touched.
    if (!table.remove(s.RecID)) {
        ShowInfo(QStringLiteral("删除失败！"));
        return;
    }
    const QString file = StyleTemplatePath(s.PrintFile);
    // A template that is already gone does not stop the delete; the row still leaves the list.
    if (!file.isEmpty() && QFileInfo::exists(file))
        QFile::remove(file);
    // Record numbers count from 1 and rows from 0: row 2 is record 3. deleteRow then removes the
    // record the cursor stands on.
    Query_Print.setRecNo(row + 1);
    Query_Print.deleteRow();
    Query_Print.commitChanges();
    cxGDBTV_M->refresh();
    cxGDBTV_M->syncToTableCursor();
}

void TFrm_PR_PrintCfgList::SpBtPreviewClick()
{
    if (!hasRows())
        return;
    const PrintStyle s = currentStyle();
    if (s.PrintFile.isEmpty()) {
        ShowInfo(QStringLiteral("请选择您要预览的样式！"));
        return;
    }
    const QString file = StyleTemplatePath(s.PrintFile);
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ShowInfo(QStringLiteral("样式文件不存在或丢失！"));
        return;
    }
    PrintBill(0, 0, QString(), QString(), nullptr, 0, s.RecID, false, this);
}

// Sends one style with its template and returns an empty text on success, otherwise the message to
// show. It works from its arguments and the session, and touches no widget, so it can run in a
// worker. Success needs a good reply, an empty msg and a readable postdatetime; anything less
// counts as a failure.
QString TFrm_PR_PrintCfgList::UploadPrintStyle(HttpClient &client, const PrintStyle &style,
                                               QString *postdatetime)
{
    const QString path = StyleTemplatePath(style.PrintFile);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return kUploadFailed + QStringLiteral("详细信息：样式文件不存在或丢失！");
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even after an error, so without this check a cut-off template
    // could be uploaded.
    if (file.error() != QFileDevice::NoError)
        return kUploadFailed + QStringLiteral("详细信息：") + file.errorString();

    ServerRequest request(Endpoint::PR_File);
    // Every value travels as text: numbers in decimal, the default mark as -1 or 0, and the
    // template bytes as Base64, which is plain ASCII and so passes fromLatin1 unchanged.
    request.text(QStringLiteral("stylename"), style.stylename)
        .text(QStringLiteral("defaultname"), style.DefaultName)
        .text(QStringLiteral("mydefinename"), style.MydefineName)
        .text(QStringLiteral("printfile"), style.PrintFile)
        .text(QStringLiteral("flag1"), QString::number(style.flag1))
        .text(QStringLiteral("flag2"), QString::number(style.flag2))
        .text(QStringLiteral("qty"), QString::number(style.qty))
        .text(QStringLiteral("curno"), QString::number(style.curno))
        .text(QStringLiteral("defaultstyle"), style.defaultstyle ? QStringLiteral("-1") : QStringLiteral("0"))
        .text(QStringLiteral("remark"), style.remark)
        .text(QStringLiteral("filedata"), QString::fromLatin1(Base64::encodeLines(bytes)))
        .text(QStringLiteral("postop"), session().OpName);
    ServerReply reply = request.post(client);
    QString msg, when;
    if (!reply.ok())
        return reply.error().isEmpty() ? kUploadFailed
                                       : kUploadFailed + QStringLiteral("详细信息：") + reply.error();
    // A reply without msg is a failure, since its absence does not say that the server accepted
    // the style.
    if (!reply.readText(QStringLiteral("msg"), msg))
        return kUploadFailed;
    // A text from the server is its refusal and is handed on word for word.
    if (!msg.isEmpty())
        return msg;
    // Without the server's time the row could not be marked as current.
    if (!reply.readText(QStringLiteral("postdatetime"), when) ||
        !PrintCfgTable::parseDateTime(when).isValid())
        return kUploadFailed;
    // Filled only on success; a caller that does not need the time may pass null.
    if (postdatetime)
        *postdatetime = when;
    return {};
}

// Uploads the current style in a worker and then records the upload locally, first in the style
// table and then in the list. Each step leaves its result in the shared Run, whose msg decides
// what the user is told at the end.
void TFrm_PR_PrintCfgList::SpBtUploadClick()
{
    if (!hasRows() || !allowed(QStringLiteral("0102406")))
        return;
    if (!MessageSink::instance().question(QStringLiteral("是否确定上传样式？"), this))
        return;
    struct Run
    {
        PrintStyle style;
        // Starts as a failure, so a run that never gets a result is not reported as a success.
        QString msg = kUploadFailed;
        QString when;
    };
    auto run = std::make_shared<Run>();
    // Copied before the worker starts, so the upload does not depend on the table's cursor later.
    run->style = currentStyle();
    QPointer<TFrm_PR_PrintCfgList> self(this);
    WorkerPlan plan;
    plan.busyOn = [this] {
        cxGDBTV_M->beginUpdate();
        TFrm_WaitLoading1::showShared(session().WaitTextSave, this);
    };
    plan.work = [this, run] {
        run->msg = UploadPrintStyle(NHP_File1, run->style, &run->when);
        // A failed upload leaves the local row as it was, with its old time and name.
        if (!run->msg.isEmpty())
            return;
        // The list's table is bound to the grid, so it is changed through Synchronize and not
        // directly by the worker.
        Synchronize([this, run] {
            const QDateTime when = PrintCfgTable::parseDateTime(run->when);
            PrintCfgTable table;
            if (!table.markUploaded(run->style.RecID, session().OpName, when)) {
                // Uploaded, but the local row would count as outdated and be replaced.
                run->msg = kUploadFailed + table.lastError();
                return;
            }
            // Looked up by RecID, because a row number could have shifted. If the style is no
            // longer in the list, the stored mark is enough and the upload still counts as a
            // success.
            const int row = FindStyleRow(Query_Print, run->style.RecID);
            if (row < 0)
                return;
            // Starts from the row as shown and changes only the two upload columns.
            PrintStyle s = StyleFromRow(Query_Print, row);
            s.postop = session().OpName;
            s.postdatetime = when;
            PutStyleRow(Query_Print, row, s);
            Query_Print.commitChanges();
        });
    };
    plan.busyOff = [this] {
        // Ends the freeze after the row was changed, so the grid shows the new time and name at
        // once.
        cxGDBTV_M->endUpdate();
        TFrm_WaitLoading1::hideShared(this);
    };
    plan.after = [self, run] {
        // An empty msg here means that both the upload and the local mark succeeded, because a
        // failed mark has put its own text there.
        Synchronize([self, run] { ShowInfo(run->msg.isEmpty() ? QStringLiteral("上传成功！") : run->msg); });
    };
    RunWorker(this, std::move(plan));
}
