/*
 * Runs the import as a wizard of three pages: choice of type, file and sheet, then the field
 * mapping, then the results. Choosing a file opens a SpreadsheetReader on a worker, and Next reads
 * the chosen sheet into m_sheet the same way, from which buildMapping() fills the table. The
 * second Next copies flag, mapping and rows into a Run, and RunImport() works through it on a
 * worker, row by row, through InputDataRow or BillImport. Results and progress reach the widgets
 * through SyncStep. The two result lists are the store from which the exports are later written.
 */
#include "import/TFrm_Clt_InputData1.h"

#include "core/runtime/BusyWorker.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/sales/CalcSaleLine.h"
#include "core/session/ErrorLog.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "import/BillImport.h"
#include "import/ImportResultFile.h"
#include "import/InputDataRow.h"
#include "import/InputFields.h"
#include "import/MappingValueDelegate.h"
#include "shell/CancellableWait.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kInputNoFile = QStringLiteral("请选择您要导入的文件！");
const QString kInputFileGone = QStringLiteral("您要导入的文件不存在，请重新选择！");
const QString kInputNoSheet = QStringLiteral("请选择您要导入的工作表！");
const QString kInputRequired = QStringLiteral("带*号的为必选字段，请重新选择！");
const QString kInputNoTemplate = QStringLiteral("导入模板不存在！");
const QString kInputListHint = QStringLiteral("单击右键操作更多......");

// Kept outside the window objects, so a chooser set once serves every import window of the
// process. While it is empty, Btn_FileClick() shows the normal file dialog.
TFrm_Clt_InputData1::FileChooser &inputFileChooser()
{
    static TFrm_Clt_InputData1::FileChooser chooser;
    return chooser;
}

TFrm_Clt_InputData1::FileOpener &inputFileOpener()
{
    static TFrm_Clt_InputData1::FileOpener opener;
    return opener;
}

