/*
 * Lets the operator change his own idle-lock minutes and print way. The first show copies the
 * minutes from the session and starts a worker that reads the print ways; the combo box is then
 * filled through a synchronized step. A save takes both values off the widgets before its worker
 * starts and sends them as one update of his staff row. After an accepted save the session takes
 * the same values and the dialog closes; after a refused one the message is shown and the dialog
 * stays open.
 */
#include "shell/TFrm_Clt_MyCfg.h"

#include "core/runtime/BusyWorker.h"
#include "core/protocol/RecordRequests.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kLoadText = QStringLiteral("正在加载数据，请稍候......");
const QString kSaveText = QStringLiteral("正在保存数据，请稍候......");
const QString kSaveFailed = QStringLiteral("保存失败！");

// Qt reports the main Enter key and the one on the keypad as two different keys, so both are
// tested.
bool isEnter(QEvent *event)
{
    // The cast below is valid only for key events, so other event types have to leave here first.
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

TFrm_Clt_MyCfg::TFrm_Clt_MyCfg(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_MyCfg"));
    setWindowTitle(QStringLiteral("我的设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(347, 243);

    auto *layout = new QVBoxLayout(this);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(Panel1);
    Label4 = new QLabel(QStringLiteral("离开锁定时间："), Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Label1 = new QLabel(QStringLiteral("打印通道："), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    ComboBox1->setMaxVisibleItems(20);
    for (QLabel *l : {Label4, Label1})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(Label4, 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(ComboBox1, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addWidget(Panel1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        // Enter has its own meaning in the fields; no button takes it.
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // Both fields pass their events through eventFilter(). With auto-default off on the buttons,
    // that filter is what gives Enter its effect here.
    Edit1->installEventFilter(this);
    ComboBox1->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_MyCfg::StartSaveOwnSettings);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_MyCfg::reject);
}

TFrm_Clt_MyCfg::~TFrm_Clt_MyCfg() = default;

QString TFrm_Clt_MyCfg::normalizedMinutes(const QString &text)
{
    // toInt() clears ok for empty text, for letters or decimals and for numbers too large for an
    // int, so "", "1.5" and "99999999999" all end as "0", as does "-3". Spaces around the number
    // are dropped: " 15 " gives "15".
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    return ok && minutes >= 0 ? QString::number(minutes) : QStringLiteral("0");
}

QString TFrm_Clt_MyCfg::settingsFields(int minutes, int printWayId)
{
    // Id 0 is the blank entry of the combo box and is written as null, so 10 minutes with no print
    // way gives "idlemin=10,printwayid=null".
    return QStringLiteral("idlemin=") + QString::number(minutes) + QLatin1Char(',') +
           (printWayId != 0 ? QStringLiteral("printwayid=") + QString::number(printWayId)
                            : QStringLiteral("printwayid=null"));
}

void TFrm_Clt_MyCfg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can get more than one show event. Loading again on a later one would overwrite what
    // the operator has typed.
    if (m_shown)
        return;
    m_shown = true;
    Edit1->setText(QString::number(session().IdleLockMin));
    StartLoadPrintWays();
}

bool TFrm_Clt_MyCfg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit1) {
        // Leaving the field by mouse or Tab corrects the text too; the event itself is not
        // swallowed, since the line edit still needs it.
        if (event->type() == QEvent::FocusOut)
            Edit1Exit();
        if (isEnter(event)) {
            // Enter works as "next field" here and as "save" in the combo box. Returning true
            // keeps the key from being handled a second time.
            Edit1Exit();
            ComboBox1->setFocus();
            return true;
        }
    } else if (watched == ComboBox1 && isEnter(event)) {
        StartSaveOwnSettings();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Clt_MyCfg::Edit1Exit()
{
    // Only unusable text is replaced. " 007 " stays on screen as typed and becomes 7 when the save
    // normalizes it.
    const QString text = Edit1->text();
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    if (!ok || minutes < 0)
        Edit1->setText(QStringLiteral("0"));
}

void TFrm_Clt_MyCfg::busyOn(const QString &text)
{
    TFrm_WaitLoading1::showShared(text, this);
}

void TFrm_Clt_MyCfg::busyOff()
{
    TFrm_WaitLoading1::hideShared(this);
    // Runs after the load as well as after a save, so the cursor ends up behind the minutes with
    // nothing selected.
    Edit1->setFocus();
    Edit1->end(false);
}

void TFrm_Clt_MyCfg::StartLoadPrintWays()
{
    RunWorker(this, {[this] { busyOn(kLoadText); },
                     [this] {
                         // The worker only fills the table. The combo box is a widget and must be
                         // touched on the UI thread, hence the SyncStep.
                         LoadPrintWays();
                         SyncStep(this, &TFrm_Clt_MyCfg::FillPrintWays);
                     },
                     [this] { busyOff(); },
                     {}});
}

void TFrm_Clt_MyCfg::LoadPrintWays()
{
    SrvGetPackData(FDM_Master1, NHP_Master1, 0, QStringLiteral("aa_printway"),
                   QStringLiteral("printwayid,name"), QStringLiteral("name asc"), 1,
                   QStringLiteral("useflag=0"));
}

void TFrm_Clt_MyCfg::FillPrintWays()
{
    ComboBox1->clear();
    // The blank first entry carries id 0, so an operator without a print way finds it selected and
    // can also go back to it.
    ComboBox1->addItem(QString(), 0);
    const int idCol = FDM_Master1.fieldIndex(QStringLiteral("printwayid"));
    const int nameCol = FDM_Master1.fieldIndex(QStringLiteral("name"));
    // If the table did not open or lacks one of the two columns, only the blank entry is offered.
    if (FDM_Master1.isActive() && idCol >= 0 && nameCol >= 0)
        for (int r = 0; r < FDM_Master1.rowCount(); ++r)
            ComboBox1->addItem(FDM_Master1.value(r, nameCol).toString(), FDM_Master1.value(r, idCol).toInt());
    // A print way no longer in the list selects nothing: the save then keeps it.
    ComboBox1->setCurrentIndex(ComboBox1->findData(session().PrintWayID));
}

void TFrm_Clt_MyCfg::StartSaveOwnSettings()
{
    // Enter in the combo box comes here without passing the button, so the check for a running
    // load or save has to be made here.
    if (WorkerRegistry::instance().isBusy(this))
        return;
    Edit1Exit();
    const int minutes = normalizedMinutes(Edit1->text()).toInt();
    const int index = ComboBox1->currentIndex();
    // Nothing selected: the operator's print way is not in the list any more; it stays.
    const int printWayId = index >= 0 ? ComboBox1->itemData(index).toInt() : session().PrintWayID;
    const QString printWayName = index >= 0 ? ComboBox1->itemText(index) : session().PrintWayName;
    // Shared by the work step and the final step. It starts as the failure text, so work that ends
    // without assigning a result is not taken for a success.
    auto result = std::make_shared<QString>(kSaveFailed);
    // The values are captured by copy: the worker reads no widgets, and the session later gets
    // exactly what was sent.
    RunWorker(this, {[this] { busyOn(kSaveText); },
                     [this, result, minutes, printWayId] { *result = SaveOwnSettings(minutes, printWayId); },
                     [this] { busyOff(); },
                     [this, result, minutes, printWayId, printWayName] {
                         TThreadProcedureRef step;
                         NewSyncProc(step, this, &TFrm_Clt_MyCfg::SaveFinished, *result, minutes, printWayId,
                                     printWayName);
                         Synchronize(step);
                     }});
}

QString TFrm_Clt_MyCfg::SaveOwnSettings(int minutes, int printWayId)
{
    const QString opId = QString::number(session().OpID);
    QString message;
    return SrvUpdate1(message, 0, FDM_Edit1, NHP_Edit1, QStringLiteral("aa_staff"),
                      settingsFields(minutes, printWayId), QStringLiteral("staffid=") + opId,
                      QStringLiteral("staffid=0"), QStringLiteral("staffid=") + opId,
                      QStringLiteral("aa_staff"), QStringLiteral("staffid"));
}

void TFrm_Clt_MyCfg::SaveFinished(const QString &result, int minutes, int printWayId,
                                  const QString &printWayName)
{
    // Both an empty result and the text "no" count as accepted; anything else is shown as the
    // message.
    if (!result.isEmpty() && result != u"no") {
        ShowInfo(result);
        Edit1->setFocus();
        Edit1->end(false);
        return;
    }
    // Written only after acceptance, so a refused save leaves the session as it was.
    Session &s = session();
    s.IdleLockMin = minutes;
    s.PrintWayID = printWayId;
    s.PrintWayName = printWayName;
    // Straight to done(): the save's own worker is still finishing this step.
    done(QDialog::Accepted);
}
