#include "shell/TFrm_Clt_LoginUser.h"
#include "tests/shell/MainWindowFixture.h"

#include <QApplication>
#include <QPushButton>

// The real login dialog in the main window's re-login paths, cancelled: a change of
// operator keeps the operator; the lock and a change of account set end the program
// through the one stop, without a second question.
namespace {

using Answer = MessageSink::Answer;

class ReloginCancel : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        TFrm_Main::SetReloginDialogRunner({}); // the real dialogs
    }
    // Presses "取消(&C)" on the login dialog once it is up, and notes its mode and caption.
    void cancelLoginWhenShown(int presses = 1)
    {
        auto *poll = new QTimer(main.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [this, poll, presses]() mutable {
            auto *login = qobject_cast<TFrm_Clt_LoginUser *>(QApplication::activeModalWidget());
            if (!login)
                return;
            seenModes.append(login->mode());
            seenCaptions.append(login->windowTitle());
            if (--presses <= 0)
                poll->stop();
            login->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
        });
        poll->start();
    }
    qsizetype logouts() { return server.journal().forEndpoint(QStringLiteral("XT_LoginUser")).size(); }

    QList<int> seenModes;
    QStringList seenCaptions;
};

TEST_F(ReloginCancel, AnOperatorChangeCancelledKeepsTheOperatorAndTheLock)
{
    session().IdleLockMin = 1;
    openMain();
    const int op = session().OpID;
    // The first cancel is answered No: the dialog stays; the second Yes.
    messages.answerNext(Answer::No);
    messages.answerNext(Answer::Yes);
    cancelLoginWhenShown(2);
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_ChangeOP")));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("是否确定取消更换操作员？"),
                                             QStringLiteral("是否确定取消更换操作员？")}));
    EXPECT_EQ(seenModes, (QList<int>{2, 2}));
    EXPECT_EQ(session().OpID, op);
    EXPECT_TRUE(exitCodes.isEmpty());
    EXPECT_FALSE(main->exiting());
    EXPECT_TRUE(main->LockTM()->isActive());
    EXPECT_EQ(logouts(), 0);
}

TEST_F(ReloginCancel, TheLockOrAnAccountChangeCancelledEndsTheProgramWithoutASecondQuestion)
{
    const struct
    {
        const char *command;
        int mode;
        QStringList questions;
        qsizetype logouts; // the account change logs out before its dialog
        QString caption;
    } cases[] = {
        {"B_S_Lock", 3, {QStringLiteral("是否确定退出系统？")}, 1, QStringLiteral("离开锁定")},
        {"B_S_ChangeAct",
         4,
         {QStringLiteral("是否确定更换账套？更换前将自动关闭当前账套！"),
          QStringLiteral("是否确定退出系统？")},
         2,
         QStringLiteral("系统登陆")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        openMain();
        messages.clear();
        server.journal().clear();
        exitCodes.clear();
        seenModes.clear();
        seenCaptions.clear();
        for (qsizetype i = 0; i < c.questions.size(); ++i)
            messages.answerNext(Answer::Yes);
        cancelLoginWhenShown();
        ASSERT_TRUE(main->runMainCommand(QLatin1String(c.command)));
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(seenModes, QList<int>{c.mode});
        EXPECT_EQ(seenCaptions, QStringList{c.caption});
        EXPECT_EQ(messages.texts(), c.questions);
        EXPECT_TRUE(main->exiting());
        EXPECT_EQ(exitCodes, QList<int>{0});
        EXPECT_EQ(logouts(), c.logouts);
        WorkerRegistry::instance().waitForAll(20000);
        main.reset();
    }
}

} // namespace
