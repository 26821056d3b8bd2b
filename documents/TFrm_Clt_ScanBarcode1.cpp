/*
 * Turns scanned or typed codes into note lines, one lookup at a time. Enter in either box calls
 * Scan(), which starts a worker or, while one runs, puts the code in a queue. When the lookup
 * ends, finishScan() adds the goods or shows the message, then starts the next queued code. Two
 * flags steer this: m_scanRunning marks a lookup in progress, and m_boxHoldsScan says that the
 * code box shows a code already taken, so it may be overwritten. The lines go straight into the
 * editor's own table.
 */
#include "documents/TFrm_Clt_ScanBarcode1.h"

#include "core/protocol/RecordRequests.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/sales/BillPricing.h"
#include "core/sales/FillGoodsLine.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CurrencyEdit.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
// Stores a line that is still open for editing, so its values are kept before the scan moves to
// another record. In any other state there is nothing to post.
void postPendingScanLine(MemTable *lines)
{
    if (lines &&
        (lines->state() == MemTable::EditState::Edit || lines->state() == MemTable::EditState::Insert))
        lines->post();
}
} // namespace

TFrm_Clt_ScanBarcode1::TFrm_Clt_ScanBarcode1(QWidget *owner)
    : WorkerDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Frm_Clt_ScanBarcode1"));
    setWindowTitle(QStringLiteral("扫描编号条码"));
    setFixedSize(724, 331);
    NHP_Barcode.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    NHP_Barcode.setJsonHeaders(true);

    // Four columns of 2, 36, 60 and 2 per cent; seven rows of 10, 60, 30, 60, 100, 60, 10.
    auto *g = new QGridLayout(this);
    g->setContentsMargins(0, 0, 0, 0);
    g->setSpacing(0);
    const int columns[] = {2, 36, 60, 2};
    for (int c = 0; c < 4; ++c)
        g->setColumnStretch(c, columns[c]);
    const int rows[] = {10, 60, 30, 60, 100, 60, 10};
    for (int r = 0; r < 7; ++r) {
        g->setRowMinimumHeight(r, rows[r]);
        g->setRowStretch(r, rows[r]);
    }
    QFont big = font();
    big.setPointSize(big.pointSize() + 6);

    Label14 = new QLabel(QStringLiteral("产品编号/产品条码："), this);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label14->setFont(big);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMaxLength(50);
    Edit1->setPlaceholderText(QStringLiteral("请扫描或输入编号/条码"));
    Edit1->setToolTip(QStringLiteral("请扫描或输入编号/条码"));
    Edit1->setFont(big);
    Edit1->setMinimumHeight(44);
    g->addWidget(Label14, 1, 1);
    g->addWidget(Edit1, 1, 2);

    Label1 = new QLabel(QStringLiteral("数量："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setFont(big);
    Edit2 = new CurrencyEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setDecimalPlaces(0);
    // The box is read-only, so the user cannot change this 1: each scan counts one piece, and a
    // larger quantity comes from scanning again.
    Edit2->setValue(1);
    Edit2->setReadOnly(true);
    QFont redBold = big;
    redBold.setBold(true);
    Edit2->setFont(redBold);
    QPalette red = Edit2->palette();
    red.setColor(QPalette::Text, Qt::red);
    Edit2->setPalette(red);
    Edit2->setMinimumHeight(44);
    g->addWidget(Label1, 3, 1);
    g->addWidget(Edit2, 3, 2);

    BitBtn3 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    // Enter ends every scan, so it must not press the exit button.
    BitBtn3->setAutoDefault(false);
    BitBtn3->setMinimumSize(120, 40);
    g->addWidget(BitBtn3, 5, 2, Qt::AlignRight | Qt::AlignVCenter);
    connect(BitBtn3, &QPushButton::clicked, this, &TFrm_Clt_ScanBarcode1::reject);

    // textEdited comes only from the user's typing, not from setText() or clear(), so the
    // program's own changes to the box leave the flag alone.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { m_boxHoldsScan = false; });
    Edit1->installEventFilter(this);
    Edit2->installEventFilter(this);

    // Centred on the desktop.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TFrm_Clt_ScanBarcode1::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == Edit1 || watched == Edit2) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            Scan();
            // Swallowed here, so the dialog does not handle the same Enter as well.
            return true;
        }
        // While a read runs, the first character typed begins the next code instead of
        // lengthening the one shown.
        if (watched == Edit1 && m_scanRunning && m_boxHoldsScan && !key->text().isEmpty() &&
            key->text().front().isPrint()) {
            // Cleared before the key is passed on: with 12345 shown, a typed 9 leaves just 9. Keys
            // without printable text, such as arrows or Backspace, keep the shown code so that it
            // can be edited.
            Edit1->clear();
            m_boxHoldsScan = false;
        }
    }
    return WorkerDialog::eventFilter(watched, event);
}