// Both the template button and the result exports open their files here, so a replaced opener
// catches them all.
bool inputOpenFile(const QString &path)
{
    if (inputFileOpener())
        return inputFileOpener()(path);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QTreeWidget *inputResultList(const QString &name, const QString &title, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setHeaderLabels({title});
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setToolTip(kInputListHint);
    // customContextMenuRequested, which the constructor connects to the shared popup menu, is
    // emitted only under this policy.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

// Reads the texts back from the list, so an export holds the same lines in the same order as the
// operator sees.
QStringList inputListLines(const QTreeWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        lines << list->topLevelItem(i)->text(0);
    return lines;
}

} // namespace

void TFrm_Clt_InputData1::setFileChooser(FileChooser chooser)
{
    inputFileChooser() = std::move(chooser);
}

void TFrm_Clt_InputData1::setFileOpener(FileOpener opener)
{
    inputFileOpener() = std::move(opener);
}

QString TFrm_Clt_InputData1::successFile()
{
    return session().AppDir + QStringLiteral("/InSuccessInfo.txt");
}

QString TFrm_Clt_InputData1::errorFile()
{
    return session().AppDir + QStringLiteral("/InErrorInfo.txt");
}

QString TFrm_Clt_InputData1::fileError(const QString &detail)
{
    return QStringLiteral("您要导入的文件错误，请重新选择！详细信息：") + detail;
}

TFrm_Clt_InputData1::TFrm_Clt_InputData1(QWidget *parent) : WorkerDialog(parent)
{
    setObjectName(QStringLiteral("Frm_Clt_InputData1"));
    setWindowTitle(QStringLiteral("导入数据"));
    NHP_Edit1.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    NHP_Query.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    NHP_Detail1.setTimeouts(HttpClient::kConnectMs, HttpClient::kLineResponseMs);
    // Every line the delivery-note import posts is computed as the delivery-note editor's.
    BindSaleLineCalc(FDM_Detail1);

    auto *header = new QLabel(QStringLiteral("    说明：通过Excel文件数据快速导入到系统中！"), this);
    header->setObjectName(QStringLiteral("LB_Header"));
    header->setStyleSheet(QStringLiteral("QLabel { background: white; padding: 10px; font-weight: bold; }"));

    PageControl1 = new QStackedWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // Page 1: type, file and sheet.
    TabSheet1 = new QWidget(PageControl1);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    Box_Type = new QComboBox(TabSheet1);
    Box_Type->setObjectName(QStringLiteral("Box_Type"));
    Edit_File = new QLineEdit(TabSheet1);
    Edit_File->setObjectName(QStringLiteral("Edit_File"));
    // Typing is barred so that the path changes only in Btn_FileClick(), together with the reader
    // and the sheet box that belong to it.
    Edit_File->setReadOnly(true);
    Btn_File = new QPushButton(QStringLiteral("选择文件"), TabSheet1);
    Btn_File->setObjectName(QStringLiteral("Btn_File"));
    // An auto-default button would take Enter for itself. With this off, the key goes on to
    // keyPressEvent(), which decides between moving the focus and clicking; the other buttons
    // follow the same rule.
    Btn_File->setAutoDefault(false);
    Box_Sheet = new QComboBox(TabSheet1);
    Box_Sheet->setObjectName(QStringLiteral("Box_Sheet"));
    Btn_Template = new QPushButton(QStringLiteral("查看导入模板"), TabSheet1);
    Btn_Template->setObjectName(QStringLiteral("Btn_Template"));
    Btn_Template->setToolTip(QStringLiteral("查看导入模板"));
    Btn_Template->setAutoDefault(false);
    auto *page1 = new QGridLayout(TabSheet1);
    page1->setContentsMargins(40, 24, 40, 24);
    page1->setVerticalSpacing(10);
    page1->addWidget(new QLabel(QStringLiteral("1、请选择导入类别："), TabSheet1), 0, 0, 1, 2);
    page1->addWidget(Box_Type, 1, 0);
    page1->addWidget(Btn_Template, 1, 1);
    page1->addWidget(new QLabel(QStringLiteral("2、请选择文件："), TabSheet1), 2, 0, 1, 2);
    page1->addWidget(Edit_File, 3, 0);
    page1->addWidget(Btn_File, 3, 1);
    page1->addWidget(new QLabel(QStringLiteral("3、请选择工作表："), TabSheet1), 4, 0, 1, 2);
    page1->addWidget(Box_Sheet, 5, 0);
    page1->setColumnStretch(0, 1);
    page1->setRowStretch(6, 1);

    // Page 2: the field mapping.
    TabSheet2 = new QWidget(PageControl1);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    ValueListEditor1 = new QTableWidget(0, 2, TabSheet2);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("系统字段"), QStringLiteral("文件字段")});
    ValueListEditor1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ValueListEditor1->verticalHeader()->hide();
    ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ValueListEditor1->setSelectionMode(QAbstractItemView::SingleSelection);
    ValueListEditor1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                      QAbstractItemView::EditKeyPressed);
    // The table is the parent because setItemDelegateForColumn() does not take ownership of the
    // delegate.
    m_valueDelegate = new MappingValueDelegate(ValueListEditor1);
    ValueListEditor1->setItemDelegateForColumn(1, m_valueDelegate);
    // The table has the focus on this page and would get the keys before the dialog does; the
    // filter lets eventFilter() take Backspace and Delete first.
    ValueListEditor1->installEventFilter(this);
    auto *hint = new QHBoxLayout;
    hint->addWidget(new QLabel(QStringLiteral("请选择系统和文件字段进行匹配："), TabSheet2));
    auto *required = new QLabel(QStringLiteral("(带*号的为必选字段)"), TabSheet2);
    required->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    hint->addWidget(required);
    hint->addStretch();
    auto *page2 = new QVBoxLayout(TabSheet2);
    page2->addLayout(hint);
    page2->addWidget(ValueListEditor1, 1);

    // Page 3: the results.
    TabSheet3 = new QWidget(PageControl1);
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    ListView3 = inputResultList(QStringLiteral("ListView3"), QStringLiteral("成功信息"), TabSheet3);
    ListView2 = inputResultList(QStringLiteral("ListView2"), QStringLiteral("错误信息"), TabSheet3);
    auto *page3 = new QVBoxLayout(TabSheet3);
    page3->addWidget(new QLabel(QStringLiteral("以下成功导入的单据："), TabSheet3));
    page3->addWidget(ListView3, 1);
    page3->addWidget(new QLabel(QStringLiteral("以下由于错误未成功导入的单据："), TabSheet3));
    page3->addWidget(ListView2, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N_ExportSuccess = PopupMenu1->addAction(QStringLiteral("导出成功信息(Txt)"));
    N_ExportSuccess->setObjectName(QStringLiteral("N_ExportSuccess"));
    PopupMenu1->addSeparator();
    N_ExportError = PopupMenu1->addAction(QStringLiteral("导出错误信息(Txt)"));
    N_ExportError->setObjectName(QStringLiteral("N_ExportError"));
    connect(N_ExportSuccess, &QAction::triggered, this, &TFrm_Clt_InputData1::N_ExportSuccessClick);
    connect(N_ExportError, &QAction::triggered, this, &TFrm_Clt_InputData1::N_ExportErrorClick);
    // The signal gives a position inside the list's viewport, so it is mapped from there to the
    // screen. Either list opens the same menu, and each menu entry exports its own list whichever
    // was clicked.
    for (QTreeWidget *list : {ListView3, ListView2})
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint &at) { PopupMenu1->popup(list->viewport()->mapToGlobal(at)); });

    // The order of adding gives the indexes 0, 1 and 2 that showPage() and the page tests in the
    // Next, Prior and key handlers rely on.
    PageControl1->addWidget(TabSheet1);
    PageControl1->addWidget(TabSheet2);
    PageControl1->addWidget(TabSheet3);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    Btn_Prior = new QPushButton(QStringLiteral("上一步(&P)"), this);
    Btn_Prior->setObjectName(QStringLiteral("Btn_Prior"));
    Btn_Next = new QPushButton(QStringLiteral("下一步(&N)"), this);
    Btn_Next->setObjectName(QStringLiteral("Btn_Next"));
    Btn_Close = new QPushButton(QStringLiteral("退出(&C)"), this);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    for (QPushButton *b : {Btn_Prior, Btn_Next, Btn_Close})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ProgressBar1, 1);
    buttons->addStretch();
    buttons->addWidget(Btn_Prior);
    buttons->addWidget(Btn_Next);
    buttons->addWidget(Btn_Close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->addWidget(header);
    layout->addWidget(PageControl1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 0);
    bottom->addLayout(buttons);
    layout->addLayout(bottom);

    connect(Btn_File, &QPushButton::clicked, this, &TFrm_Clt_InputData1::Btn_FileClick);
    connect(Btn_Template, &QPushButton::clicked, this, &TFrm_Clt_InputData1::Btn_TemplateClick);
    connect(Btn_Next, &QPushButton::clicked, this, &TFrm_Clt_InputData1::Btn_NextClick);
    connect(Btn_Prior, &QPushButton::clicked, this, &TFrm_Clt_InputData1::Btn_PriorClick);
    connect(Btn_Close, &QPushButton::clicked, this, &TFrm_Clt_InputData1::reject);
    // activated comes from the operator's picks and not from setCurrentIndex() or clear(), so
    // fillTypes() can rebuild the box without changing InputFlag.
    connect(Box_Type, &QComboBox::activated, this, [this] {
        if (Box_Type->currentIndex() >= 0)
            InputFlag = Box_Type->currentData().toInt();
    });

    FitToMainWindow(this);
    EnsureMinSize(this);
}

