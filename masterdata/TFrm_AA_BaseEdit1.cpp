/*
 * Edits one dictionary entry in a small dialog whose table, key column and captions are set by the
 * opener before it is shown. FormShow adapts the fields to the kind and starts the load, which
 * ends in ShowDictEntry. A save goes from ValidateDictEntry through SaveDictEntry to SaveFinished.
 * The row in FDM_Edit1 links the two paths, since an update sends only what differs from it. Save
 * results are texts: empty for a completed save, "no" for nothing to change, anything else a
 * failure message.
 */
#include "masterdata/TFrm_AA_BaseEdit1.h"

#include "core/protocol/RecordRequests.h"
#include "core/session/SharedUtils.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/TextHelpers.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
QString baseEditFlag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

TFrm_AA_BaseEdit1::TFrm_AA_BaseEdit1(QWidget *parent) : ListRecordForm(parent)
{
    setObjectName(QStringLiteral("Frm_AA_BaseEdit1"));
    Label4 = new QLabel(QStringLiteral("名称："), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setStyleSheet(QStringLiteral("color: red;"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1 = new QLabel(QStringLiteral("助记码："), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    for (QLineEdit *e : {Edit1, Edit2})
        e->setMaxLength(50);
    CheckBox2 = new QCheckBox(QStringLiteral("默认标志"), this);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    CheckBox1 = new QCheckBox(QStringLiteral("停用标志"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    makeSaveButtons(this);
    // Given as a function, so the button is chosen when Enter leaves the last field and not now,
    // before the buttons' states are settled.
    setEnterChain({Edit1, Edit2}, [this]() -> QWidget * { return firstSaveButton(); });
    connectRecordHandlers();

    auto *fields = new QGridLayout;
    fields->addWidget(Label4, 0, 0);
    // The edits span two columns so that the two check boxes can stand side by side beneath them.
    fields->addWidget(Edit1, 0, 1, 1, 2);
    fields->addWidget(Label1, 1, 0);
    fields->addWidget(Edit2, 1, 1, 1, 2);
    fields->addWidget(CheckBox2, 2, 1);
    fields->addWidget(CheckBox1, 2, 2);
    layOutOverSaveButtons(fields);
    setFixedSize(380, 170);
}

int TFrm_AA_BaseEdit1::RemarkKind(const QString &kindCaption)
{
    // The result is also the number written to typeflag, so 0 is a real kind. Callers must test
    // for >= 0, not for non-zero.
    if (kindCaption == u"单据备注")
        return 0;
    if (kindCaption == u"单据说明")
        return 1;
    return -1;
}

void TFrm_AA_BaseEdit1::FormShow()
{
    startRecordForm(QStringLiteral("01001"), DictKeyField);
    // The kind is known only now, since the opener sets it after construction. The limit has to be
    // raised before LoadDictEntry fills the fields: QLineEdit cuts a text to its limit, so a
    // remark of 200 characters would be shown as 50 and then look changed at the next save.
    if (RemarkKind(DictKindCaption) >= 0) {
        Edit1->setMaxLength(255);
        Edit2->setMaxLength(255);
    }
    Label4->setText(DictFieldCaption + QStringLiteral("："));
    setWindowTitle(DictFieldCaption);
    LoadDictEntry();
}

void TFrm_AA_BaseEdit1::LoadDictEntry()
{
    // The mode is copied with the request, so the fields are filled for the mode the load was
    // started in.
    const int loaded = EditFlag;
    loadRecord(DictTable, DictKeyField, [this, loaded] { ShowDictEntry(loaded); });
}

void TFrm_AA_BaseEdit1::ShowDictEntry(int loaded)
{
    if (loaded == 0) {
        // InitialName serves one new entry only. Once cleared, the next blank form after a save
        // starts without a name.
        Edit1->setText(InitialName);
        InitialName.clear();
        Edit2->clear();
        CheckBox2->setChecked(false);
        CheckBox1->setChecked(false);
        return;
    }
    const auto text = [this](const QString &column) {
        const int c = FDM_Edit1.fieldIndex(column);
        // A missing column, a missing row and a NULL all read as an empty text, which toInt below
        // turns into 0 and so into an unticked box.
        return c < 0 || FDM_Edit1.rowCount() < 1 || FDM_Edit1.isNull(0, c) ? QString()
                                                                           : FDM_Edit1.value(0, c).toString();
    };
    Edit1->setText(text(DictNameField));
    Edit2->setText(text(QStringLiteral("namecode")));
    CheckBox2->setChecked(text(QStringLiteral("defaultflag")).toInt() != 0);
    CheckBox1->setChecked(text(QStringLiteral("useflag")).toInt() != 0);
}

void TFrm_AA_BaseEdit1::ValidateDictEntry()
{
    // While a worker of this form is running, a further save request is dropped.
    if (WorkerRegistry::instance().isBusy(this))
        return;
    // As typed: a name of one space is a name.
    if (Edit1->text().isEmpty()) {
        ShowInfo(DictFieldCaption + QStringLiteral("不能为空，请重新输入！"));
        Edit1->setFocus();
        return;
    }
    // The save works on copies taken here, so it reads no controls and later typing cannot alter
    // what is being sent.
    const int saveMode = SaveMode;
    const QString name = Edit1->text();
    const QString code = Edit2->text();
    const bool isDefault = CheckBox2->isChecked();
    const bool stopped = CheckBox1->isChecked();
    runRecordSave(
        [this, saveMode, name, code, isDefault, stopped] {
            const QString result = SaveDictEntry(saveMode, name, code, isDefault, stopped);
            // An unchanged entry also refreshes the opener's row. This happens before the result
            // is returned, and so before SaveFinished can set RecordID back to 0. The step goes
            // through Synchronize because it touches the opener's grid.
            if (result.isEmpty() || result == u"no")
                Synchronize([this, saveMode] { putSavedRowInHost(saveMode, DictKeyField); });
            return result;
        },
        [this, saveMode](const QString &result) { SaveFinished(result, saveMode); });
}

QString TFrm_AA_BaseEdit1::SaveDictEntry(int saveMode, const QString &name, const QString &code,
                                         bool isDefault, bool stopped)
{
    const int remark = RemarkKind(DictKindCaption);
    // A remark's name is matched only within its own kind: for "单据说明" the condition ends in " and
    // typeflag=1". Other kinds are matched by name alone.
    const QString typeCondition =
        remark >= 0 ? QStringLiteral(" and typeflag=") + QString::number(remark) : QString();
    const QString nameCondition = DictNameField + u'=' + QuotedText(name) + typeCondition;
    QString msg;
    // Mode 2 changes the entry that was read; any other mode inserts a new one.
    if (saveMode != 2) {
        QString fields = DictNameField + QStringLiteral(",namecode,");
        QString values = QuotedText(name) + u',' + QuotedText(code) + u',';
        // Column and value are added at the same position in both lists. A remark gives name,
        // namecode, typeflag, defaultflag, useflag when the name column is "name".
        if (remark >= 0) {
            fields += QStringLiteral("typeflag,");
            values += QString::number(remark) + u',';
        }
        fields += QStringLiteral("defaultflag,useflag");
        values += baseEditFlag(isDefault) + u',' + baseEditFlag(stopped);
        SrvInsert1(msg, 1, FDM_Edit1, NHP_Edit1, DictTable, fields, values, nameCondition, DictFieldCaption,
                   DictKeyField, 0, 0, 0, DictTable);
        // The new id is taken over only when the insert left no message.
        if (msg.isEmpty())
            takeInsertedID(DictKeyField);
        return msg;
    }
    if (!FDM_Edit1.isActive() || FDM_Edit1.rowCount() < 1)
        return saveFailedText(); // the entry was never read: nothing to compare with
    const auto column = [this](const QString &c) {
        // Row 0 needs no check here, because the test above has already returned when there is
        // none.
        const int i = FDM_Edit1.fieldIndex(c);
        return i < 0 || FDM_Edit1.isNull(0, i) ? QString() : FDM_Edit1.value(0, i).toString();
    };
    const bool nameChanged = name != column(DictNameField);
    QString set;
    if (nameChanged)
        set += QStringLiteral("name=") + QuotedText(name) + u',';
    if (code != column(QStringLiteral("namecode")))
        set += QStringLiteral("namecode=") + QuotedText(code) + u',';
    // The stored flag is converted just as ShowDictEntry does it, so a box the operator left alone
    // never counts as a change.
    if (isDefault != (column(QStringLiteral("defaultflag")).toInt() != 0))
        set += QStringLiteral("defaultflag=") + baseEditFlag(isDefault) + u',';
    if (stopped != (column(QStringLiteral("useflag")).toInt() != 0))
        set += QStringLiteral("useflag=") + baseEditFlag(stopped) + u',';
    // With nothing to send the server is not called, and "no" is treated as a success by the
    // callers.
    if (set.isEmpty())
        return QStringLiteral("no");
    const QString id = DictKeyField + u'=' + QString::number(RecordID);
    // Each piece ends in a comma, and DropLastChar removes the last: "useflag=1," becomes
    // "useflag=1". With a new name the condition looks for rows that already hold it. With the old
    // name it would find this very entry, so the key is compared with <0 instead, which no id from
    // 0 upwards meets.
    SrvUpdate1(msg, 1, FDM_Edit1, NHP_Edit1, DictTable, DropLastChar(set), id,
               nameChanged ? QStringLiteral("name=") + QuotedText(name) + typeCondition
                           : DictKeyField + QStringLiteral("<0"),
               id, DictTable, DictKeyField);
    return msg;
}

void TFrm_AA_BaseEdit1::SaveFinished(const QString &result, int saveMode)
{
    // The step passed along turns the form into one for a new entry. Flag and id are reset along
    // with the fields, so the entry just saved is no longer the one being edited.
    endSave(result.isEmpty() || result == u"no", result, saveMode, [this] {
        EditFlag = 0;
        RecordID = 0;
        ShowDictEntry(0);
    });
}