void TFrm_Clt_ScanBarcode1::Scan()
{
    if (m_scanRunning) {
        // Enter without a new code (a scanner that sends two) is no scan.
        if (!m_boxHoldsScan && !Edit1->text().isEmpty()) {
            // With A being read, B Enter C Enter queues B and then C. The flag set next makes a
            // second Enter after B do nothing.
            m_keptScans << Edit1->text();
            m_boxHoldsScan = true;
            Edit1->selectAll();
        }
        return;
    }
    // Done even when the box turns out to be empty, so Enter alone also stores an open line.
    postPendingScanLine(LineTable);
    if (Edit1->text().isEmpty()) {
        ShowInfo(QStringLiteral("请扫描或输入编号/条码！"));
        return;
    }
    m_boxHoldsScan = true;
    startScan(Edit1->text());
}

// Runs one lookup for a code from the box or from the queue. The caller makes sure that none is
// running, since all lookups share FDM_Barcode and its client.
void TFrm_Clt_ScanBarcode1::startScan(const QString &text)
{
    m_scanRunning = true;
    // The box shows the code being read, unless the next one is already being typed into it.
    if (m_boxHoldsScan || Edit1->text().isEmpty()) {
        Edit1->setText(text);
        Edit1->selectAll();
        m_boxHoldsScan = true;
    }
    QPointer<TFrm_Clt_ScanBarcode1> self(this);
    // Carries the result from the worker to finishScan(): empty means the goods were found,
    // anything else is the text to show.
    auto message = std::make_shared<QString>();
    WorkerPlan plan;
    plan.busyOn = [self] {
        if (self)
            self->showScanBusy(true);
    };
    plan.work = [this, text, message] { *message = LookupGoodsByCode(text); };
    plan.busyOff = [self] {
        if (self)
            self->showScanBusy(false);
    };
    plan.after = [self, message] {
        // The result touches the lines and the boxes, so it is handed over through Synchronize. If
        // the window is gone by then, a message is still shown but no line is added.
        Synchronize([self, message] {
            if (self)
                self->finishScan(*message);
            else if (!message->isEmpty())
                ShowInfo(*message);
        });
    };
    RunWorker(this, std::move(plan));
}

void TFrm_Clt_ScanBarcode1::finishScan(const QString &message)
{
    if (message.isEmpty()) {
        AddScannedGoods();
        // Emptied for the next code, unless that is being typed already.
        if (m_boxHoldsScan) {
            Edit1->clear();
            m_boxHoldsScan = false;
        }
    } else {
        ShowInfo(message);
        // The code stays for correction; a kept scan's code takes its place.
        if (m_boxHoldsScan)
            Edit1->end(false);
    }
    Edit1->setFocus();
    // Lowered only after the result is dealt with. Until then a further code is queued and cannot
    // start a lookup that would overwrite FDM_Barcode while it is being read.
    m_scanRunning = false;
    if (!m_keptScans.isEmpty()) {
        // Queued codes are taken oldest first, one for each finished lookup, after an unknown code
        // too. The line is posted first, as Scan() does for a code from the box.
        postPendingScanLine(LineTable);
        startScan(m_keptScans.takeFirst());
    }
}