TFrm_Clt_InputData1::~TFrm_Clt_InputData1() = default;

// The set-up waits for the first show because InputFlag is assigned after the constructor has run.
// The flag m_shown keeps a later show from sending the wizard back to its first page.
void TFrm_Clt_InputData1::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Clt_InputData1::resizeEvent(QResizeEvent *event)
{
    WorkerDialog::resizeEvent(event);
    EnsureMinSize(this);
}

void TFrm_Clt_InputData1::FormShow()
{
    fillTypes();
    showPage(0);
    Btn_Prior->setEnabled(false);
    Btn_Next->setEnabled(true);
    Box_Type->setFocus();
}

// Each entry carries its type as data, since the position differs from it: flag 4 offers types 3
// and 4 and selects index 1. A flag without offered types leaves the box empty and findData()
// returns -1, so nothing is selected.
void TFrm_Clt_InputData1::fillTypes()
{
    Box_Type->clear();
    for (const int type : InputFields::typesOffered(InputFlag))
        Box_Type->addItem(InputFields::typeItem(type), type);
    setWindowTitle(InputFields::windowCaption(InputFlag));
    Box_Type->setCurrentIndex(Box_Type->findData(InputFlag));
}

void TFrm_Clt_InputData1::showPage(int page)
{
    PageControl1->setCurrentIndex(page);
}

