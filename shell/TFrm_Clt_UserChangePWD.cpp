/*
 * Lets the operator change the login password or reset it to empty. Both buttons set m_editFlag
 * and then call StartChangePassword, which copies the entries and sends the request from a worker.
 * The result text comes back to the UI through SyncStep and ChangeFinished: an empty text means
 * success and closes the dialog as accepted, while other text is shown and leaves the dialog open
 * with its entries for another try.
 */
#include "shell/TFrm_Clt_UserChangePWD.h"

#include "core/protocol/BillRequests.h"
#include "core/runtime/BusyWorker.h"
#include "core/runtime/MessageSink.h"
#include "core/session/Session.h"
#include "core/runtime/SyncProcedure.h"
#include "core/session/WindowUtils.h"
#include "core/runtime/WorkerRegistry.h"
#include "shell/TFrm_WaitLoading1.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Text of the shared wait window while the request runs.
const QString kChangePwdSaveText = QStringLiteral("正在保存数据，请稍候......");
} // namespace

TFrm_Clt_UserChangePWD::TFrm_Clt_UserChangePWD(QWidget *owner) : WorkerDialog(owner)
{
    setObjectName(QStringLiteral("Frm_Clt_UserChangePWD"));
    setWindowTitle(QStringLiteral("更改登陆密码"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(347, 301);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addStretch(1);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("重置密码为空"));
    SpeedButton1->setAutoRaise(true);
    top->addWidget(SpeedButton1);
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFrameShadow(QFrame::Raised);
    auto *grid = new QGridLayout(Panel1);
    const auto label = [this](const char *name, const QString &text) {
        auto *l = new QLabel(text, Panel1);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    Label4 = label("Label4", QStringLiteral("操作员："));
    Label1 = label("Label1", QStringLiteral("旧密码："));
    Label2 = label("Label2", QStringLiteral("新密码："));
    Label3 = label("Label3", QStringLiteral("重复新密码："));
    ComboBox1 = new QLineEdit(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setReadOnly(true);
    ComboBox1->setMaxLength(kMaxPasswordLength);
    // The three password boxes are built alike; the length limit is the one BitBtn1Click tests
    // again.
    const auto passwordBox = [this](const char *name) {
        auto *e = new QLineEdit(Panel1);
        e->setObjectName(QLatin1String(name));
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(kMaxPasswordLength);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
        return e;
    };
    MaskEdit1 = passwordBox("MaskEdit1");
    MaskEdit2 = passwordBox("MaskEdit2");
    MaskEdit3 = passwordBox("MaskEdit3");
    grid->addWidget(Label4, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(MaskEdit1, 1, 1);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(MaskEdit2, 2, 1);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(MaskEdit3, 3, 1);
    grid->setColumnStretch(1, 1);
    middle->addWidget(Panel1, 1);

    auto *buttons = new QVBoxLayout;
    BitBtn1 = new QPushButton(QStringLiteral("保存(&S)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("退出(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    for (QPushButton *b : {BitBtn1, BitBtn2}) {
        // Enter moves between the boxes and only focuses the save button.
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    middle->addLayout(buttons);
    layout->addLayout(middle, 1);

    // These boxes form the Enter chain in eventFilter; a box added to one place has to be added to
    // the other.
    for (QLineEdit *e : {ComboBox1, MaskEdit1, MaskEdit2, MaskEdit3})
        e->installEventFilter(this);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::BitBtn1Click);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrm_Clt_UserChangePWD::SpeedButton1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFrm_Clt_UserChangePWD::reject);
}

TFrm_Clt_UserChangePWD::~TFrm_Clt_UserChangePWD() = default;

void TFrm_Clt_UserChangePWD::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show fills in the name and places the focus. A later show keeps what has been
    // typed.
    if (m_shown)
        return;
    m_shown = true;
    // Read at show time, so the name is that of the operator logged in when the dialog opens, not
    // when it was built.
    ComboBox1->setText(session().OpName);
    MaskEdit1->setFocus();
}

bool TFrm_Clt_UserChangePWD::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The chain runs ComboBox1, MaskEdit1, MaskEdit2, MaskEdit3, BitBtn1. Enter in
            // MaskEdit3 moves the focus to the save button without pressing it.
            QWidget *next = watched == ComboBox1   ? static_cast<QWidget *>(MaskEdit1)
                            : watched == MaskEdit1 ? static_cast<QWidget *>(MaskEdit2)
                            : watched == MaskEdit2 ? static_cast<QWidget *>(MaskEdit3)
                            : watched == MaskEdit3 ? static_cast<QWidget *>(BitBtn1)
                                                   : nullptr;
            if (next) {
                next->setFocus();
                // Swallows the key, so the dialog's own handling of Enter does not see it as well.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFrm_Clt_UserChangePWD::BitBtn1Click()
{
    // The comparison is exact, including case and blanks. Two empty boxes count as equal and go on
    // as an ordinary change.
    if (MaskEdit3->text() != MaskEdit2->text()) {
        ShowInfo(QStringLiteral("两次新密码不一致，请重新输入！"));
        MaskEdit2->setFocus();
        return;
    }
    if (MaskEdit2->text().size() > kMaxPasswordLength) {
        ShowInfo(QStringLiteral("新密码内容太长，请重新输入！"));
        MaskEdit2->setFocus();
        return;
    }
    // Has to be set before StartChangePassword, which copies the flag when it starts.
    m_editFlag = 2;
    StartChangePassword();
}

void TFrm_Clt_UserChangePWD::SpeedButton1Click()
{
    // Answering no leaves the flag and the entries untouched.
    if (!MessageSink::instance().question(QStringLiteral("是否确定重置登陆密码为空？"), this))
        return;
    // The reset skips the comparison of the two new entries. The old and new boxes are still sent
    // as they stand, and the flag tells the request which operation is meant.
    m_editFlag = 0;
    StartChangePassword();
}

void TFrm_Clt_UserChangePWD::StartChangePassword()
{
    // A second click during a running request ends here. It may already have changed m_editFlag,
    // but the running worker holds its own copy and is not affected.
    if (WorkerRegistry::instance().isBusy(this))
        return;
    // The worker gets its own copies: the boxes are not read off the UI thread.
    const int flag = m_editFlag;
    const QString oldPwd = MaskEdit1->text();
    const QString newPwd = MaskEdit2->text();
    // Shared by two of the steps below, since this method returns before they finish. It starts as
    // a failure text, so if the request throws before the assignment, the text is not empty and
    // cannot pass for success.
    auto result = std::make_shared<QString>(flag == 0 ? QStringLiteral("重置密码失败！")
                                                      : QStringLiteral("修改密码失败！"));
    // The steps in order: show the wait window, send the request, hide the wait window, hand over
    // the result. The request step touches no widget, and the last one goes through SyncStep
    // because ChangeFinished shows messages and closes the dialog.
    RunWorker(this, {[this] { TFrm_WaitLoading1::showShared(kChangePwdSaveText, this); },
                     [this, result, flag, oldPwd, newPwd] {
                         // Needed for the call; the dialog judges success by the returned text
                         // alone.
                         QString message;
                         *result = SrvLoginPWD(message, NHP_Edit1, flag, oldPwd, newPwd, session().OpID);
                     },
                     [this] { TFrm_WaitLoading1::hideShared(this); },
                     [this, result] { SyncStep(this, &TFrm_Clt_UserChangePWD::ChangeFinished, *result); }});
}

void TFrm_Clt_UserChangePWD::ChangeFinished(const QString &result)
{
    // The entries are kept, so the operator can correct them and save again.
    if (!result.isEmpty()) {
        ShowInfo(result);
        return;
    }
    // Straight to done(): the request's own worker is still finishing this step.
    done(QDialog::Accepted);
}
