/*
 * Checks the password dialog from the typed boxes through the XT_LoginPWD request to the hash in
 * aa_staff. The fixture acts as the operator, open() creates the dialog through the window
 * registry, fill() sets the three boxes and change() presses the save button and waits. A change
 * is sent with editflag 2 and a reset to empty with editflag 0, and the tests keep the two apart
 * by request, message and stored result. Unlike a settings dialog that loads data, this one is
 * ready for input once shown.
 */
#include "core/runtime/WindowFactoryRegistry.h"
#include "server/store/PasswordHash.h"
#include "shell/SettingsWindowFactories.h"
#include "shell/TFrm_Clt_UserChangePWD.h"
#include "tests/shell/SettingsDialogFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

class PasswordChange : public SettingsDialogFixture
{
protected:
    void SetUp() override
    {
        SettingsDialogFixture::SetUp();
        RegisterSettingsWindows(WindowFactoryRegistry::instance());
        actAs(DemoData::kOperatorId, server.settings().operatorName);
    }
    // Lets a running request finish and destroys the dialog before the base fixture is torn down.
    void TearDown() override
    {
        if (dialog) {
            waitIdle(dialog.get());
            dialog.reset();
        }
        SettingsDialogFixture::TearDown();
    }

    TFrm_Clt_UserChangePWD *open()
    {
        QDialog *made = WindowFactoryRegistry::instance().create(SettingsWindowNames::UserChangePWD, nullptr);
        dialog.reset(qobject_cast<TFrm_Clt_UserChangePWD *>(made));
        EXPECT_NE(dialog, nullptr);
        dialog->show();
        return dialog.get();
    }
    // The order is old password, new password, repetition. The boxes cut longer texts to their
    // maximum length, also when set from code.
    void fill(const QString &oldPwd, const QString &newPwd, const QString &repeat)
    {
        dialog->MaskEdit1->setText(oldPwd);
        dialog->MaskEdit2->setText(newPwd);
        dialog->MaskEdit3->setText(repeat);
    }
    // Also used where no request goes out; waitIdle() then finds the dialog idle already. A failed
    // ASSERT leaves only this helper.
    void change()
    {
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        ASSERT_TRUE(waitIdle(dialog.get()));
    }
    // Whether the operator's stored password is this one (the empty password is no hash).
    bool storedPasswordIs(const QString &password) const
    {
        const QVariant hash =
            scalar(QStringLiteral("select pwdhash from aa_staff where staffid = ?"), {DemoData::kOperatorId});
        // NULL and an empty string both count as no password. Other passwords are verified against
        // the hash, as the stored text cannot be compared with the typed one.
        if (password.isEmpty())
            return hash.isNull() || hash.toString().isEmpty();
        return !hash.isNull() && PasswordHash::verify(hash.toString(), password);
    }

    std::unique_ptr<TFrm_Clt_UserChangePWD> dialog;
};

TEST_F(PasswordChange, ShowsTheOperatorAndStartsInTheOldPassword)
{
    TFrm_Clt_UserChangePWD *d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("更改登陆密码"));
    EXPECT_EQ(d->ComboBox1->text(), QStringLiteral("张晓明"));
    EXPECT_TRUE(d->ComboBox1->isReadOnly());
    for (QLineEdit *e : {d->MaskEdit1, d->MaskEdit2, d->MaskEdit3}) {
        EXPECT_EQ(e->echoMode(), QLineEdit::Password);
        EXPECT_EQ(e->maxLength(), 50);
    }
    EXPECT_EQ(d->SpeedButton1->text(), QStringLiteral("重置密码为空"));
}

