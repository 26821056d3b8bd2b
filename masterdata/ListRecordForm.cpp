/*
 * Gives a record dialog its load, check, save and close steps around one table, FDM_Edit1. The
 * buttons set SaveMode and hand over to validateRecord(); runRecordSave() does the server work on
 * a worker and reports back through Synchronize(). takeInsertedID() and putSavedRowInHost() read
 * FDM_Edit1, so they must run before endSave(), which closes it when the form stays open for
 * another record. markClean() stores the field values that reject() later compares to decide
 * whether to ask about saving.
 */
#include "masterdata/ListRecordForm.h"

#include "core/protocol/RecordRequests.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/SyncProcedure.h"
#include "core/runtime/UnsavedWork.h"
#include "core/runtime/WorkerRegistry.h"
#include "core/session/Rights.h"
#include "core/session/Session.h"
#include "core/session/TextHelpers.h"
#include "core/session/WindowUtils.h"
#include "masterdata/CopySavedRowToHost.h"
#include "platform/grid/DataGrid.h"
#include "platform/widgets/CurrencyEdit.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <memory>

ListRecordForm::ListRecordForm(QWidget *parent) : MasterRecordForm(parent) {}

ListRecordForm::~ListRecordForm()
{
    // Deleting the shown form takes the focus from the field it is in; its exit must not
    // run on a form that is already half gone.
    if (Edit1)
        disconnect(Edit1, nullptr, this, nullptr);
    if (Edit2)
        disconnect(Edit2, nullptr, this, nullptr);
}

QString ListRecordForm::saveFailedText()
{
    return QStringLiteral("保存失败！");
}

void ListRecordForm::BitBtn1Click()
{
    // Mode 0 inserts and keeps the form open: endSave() empties it for the next record.
    SaveMode = 0;
    validateRecord();
}

// EditFlag 0 gives SaveMode 1 and EditFlag 1 gives 2; after a successful save both close the form.
void ListRecordForm::BitBtn2Click()
{
    // An added record is inserted, an edited one updated.
    SaveMode = EditFlag + 1;
    validateRecord();
}

void ListRecordForm::BitBtn3Click()
{
    reject();
}

void ListRecordForm::Edit1Exit()
{
    FillNameCode(Edit1, Edit2);
}

void ListRecordForm::Edit2Exit()
{
    FillNameCode(Edit1, Edit2);
}

// Call this once, after the widgets exist; a second call would connect the signals again and run
// each handler twice per click.
void ListRecordForm::connectRecordHandlers()
{
    connect(BitBtn1, &QPushButton::clicked, this, &ListRecordForm::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &ListRecordForm::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &ListRecordForm::BitBtn3Click);
    connect(Edit1, &QLineEdit::editingFinished, this, &ListRecordForm::Edit1Exit);
    connect(Edit2, &QLineEdit::editingFinished, this, &ListRecordForm::Edit2Exit);
}

void ListRecordForm::FocusName()
{
    Edit1->setFocus();
    Edit1->end(false);
}

// EditFlag and HostView must be set before this call, since RecordID is worked out from them. The
// right's number is appended to the module, so module 12 would ask for 1203 and 1204.
void ListRecordForm::startRecordForm(const QString &rightModule, const QString &keyField)
{
    BitBtn1->setEnabled(HasRight(rightModule + QStringLiteral("03")));
    BitBtn2->setEnabled(HasRight(rightModule + QStringLiteral("04")));
    RecordID = HostRecordID(EditFlag, HostView, keyField);
}

// Reads row 0 and gives empty text for a missing column, a closed or empty table, or a null.
QString ListRecordForm::CellText(const MemTable &table, const QString &column)
{
    const int c = table.fieldIndex(column);
    if (c < 0 || !table.isActive() || table.rowCount() < 1 || table.isNull(0, c))
        return {};
    const QVariant v = table.value(0, c);
    // QVariant's own text for a date and time has a T between them, so the format is spelled out
    // here.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString();
}

// A null or missing value comes back as 0.0, so the caller cannot tell it from a real zero.
double ListRecordForm::CellNumber(const MemTable &table, const QString &column)
{
    const int c = table.fieldIndex(column);
    if (c < 0 || !table.isActive() || table.rowCount() < 1 || table.isNull(0, c))
        return 0.0;
    return table.value(0, c).toDouble();
}

// Gives 0 when adding, and also when there is no host table, current row or key column.
qint64 ListRecordForm::HostRecordID(int editFlag, const DataGrid *host, const QString &keyField)
{
    const MemTable *rows = editFlag != 0 && host ? host->table() : nullptr;
    if (!rows)
        return 0;
    const int row = rows->currentRow();
    const int col = rows->fieldIndex(keyField);
    return row >= 0 && col >= 0 ? rows->value(row, col).toLongLong() : 0;
}