// On the first page Enter walks from the type box to the file button, the sheet box and then Next,
// and is used up there in every case. On the other pages it clicks a focused button and otherwise
// goes to the base class.
void TFrm_Clt_InputData1::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        PageControl1->currentIndex() == 0) {
        QWidget *f = focusWidget();
        // Btn_File is tested before the general button case, so Enter on it moves on to the sheet
        // box; the file dialog is opened by a click.
        if (f == Box_Type)
            Btn_File->setFocus();
        else if (f == Edit_File || f == Btn_File)
            Box_Sheet->setFocus();
        else if (f == Box_Sheet)
            Btn_Next->setFocus();
        else if (auto *button = qobject_cast<QPushButton *>(f))
            button->click();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (auto *button = qobject_cast<QPushButton *>(focusWidget())) {
            button->click();
            return;
        }
    }
    WorkerDialog::keyPressEvent(event);
}

bool TFrm_Clt_InputData1::eventFilter(QObject *watched, QEvent *event)
{
    // Backspace or Delete takes the field's column away.
    if (watched == ValueListEditor1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        const int row = ValueListEditor1->currentRow();
        if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && row >= 0) {
            QTableWidgetItem *value = ValueListEditor1->item(row, 1);
            // Text and column index must change together: the text is what the operator sees, but
            // mappingSnapshot() reads the index alone. Clearing just the text would still import
            // the column.
            value->setText(QString());
            value->setData(MappingValueDelegate::ColumnRole, -1);
            return true;
        }
    }
    return WorkerDialog::eventFilter(watched, event);
}

void TFrm_Clt_InputData1::Btn_FileClick()
{
    const QString path =
        inputFileChooser()
            ? inputFileChooser()(this)
            : QFileDialog::getOpenFileName(this, QString(), QString(),
                                           QStringLiteral("Excel文件(*.xls,*.xlsx) (*.xls *.xlsx)"));
    // An empty path means the dialog was left without a choice, and the earlier file stays
    // selected.
    if (path.isEmpty())
        return;
    if (!QFileInfo(path).isFile()) {
        ShowInfo(kInputFileGone);
        Edit_File->setFocus();
        return;
    }
    // The workbook is opened into a reader of its own on a worker under the wait window: a
    // large or damaged file never holds up the window, and when the operator cancels the
    // reading, the file, the sheets and the workbook chosen before stay as they were.
    auto reader = std::make_shared<SpreadsheetReader>();
    // Stays without a value when the workbook cannot be opened; the step shown afterwards tells
    // failure from success by it. Being shared, it carries the result from the worker to the
    // window.
    auto names = std::make_shared<std::optional<QStringList>>();
    runReaderWorker(
        reader,
        [reader, path, names] {
            if (reader->open(path))
                *names = reader->sheetNames();
        },
        [this, reader, path, names] {
            // The window's state changes from here on as one set: path, rows, sheet box and
            // reader. The old rows go because they came from the previous workbook. After a failed
            // open the sheet box remains empty, so Next stops with its message about the missing
            // sheet.
            Edit_File->setText(path);
            m_sheet.reset();
            Box_Sheet->clear();
            m_reader = reader;
            if (!*names) {
                ShowInfo(fileError(reader->error()));
                return;
            }
            // Backquotes are removed from the shown name only. The entry's data is the sheet's
            // index, and readSheet() goes by that, so altered or equal names still lead to the
            // right sheet.
            for (int i = 0; i < (*names)->size(); ++i)
                Box_Sheet->addItem(QString((*names)->at(i)).remove(u'`'), i);
            Box_Sheet->setCurrentIndex(Box_Sheet->count() > 0 ? 0 : -1);
            Box_Sheet->setFocus();
        });
}