TEST_F(PasswordChange, ChangeSendsTheRequestAndTheServerStoresTheNewPassword)
{
    TFrm_Clt_UserChangePWD *d = open();
    const QString oldPwd = server.settings().operatorPassword;
    // The value is 新'pw\"1, seven characters with a single quote, a backslash, a double quote and
    // a non-ASCII character, so an escaping mistake on the way to the database would show up in
    // the final check.
    const QString newPwd = QStringLiteral("新'pw\\\"1");
    fill(oldPwd, newPwd, newPwd);
    change();

    const QList<JsonValue> sent = bodies(QStringLiteral("XT_LoginPWD"));
    ASSERT_EQ(sent.size(), 1);
    const JsonValue &b = sent[0];
    EXPECT_EQ(keysOf(b), (QStringList{"loginflag", "accountid", "editflag", "oldpwd", "newpwd", "oldopid",
                                      "newopid", "op"}));
    EXPECT_EQ(textOf(b, "loginflag"), QStringLiteral("0"));
    // textOf gives a number as text too, so the types are checked separately: a quoted 2 would
    // pass the comparison below but not this.
    EXPECT_TRUE(b.find("accountid")->isNumber());
    EXPECT_TRUE(b.find("editflag")->isNumber());
    EXPECT_EQ(textOf(b, "editflag"), QStringLiteral("2"));
    // Sent as typed: only JSON escapes the quote and the backslash.
    const RequestJournal::Entry entry = server.journal().forEndpoint(QStringLiteral("XT_LoginPWD")).constLast();
    EXPECT_TRUE(entry.secretIs(QStringLiteral("oldpwd"), oldPwd));
    EXPECT_TRUE(entry.secretIs(QStringLiteral("newpwd"), newPwd));
    // Both ids are the operator's own, since the dialog changes the password of the current
    // operator.
    EXPECT_EQ(textOf(b, "oldopid"), QStringLiteral("2"));
    EXPECT_EQ(textOf(b, "newopid"), QStringLiteral("2"));
    EXPECT_EQ(textOf(b, "op"), QStringLiteral("张晓明"));

    EXPECT_EQ(messages.count(), 0);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // Reads the database, so the test covers what the server stored and not just what the dialog
    // sent.
    EXPECT_TRUE(storedPasswordIs(newPwd));
}

TEST_F(PasswordChange, WrongOldPasswordIsRefusedByTheServer)
{
    TFrm_Clt_UserChangePWD *d = open();
    fill(QStringLiteral("wrong"), QStringLiteral("abc"), QStringLiteral("abc"));
    change();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("原密码错误，请重新输入！"));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    // After a refusal the dialog stays open with its input, and the stored password is still the
    // old one.
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->MaskEdit2->text(), QStringLiteral("abc"));
    EXPECT_TRUE(storedPasswordIs(server.settings().operatorPassword));
}

TEST_F(PasswordChange, LocalChecksStopBeforeAnyRequest)
{
    TFrm_Clt_UserChangePWD *d = open();
    // The old password is wrong as well, yet the message is about the repetition: the two new
    // passwords are compared before the server is asked.
    fill(QStringLiteral("x"), QStringLiteral("abcd"), QStringLiteral("abce"));
    // open() in this fixture does not empty the journal, so the test does it to look at its own
    // click alone.
    server.journal().clear();
    change();
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("两次新密码不一致，请重新输入！"));
    EXPECT_TRUE(bodies(QStringLiteral("XT_LoginPWD")).isEmpty());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->MaskEdit3->text(), QStringLiteral("abce"));
    // The boxes hold at most 50 characters, so a longer new password cannot be typed.
    d->MaskEdit2->setText(QString(60, u'a'));
    EXPECT_EQ(d->MaskEdit2->text().size(), 50);
}

TEST_F(PasswordChange, EmptyNewPasswordIsAChangeToEmpty)
{
    open();
    fill(server.settings().operatorPassword, QString(), QString());
    change();
    const QList<JsonValue> sent = bodies(QStringLiteral("XT_LoginPWD"));
    ASSERT_EQ(sent.size(), 1);
    // An emptied password box still goes out as a change with flag 2; it ends in the same stored
    // state as a reset, but by another request.
    EXPECT_EQ(textOf(sent[0], "editflag"), QStringLiteral("2"));
    EXPECT_EQ(textOf(sent[0], "newpwd"), QString());
    EXPECT_EQ(messages.count(), 0);
    EXPECT_TRUE(storedPasswordIs(QString()));
}

