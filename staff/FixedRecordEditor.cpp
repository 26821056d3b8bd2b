/*
 * Loads one record into FDM_Edit1, lets a derived form show it in its boxes, and saves the boxes
 * as an insert or an update. EditFlag tells what the form was opened for (0 add, 1 edit), while
 * SaveMode tells what the pressed button wants (0 insert and go on, 1 insert and close, 2 update
 * and close). A save runs from ValidateRecord through startSave to SaveRecord on the worker, and
 * on success CopyToHostView brings the row into the calling list. FDM_Edit1 serves as both the
 * record as read and the row copied back, so it must stay intact until then.
 */
#include "staff/FixedRecordEditor.h"

#include "core/runtime/BusyWorker.h"
#include "core/runtime/Clock.h"
#include "core/frames/HostViewCopy.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SharedWaitWindow.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/DateBox.h"
#include "staff/RecordFieldText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <memory>

namespace {
const QString kSaveFailed = QStringLiteral("保存失败！");

// "no" is SaveRecord's own answer for an edit that changed nothing; it counts as success, so the
// form closes without a message.
bool fixedEditorSuccess(const QString &msg)
{
    return msg.isEmpty() || msg == u"no";
}

QPushButton *fixedEditorButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(30);
    return b;
}
} // namespace

FixedRecordEditor::FixedRecordEditor(const Setup &setup, QWidget *owner) : WorkerDialog(owner), m_setup(setup)
{
    NHP_Edit1.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
    BitBtn1 = fixedEditorButton(this, "BitBtn1", QStringLiteral("保存新增(&S)"));
    BitBtn2 = fixedEditorButton(this, "BitBtn2", QStringLiteral("保存退出(&A)"));
    BitBtn3 = fixedEditorButton(this, "BitBtn3", QStringLiteral("取消退出(&C)"));
    connect(BitBtn1, &QPushButton::clicked, this, &FixedRecordEditor::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &FixedRecordEditor::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &FixedRecordEditor::reject);
}

FixedRecordEditor::~FixedRecordEditor() = default;