// Common path for opening a workbook and reading a sheet: the wait window appears, read runs on
// the worker, and shown runs in the window afterwards unless the operator cancelled. The reader
// and the wait object are held by the steps themselves, so they last as long as the plan does.
// Results have to travel through shared objects captured by both functions.
void TFrm_Clt_InputData1::runReaderWorker(const std::shared_ptr<SpreadsheetReader> &reader,
                                          std::function<void()> read, std::function<void()> shown)
{
    auto wait = std::make_shared<CancellableWait>(session().WaitTextLoad);
    WorkerPlan plan;
    plan.busyOn = [this, wait] { wait->show(this); };
    plan.work = [reader, wait, read = std::move(read)] {
        reader->setProgress([wait](qint64 done, qint64 total) { return wait->progress(done, total); });
        read();
        // The reader can live on as m_reader, so the callback is taken out again; it would
        // otherwise keep this run's wait object alive and report to it.
        reader->setProgress({});
    };
    plan.busyOff = [this, wait, shown = std::move(shown)] {
        // The wait window goes first, because shown may open a message box or move the focus.
        wait->hide(this);
        if (!wait->cancelled())
            shown();
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_InputData1::Btn_TemplateClick()
{
    // The file follows the type chosen at this moment, so switching between the delivery-note
    // types changes which template opens.
    const QString path =
        session().AppDir + QStringLiteral("/Template/") + InputFields::templateFile(InputFlag);
    if (!QFileInfo(path).isFile()) {
        ShowInfo(kInputNoTemplate);
        return;
    }
    inputOpenFile(path);
}

// Runs each time a sheet has been read, so choices made by hand are replaced by the automatic
// matches. Going back from the results to the mapping does not come through here and keeps them.
void TFrm_Clt_InputData1::buildMapping()
{
    const QStringList columns = m_sheet ? m_sheet->columnNames() : QStringList();
    m_valueDelegate->setChoices(columns);
    const QStringList keys = InputFields::keys(InputFlag);
    ValueListEditor1->clearContents();
    ValueListEditor1->setRowCount(int(keys.size()));
    for (int r = 0; r < keys.size(); ++r) {
        auto *key = new QTableWidgetItem(keys.at(r));
        // Without the editable flag the field names on the left cannot be changed; their texts are
        // taken as the keys of the import.
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ValueListEditor1->setItem(r, 0, key);
        const int column = ImportMapping::autoMatch(keys.at(r), columns);
        auto *value = new QTableWidgetItem(column >= 0 ? columns.at(column) : QString());
        // The index is stored even when it is -1, the mark for a field that is not imported. Key
        // "*产品名称" with a column "产品名称" at index 1 stores 1 and shows the column's own name.
        value->setData(MappingValueDelegate::ColumnRole, column);
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        ValueListEditor1->setItem(r, 1, value);
    }
    // Starts on the value cell of the first field, so editing and clearing by keyboard work at
    // once. With no keys there is no cell to select.
    if (!keys.isEmpty())
        ValueListEditor1->setCurrentCell(0, 1);
}

// Copies the table into plain rows, which serve both the check of required fields and the run
// itself. A cell without an index counts as not mapped.
QList<ImportMapping::Row> TFrm_Clt_InputData1::mappingSnapshot() const
{
    QList<ImportMapping::Row> rows;
    for (int r = 0; r < ValueListEditor1->rowCount(); ++r) {
        const QVariant column = ValueListEditor1->item(r, 1)->data(MappingValueDelegate::ColumnRole);
        rows.append({ValueListEditor1->item(r, 0)->text(), column.isValid() ? column.toInt() : -1});
    }
    return rows;
}

void TFrm_Clt_InputData1::Btn_NextClick()
{
    if (PageControl1->currentIndex() == 0) {
        if (Edit_File->text().isEmpty()) {
            ShowInfo(kInputNoFile);
            Edit_File->setFocus();
            return;
        }
        // Checked again here, since the file may have been moved or deleted after it was chosen.
        if (!QFileInfo(Edit_File->text()).isFile()) {
            ShowInfo(kInputFileGone);
            Edit_File->setFocus();
            return;
        }
        if (Box_Sheet->currentText().isEmpty()) {
            ShowInfo(kInputNoSheet);
            Box_Sheet->setFocus();
            return;
        }
        const int sheet = Box_Sheet->currentData().toInt();
        // Filled by the worker and read in the window's step; it has no value when the sheet could
        // not be read.
        auto rows = std::make_shared<std::optional<SheetRows>>();
        // The reader is kept by the step, so that the workbook stays while it is read.
        std::shared_ptr<SpreadsheetReader> reader = m_reader;
        runReaderWorker(
            reader, [reader, sheet, rows] { *rows = reader->readSheet(sheet); },
            [this, reader, rows] {
                // A failed read also replaces the former rows, and the wizard then stays on the
                // first page with the reader's error. The mapping is built and shown only when
                // there are rows to map.
                m_sheet = std::move(*rows);
                if (!m_sheet) {
                    ShowInfo(fileError(reader->error()));
                    return;
                }
                buildMapping();
                showPage(1);
                Btn_Prior->setEnabled(true);
                Btn_Next->setEnabled(true);
                ValueListEditor1->setFocus();
            });
        return;
    }
    if (PageControl1->currentIndex() == 1) {
        // Looks at the mapping alone: a required field with a column passes even where that column
        // has empty cells.
        if (!ImportMapping::firstMissingRequired(mappingSnapshot()).isEmpty()) {
            ShowInfo(kInputRequired);
            return;
        }
        // Emptied before each start, so the lists and the files exported from them hold the
        // results of one run.
        ListView3->clear();
        ListView2->clear();
        showPage(2);
        Btn_Prior->setEnabled(true);
        // There is no page after the results. Going back to the mapping enables Next again, and
        // the import can then be started anew.
        Btn_Next->setEnabled(false);
        StartImport();
    }
}

void TFrm_Clt_InputData1::Btn_PriorClick()
{
    if (PageControl1->currentIndex() == 2) {
        showPage(1);
        Btn_Prior->setEnabled(true);
        Btn_Next->setEnabled(true);
    } else if (PageControl1->currentIndex() == 1) {
        showPage(0);
        Btn_Prior->setEnabled(false);
        Btn_Next->setEnabled(true);
    }
}

// The number is the spreadsheet row for goods and customers and the bill's ordinal for delivery
// notes. The message is joined on directly, so success at row 2 without a message reads
// "导入成功！行(2)".
void TFrm_Clt_InputData1::AddImportResult(int failed, int number, const QString &message)
{
    auto *item = new QTreeWidgetItem;
    if (failed == 1) {
        item->setText(0, QStringLiteral("导入失败！行(%1)").arg(number) + message);
        ListView2->addTopLevelItem(item);
    } else {
        item->setText(0, QStringLiteral("导入成功！行(%1)").arg(number) + message);
        ListView3->addTopLevelItem(item);
    }
}

// Step 0 prepares the bar, 1 moves it on by one row and any other value hides it. Row 0 is not
// imported, so a sheet of 11 rows counts to 10; qMax keeps an empty sheet from giving -1.
void TFrm_Clt_InputData1::StepImportProgress(int step)
{
    if (step == 0) {
        ProgressBar1->setRange(0, m_sheet ? qMax(0, m_sheet->rowCount() - 1) : 0);
        ProgressBar1->setValue(0);
        ProgressBar1->setVisible(true);
    } else if (step == 1) {
        ProgressBar1->setValue(ProgressBar1->value() + 1);
    } else {
        ProgressBar1->setValue(0);
        ProgressBar1->setVisible(false);
    }
}

void TFrm_Clt_InputData1::ShowImportBusy(bool on, const QString &text)
{
    if (on) {
        // The lists are not repainted while lines are being added; the off branch must turn this
        // on again, or the results would stay unseen.
        ListView3->setUpdatesEnabled(false);
        ListView2->setUpdatesEnabled(false);
        ShowSharedWait(text, this);
    } else {
        ListView3->setUpdatesEnabled(true);
        ListView2->setUpdatesEnabled(true);
        HideSharedWait(this);
        setFocus();
    }
}

// The worker gets copies, so going back, changing a mapping or loading another sheet in the window
// does not reach a run that has begun.
void TFrm_Clt_InputData1::StartImport()
{
    auto run = std::make_shared<Run>();
    run->inputFlag = InputFlag;
    run->mapping = mappingSnapshot();
    run->sheet = m_sheet ? *m_sheet : SheetRows();
    ImportWorker(run);
}

// The work step holds the Run by shared pointer, which keeps the copies alive until the worker is
// done with them.
void TFrm_Clt_InputData1::ImportWorker(const std::shared_ptr<const Run> &run)
{
    WorkerPlan plan;
    plan.busyOn = [this] { ShowImportBusy(true, session().WaitTextSave); };
    plan.work = [this, run] { RunImport(*run); };
    plan.busyOff = [this] { ShowImportBusy(false, QString()); };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_InputData1::RunImport(const Run &run)
{
    QStringList failedLines;
    // Cells cleaned as the file was read, in the rows sent since the last result line: the
    // next line names them.
    QStringList cleaned;
    // The single exit for results of both kinds of import. It refers to the two local lists, which
    // are declared outside the try block and so outlast the BillImport that is given this
    // function. Failed lines are also kept here for the error log, in the same wording that
    // AddImportResult() shows.
    const auto report = [this, &failedLines, &cleaned](bool failed, int number, QString message) {
        if (!cleaned.isEmpty())
            message += QStringLiteral("（单元格%1含有无效的字符，已清除）").arg(cleaned.join(u'、'));
        // Emptied after successes too, so a later line does not name these cells again.
        cleaned.clear();
        if (failed)
            failedLines << QStringLiteral("导入失败！行(%1)").arg(number) + message;
        SyncStep(this, &TFrm_Clt_InputData1::AddImportResult, failed ? 1 : 0, number, message);
    };
    SyncStep(this, &TFrm_Clt_InputData1::StepImportProgress, 0);
    try {
        std::unique_ptr<BillImport> bills;
        // A null pointer afterwards means one request per row. For delivery notes one object has
        // to live through the whole loop, because a bill is gathered from several rows.
        if (InputFields::isBillType(run.inputFlag))
            bills = std::make_unique<BillImport>(
                run.inputFlag, run.mapping,
                BillImport::Clients{NHP_Edit1, NHP_Query, NHP_Detail1, FDM_Query, FDM_Edit1, FDM_Detail1},
                report);
        // The number as seen in the spreadsheet, one above the index used for the sheet: row 1 is
        // reported as 2, row 5 as 6.
        int rowindex = 2;
        for (int row = 1; row < run.sheet.rowCount(); ++row) {
            // Added before the row is handled, so a result reported during that handling can name
            // its cells. For a bill they pile up over its rows until a line is reported.
            cleaned << run.sheet.cleanedCellsOfRow(row);
            if (bills) {
                bills->step(run.sheet, row);
            } else {
                const InputDataRow::Outcome out =
                    InputDataRow::send(NHP_Edit1, run.inputFlag, rowindex, run.mapping, run.sheet, row);
                report(out.failed, rowindex, out.message);
            }
            ++rowindex;
            SyncStep(this, &TFrm_Clt_InputData1::StepImportProgress, 1);
        }
        // Called once after the last row; a bill that announced more lines than the sheet holds is
        // reported as failed here.
        if (bills)
            bills->finish();
    } catch (...) {
        // An error that escapes a row ends the run there; what was reported stays.
    }
    const Session &s = session();
    // Stands after the catch, so the failures gathered before an aborted run are logged as well,
    // and the progress bar below is hidden in that case too.
    for (const QString &line : failedLines)
        WriteErrorLog(0, s.AccountID, s.OpID, ErrorCode::ImportRow, line);
    SyncStep(this, &TFrm_Clt_InputData1::StepImportProgress, 2);
}

QStringList TFrm_Clt_InputData1::successLines() const
{
    return inputListLines(ListView3);
}

QStringList TFrm_Clt_InputData1::errorLines() const
{
    return inputListLines(ListView2);
}

// With an empty list nothing is written or opened, and a file from an earlier export stays as it
// is. Otherwise the file is replaced and then opened for the operator.
void TFrm_Clt_InputData1::exportLines(QTreeWidget *list, const QString &path)
{
    const QStringList lines = inputListLines(list);
    if (lines.isEmpty())
        return;
    if (!ImportResultFile::write(path, lines)) {
        ShowInfo(QStringLiteral("导出失败！"));
        return;
    }
    inputOpenFile(path);
}

void TFrm_Clt_InputData1::N_ExportSuccessClick()
{
    exportLines(ListView3, successFile());
}

void TFrm_Clt_InputData1::N_ExportErrorClick()
{
    exportLines(ListView2, errorFile());
}