TEST_F(PasswordChange, ResetAsksAndSendsFlagZeroWithTheTypedTexts)
{
    TFrm_Clt_UserChangePWD *d = open();
    // The repetition differs on purpose: a reset skips the comparison that would stop a change.
    fill(server.settings().operatorPassword, QStringLiteral("n1"), QStringLiteral("different"));
    // The answer must be queued before the click, because the question is asked while the click is
    // handled.
    messages.answerNext(MessageSink::Answer::No);
    QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(waitIdle(d));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定重置登陆密码为空？"));
    EXPECT_EQ(messages.last().title, QStringLiteral("询问"));
    EXPECT_EQ(messages.last().buttons, MessageSink::Buttons::YesNo);
    EXPECT_EQ(messages.last().icon, MessageSink::Icon::Question);
    EXPECT_TRUE(bodies(QStringLiteral("XT_LoginPWD")).isEmpty());

    messages.answerNext(MessageSink::Answer::Yes);
    QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(waitIdle(d));
    const QList<JsonValue> sent = bodies(QStringLiteral("XT_LoginPWD"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(textOf(sent[0], "editflag"), QStringLiteral("0"));
    const RequestJournal::Entry entry = server.journal().forEndpoint(QStringLiteral("XT_LoginPWD")).constLast();
    EXPECT_TRUE(entry.secretIs(QStringLiteral("oldpwd"), server.settings().operatorPassword));
    // The typed n1 travels along, but with flag 0 the server stores the empty password, as the
    // last check shows.
    EXPECT_TRUE(entry.secretIs(QStringLiteral("newpwd"), QStringLiteral("n1")));
    EXPECT_EQ(messages.count(), 2); // the two questions, no message after the reset
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(storedPasswordIs(QString()));
}

TEST_F(PasswordChange, FailedRequestsShowTheFailureTextOfTheirFlag)
{
    TFrm_Clt_UserChangePWD *d = open();
    // Both new passwords match, so the local check passes and the request is really sent.
    fill(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("b"));
    server.setCannedReply(QStringLiteral("XT_LoginPWD"), "garbage");
    change();
    server.setCannedReply(QStringLiteral("XT_LoginPWD"), "garbage");
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::mouseClick(d->SpeedButton1, Qt::LeftButton);
    ASSERT_TRUE(waitIdle(d));
    // The list is in order of appearance: the failed change, the question before the reset, then
    // the failed reset with its own text.
    EXPECT_EQ(messages.texts(),
              (QStringList{QStringLiteral("修改密码失败！"), QStringLiteral("是否确定重置登陆密码为空？"),
                           QStringLiteral("重置密码失败！")}));
    EXPECT_TRUE(d->isVisible());
}

TEST_F(PasswordChange, EnterWalksThroughTheBoxesToTheSaveButton)
{
    TFrm_Clt_UserChangePWD *d = open();
    d->activateWindow();
    // focusWidget() reports a widget only while the application has an active window, so the focus
    // checks would fail without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(d));
    QWidget *order[] = {d->ComboBox1, d->MaskEdit1, d->MaskEdit2, d->MaskEdit3, d->BitBtn1};
    // Five widgets make four steps. Focus is set anew in each step, so one broken link does not
    // make the later ones fail.
    for (int i = 0; i + 1 < 5; ++i) {
        order[i]->setFocus();
        QTest::keyClick(order[i], Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), order[i + 1]) << i;
    }
    EXPECT_TRUE(bodies(QStringLiteral("XT_LoginPWD")).isEmpty()); // the button is focused, not pressed
    EXPECT_EQ(messages.count(), 0);
}

} // namespace