QWidget *FixedRecordEditor::makeButtonRow()
{
    auto *row = new QWidget(this);
    row->setObjectName(QStringLiteral("PanelButtons"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    for (QPushButton *b : {BitBtn1, BitBtn2, BitBtn3}) {
        b->setParent(row);
        layout->addWidget(b);
    }
    return row;
}

QString FixedRecordEditor::recordText(const char *column) const
{
    return RecordFieldText(FDM_Edit1, QLatin1String(column));
}

bool FixedRecordEditor::recordFlag(const char *column) const
{
    return RecordFieldFlag(FDM_Edit1, QLatin1String(column));
}

QString FixedRecordEditor::nowText()
{
    return Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

// The Enter keys are set up here and not in the constructor, because derived constructors create
// their boxes only after this class's constructor has finished.
void FixedRecordEditor::showEvent(QShowEvent *event)
{
    WorkerDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    installEnterKeys();
    FormShow();
}

void FixedRecordEditor::FormShow()
{
    BitBtn1->setEnabled(HasRight(m_setup.addRight));
    BitBtn2->setEnabled(HasRight(m_setup.editRight));
    RecordID = 0;
    if (EditFlag == 1 && HostView && HostView->table()) {
        const MemTable *host = HostView->table();
        // The grid's focused row comes first, the table's current row is the fallback. If neither
        // gives a row, RecordID stays 0.
        const int row = HostView->currentTableRow() >= 0 ? HostView->currentTableRow() : host->currentRow();
        const int column = host->fieldIndex(m_setup.keyField);
        if (row >= 0 && column >= 0)
            RecordID = host->value(row, column).toLongLong();
    }
    startLoad();
}

void FixedRecordEditor::installEnterKeys()
{
    for (QWidget *box : boxes()) {
        QWidget *keys = box;
        // In a date box the inner line edit receives the keys, so the filter goes there, while the
        // property leads back to the box that stands in boxes().
        if (auto *date = qobject_cast<DateBox *>(box))
            keys = date->lineEdit();
        if (qobject_cast<QPlainTextEdit *>(box))
            continue; // Enter starts a new line there
        keys->installEventFilter(this);
        // Stored as QObject* because eventFilter reads it back as exactly that type.
        keys->setProperty("fixedEditorBox", QVariant::fromValue(static_cast<QObject *>(box)));
    }
}

bool FixedRecordEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *box = qobject_cast<QWidget *>(watched->property("fixedEditorBox").value<QObject *>());
        if (box && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            const QList<QWidget *> order = boxes();
            const qsizetype at = order.indexOf(box);
            // With boxes A, B and C, Enter in A goes to B and Enter in C goes to afterLastBox().
            QWidget *next = at >= 0 && at + 1 < order.size() ? order.at(at + 1) : afterLastBox();
            if (next)
                next->setFocus(Qt::TabFocusReason);
            // Swallowed even when there is no next widget; otherwise the dialog would take Enter
            // as a press of its default button.
            return true;
        }
    }
    return WorkerDialog::eventFilter(watched, event);
}

void FixedRecordEditor::focusFirstBox()
{
    const QList<QWidget *> order = boxes();
    if (order.isEmpty())
        return;
    QWidget *first = order.first();
    first->setFocus();
    if (auto *edit = qobject_cast<QLineEdit *>(first))
        edit->setCursorPosition(int(edit->text().size()));
}

void FixedRecordEditor::startLoad()
{
    const qint64 id = RecordID;
    const bool edit = EditFlag == 1;
    WorkerPlan plan;
    plan.busyOn = [this] { ShowSharedWait(session().WaitTextLoad, this); };
    plan.work = [this, id, edit] {
        SrvGetPackData(FDM_Edit1, NHP_Edit1, 0, m_setup.view, QStringLiteral("*"),
                       m_setup.keyField + QStringLiteral(" asc"), 1,
                       m_setup.keyField + QLatin1Char('=') + QString::number(id));
        // The boxes are filled within the work step, before busyOff, so focusFirstBox puts the
        // cursor behind the loaded text.
        Synchronize([this, edit] { ShowRecord(edit); });
    };
    plan.busyOff = [this] {
        HideSharedWait(this);
        setEnabled(true);
        focusFirstBox();
    };
    RunWorker(this, std::move(plan));
}

void FixedRecordEditor::BitBtn1Click()
{
    // Inserts even when the form was opened to edit: the boxes then become a new record and the
    // one read stays as it was.
    SaveMode = 0;
    ValidateRecord();
}

void FixedRecordEditor::BitBtn2Click()
{
    // A form opened to add gives 0 + 1 = 1, an insert; one opened to edit gives 1 + 1 = 2, an
    // update. Both close the form after success.
    SaveMode = EditFlag + 1;
    ValidateRecord();
}

void FixedRecordEditor::ValidateRecord()
{
    const auto [message, box] = missingBox();
    if (!message.isEmpty()) {
        ShowInfo(message);
        if (box)
            box->setFocus();
        return;
    }
    startSave();
}

void FixedRecordEditor::startSave()
{
    // Starts as a failure, so a work step that ends without an answer is not taken for a save.
    auto msg = std::make_shared<QString>(kSaveFailed);
    WorkerPlan plan;
    plan.busyOn = [this] {
        ShowSharedWait(session().WaitTextSave, this);
        // The boxes are read here, before the work step, so that SaveRecord needs only these
        // members and touches no widget on the worker. The SET list and the unique check compare
        // with the record, hence the hasRecord tests.
        m_values = insertValues();
        m_set = hasRecord() ? setList() : QString();
        m_unique = uniqueText();
        m_uniqueChanged = hasRecord() && uniqueChanged();
    };
    plan.work = [this, msg] { *msg = SaveRecord(); };
    plan.busyOff = [this, msg] {
        const bool saved = fixedEditorSuccess(*msg);
        // Must come before the row is deleted from FDM_Edit1 further down, as that row is what
        // gets copied.
        if (saved)
            CopyToHostView();
        HideSharedWait(this);
        setEnabled(true);
        focusFirstBox();
        if (!saved) {
            ShowInfo(*msg);
            focusFirstBox();
            return;
        }
        if (SaveMode != 0) {
            doneWhenIdle(QDialog::Accepted); // this worker still runs
            return;
        }
        // On as a form opened to add, whatever it was opened for.
        EditFlag = 0;
        RecordID = 0;
        ShowRecord(false);
        focusFirstBox();
        // Drops the saved row, so the next save finds no record to compare with and is a plain
        // insert.
        if (hasRecord())
            FDM_Edit1.deleteRow();
    };
    RunWorker(this, std::move(plan));
}

QString FixedRecordEditor::SaveRecord()
{
    const Setup &s = m_setup;
    QString message = kSaveFailed;
    if (SaveMode == 2) {
        // A change is measured against the record as read; without it nothing is sent.
        if (!hasRecord())
            return kSaveFailed;
        // Tells startSave that nothing had to be sent.
        if (m_set.isEmpty())
            return QStringLiteral("no");
        const QString key = s.keyField + QLatin1Char('=') + QString::number(RecordID);
        // A changed unique value is checked against the other records. An unchanged one would only
        // find the record itself, so a condition such as "departmentid<0" is sent, which matches
        // nothing while keys are not negative.
        const QString checkfld = m_uniqueChanged ? s.uniqueField + QLatin1Char('=') + QuotedText(m_unique)
                                                 : s.keyField + QStringLiteral("<0");
        SrvUpdate1(message, 1, FDM_Edit1, NHP_Edit1, s.table, m_set, key, checkfld, key, s.view, s.keyField);
        return message;
    }
    // Reached for SaveMode 0 and 1. The unique value is checked each time here, since a new record
    // has no earlier value to compare with.
    SrvInsert1(message, 1, FDM_Edit1, NHP_Edit1, s.table, s.fields, m_values,
               s.uniqueField + QLatin1Char('=') + QuotedText(m_unique), s.repeat, s.keyField, 0, 0, 0,
               s.view);
    return message;
}

void FixedRecordEditor::CopyToHostView()
{
    // The last argument is true only for an update, which tells a changed row from a new one.
    CopyRowToHostView(HostView.data(), FDM_Edit1, SaveMode == 2);
}