void ListRecordForm::loadRecord(const QString &view, const QString &keyField, std::function<void()> show)
{
    QPointer<ListRecordForm> self(this);
    // The id is copied here so that the worker does not depend on RecordID later.
    const qint64 id = RecordID;
    RunWorker(this, {[this] { RecordFormBusy(true, session().WaitTextLoad); },
                     [this, self, view, keyField, id, show] {
                         SrvGetPackData(FDM_Edit1, NHP_Edit1, 0, view, QStringLiteral("*"),
                                        keyField + QStringLiteral(" asc"), 1,
                                        keyField + u'=' + QString::number(id));
                         // The fields are filled on the UI thread, and only if the form still
                         // exists by then.
                         Synchronize([self, show] {
                             if (self)
                                 show();
                         });
                     },
                     [this] {
                         RecordFormBusy(false, QString());
                         FocusName();
                         // Taken after the fields are filled, so the loaded values do not count as
                         // unsaved changes.
                         markClean();
                     },
                     {}});
}

bool ListRecordForm::saveMayStart()
{
    if (WorkerRegistry::instance().isBusy(this))
        return false;
    // Focus can still be in a number field when a save starts, so its editingFinished is raised by
    // hand to let its handlers run before the values are read.
    if (auto *number = qobject_cast<CurrencyEdit *>(focusWidget()))
        Q_EMIT number->editingFinished();
    return true;
}

// A name of blanks only counts as empty. The code is required only for an update (mode 2); an
// insert may leave it blank.
bool ListRecordForm::NameAndCodeGiven(QLineEdit *name, const QLabel *nameCaption, QLineEdit *code,
                                      const QLabel *codeCaption, int saveMode)
{
    const QString empty = QStringLiteral("不能为空，请重新输入！");
    if (name->text().trimmed().isEmpty()) {
        ShowInfo(DropLastChar(nameCaption->text()) + empty);
        name->setFocus();
        return false;
    }
    if (saveMode == 2 && code->text().trimmed().isEmpty()) {
        ShowInfo(DropLastChar(codeCaption->text()) + empty);
        code->setFocus();
        return false;
    }
    return true;
}

void ListRecordForm::runRecordSave(std::function<QString()> save,
                                   std::function<void(const QString &result)> finished)
{
    QPointer<ListRecordForm> self(this);
    // It starts as the failure text, so finished() has a message even if save() never assigns one.
    // Shared ownership keeps it alive after this function returns.
    auto result = std::make_shared<QString>(saveFailedText());
    RunWorker(this, {[this] { RecordFormBusy(true, session().WaitTextSave); },
                     [result, save] { *result = save(); }, [this] { RecordFormBusy(false, QString()); },
                     [self, result, finished] {
                         Synchronize([self, result, finished] {
                             if (self)
                                 finished(*result);
                         });
                     }});
}

void ListRecordForm::takeInsertedID(const QString &keyField)
{
    const int key = FDM_Edit1.fieldIndex(keyField);
    // Without a key column or a returned row the id becomes 0.
    RecordID = key >= 0 && FDM_Edit1.rowCount() > 0 ? FDM_Edit1.value(0, key).toLongLong() : 0;
}

void ListRecordForm::putSavedRowInHost(int saveMode, const QString &keyField, const QStringList &kept)
{
    // Modes 0 and 1 append a row, mode 2 rewrites the existing one. ReadBackFailed is set when the
    // saved record came back without a row, not when the host is missing.
    if (!CopySavedRowToHost(HostView, FDM_Edit1, saveMode != 2, keyField, RecordID, kept))
        ReadBackFailed = 1;
}

// A failed save leaves the form open with its input; modes 1 and 2 close it, and mode 0 prepares
// it for another record.
void ListRecordForm::endSave(bool saved, const QString &result, int saveMode,
                             const std::function<void()> &showEmpty)
{
    if (!saved) {
        ShowInfo(result);
        FocusName();
        return;
    }
    if (saveMode != 0) {
        setEnabled(false); // closing: nothing more to start
        doneWhenIdle(QDialog::Accepted);
        return;
    }
    // The fields must be emptied before markClean(), or the blank form would differ from the
    // stored values and closing it would ask about saving.
    showEmpty();
    FDM_Edit1.close();
    FocusName();
    markClean();
}

void ListRecordForm::markClean()
{
    m_cleanValues = fieldValues();
    m_cleanKnown = true;
}

bool ListRecordForm::hasUnsavedChanges() const
{
    // No changes are reported before the first markClean(), nor when BitBtn2 is disabled.
    // isEnabledTo(this) leaves out the form's own disabled state.
    return m_cleanKnown && BitBtn2 && BitBtn2->isEnabledTo(this) && fieldValues() != m_cleanValues;
}

// Escape and BitBtn3 both end up here; while a worker runs for the form, the request is ignored.
void ListRecordForm::reject()
{
    if (WorkerRegistry::instance().isBusy(this))
        return;
    if (hasUnsavedChanges()) {
        switch (UnsavedWork::askToSave(this)) {
        case MessageSink::Answer::Yes:
            // Yes starts the save and returns without closing; endSave() closes the form once the
            // save has succeeded. No falls through to the close, and other answers keep the form
            // open.
            BitBtn2Click();
            return;
        case MessageSink::Answer::No:
            break;
        default:
            return;
        }
    }
    MasterRecordForm::reject();
}