void TFrm_Clt_ScanBarcode1::showScanBusy(bool on)
{
    // The window stays enabled and keeps the keyboard, also where the wait window would take
    // it: what a scanner sends during the read goes to the code box. The exits wait for the
    // worker.
    if (on) {
        // Paired with the endUpdate() below, so the grid does not redraw during the read. The
        // editor's grid may be missing or already destroyed, hence the tests.
        if (LineGrid)
            LineGrid->beginUpdate();
        ShowSharedWait(session().WaitTextLoad, nullptr);
        activateWindow();
        return;
    }
    if (LineGrid && LineGrid->isUpdating())
        LineGrid->endUpdate();
    HideSharedWait(nullptr);
    activateWindow();
    Edit1->setFocus();
}

// Looks for the text as goods code or as barcode, among goods with useflag 0. Should it be the
// code of one product and the barcode of another, the lower goodsid wins, because only the first
// row is requested. The row stays in FDM_Barcode for AddScannedGoods().
QString TFrm_Clt_ScanBarcode1::LookupGoodsByCode(const QString &text)
{
    const QString t = EscapeQuotes(text);
    SrvGetPackData(FDM_Barcode, NHP_Barcode, 0, QStringLiteral("v_aa_goodslist a"), QStringLiteral("top 1 *"),
                   QStringLiteral("goodsid asc"), 1,
                   QStringLiteral(" (a.tablecode='") + t + QStringLiteral("' or a.barcode='") + t +
                       QStringLiteral("') and a.useflag=0"));
    if (!FDM_Barcode.isActive() || FDM_Barcode.isEmpty())
        return QStringLiteral("该编号/条码的产品不存在，请在产品目录增加！");
    return QString();
}

void TFrm_Clt_ScanBarcode1::AddScannedGoods()
{
    if (!LineTable || !LineTable->isActive() || !FDM_Barcode.isActive() || FDM_Barcode.isEmpty())
        return;
    MemTable &lines = *LineTable;
    if (LineGrid)
        LineGrid->beginUpdate();
    // Lines are matched by the code of the goods found, not by the scanned text, so a barcode and
    // a typed goods code lead to the same line.
    const QString code = FDM_Barcode.value(0, FDM_Barcode.fieldIndex(QStringLiteral("tablecode"))).toString();
    const double qty = Edit2->value();
    const int codeCol = lines.fieldIndex(QStringLiteral("tablecode"));
    const int qtyCol = lines.fieldIndex(QStringLiteral("qty"));
    int found = -1;
    // The first matching line wins and case is ignored: ab-1 finds AB-1. If the lines have no
    // tablecode column, nothing matches and a new line is added.
    for (int r = 0; codeCol >= 0 && r < lines.rowCount() && found < 0; ++r)
        if (lines.value(r, codeCol).toString().compare(code, Qt::CaseInsensitive) == 0)
            found = r;
    try {
        if (found >= 0) {
            // edit() works on the current record, so the found line is made current first; records
            // count from 1, rows from 0.
            lines.setRecNo(found + 1);
            lines.edit();
            // Only the quantity is written here: a line with 3 becomes 4 and is not filled or
            // priced anew.
            lines.setFieldValue(qtyCol, lines.value(found, qtyCol).toDouble() + qty);
            lines.post();
        } else {
            // The pricing is looked up from the grid, or from this window when there is no grid.
            // If none is found, price choice 0 and a discount factor of 1.0 are used.
            const BillPricing *pricing =
                BillPricing::of(LineGrid ? static_cast<QWidget *>(LineGrid.data()) : this);
            lines.append();
            // A price that cannot be read ends the add: nothing is stored.
            if (!FillGoodsLine(lines, FDM_Barcode, 0, pricing ? pricing->CurUsePrice : 0,
                               pricing ? pricing->CurDisc : 1.0, CompanyID, Prices, NoRowPrice::Empty)) {
                lines.cancel();
            } else {
                // Written after the fill, so the scanned quantity stands whatever the fill put
                // there.
                lines.setFieldValue(QStringLiteral("qty"), qty);
                lines.post();
            }
        }
    } catch (...) {
        // An error halfway drops the open change, so neither a half-filled line nor a half-made
        // quantity change stays open in the note.
        lines.cancel();
    }
    if (LineGrid && LineGrid->isUpdating())
        LineGrid->endUpdate();
}
