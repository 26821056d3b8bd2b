/*
 * Drives the dialog for an operator's own idle time and print way, from the values it shows to the
 * row in aa_staff. The fixture acts as the operator and puts known values into session(); open()
 * creates the dialog through the window registry, waits for its print ways and empties the
 * journal. A test then edits, saves and compares the request, the stored row and the session. The
 * dialog works asynchronously, so waitIdle() has to come between an action that starts a request
 * and the checks on it.
 */
#include "core/runtime/WindowFactoryRegistry.h"
#include "shell/SettingsWindowFactories.h"
#include "shell/TFrm_Clt_MyCfg.h"
#include "tests/shell/SettingsDialogFixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {

class OwnSettings : public SettingsDialogFixture
{
protected:
    // The tests start from 30 minutes and print way 1, and several expected field lists rely on
    // these two values.
    void SetUp() override
    {
        SettingsDialogFixture::SetUp();
        RegisterSettingsWindows(WindowFactoryRegistry::instance());
        actAs(DemoData::kOperatorId, server.settings().operatorName);
        session().IdleLockMin = 30;
        session().PrintWayID = 1;
        session().PrintWayName = QStringLiteral("默认打印机");
    }
    // A request may still be running when a test stops early, so the dialog is left to become idle
    // and destroyed before the base fixture is torn down.
    void TearDown() override
    {
        if (dialog) {
            waitIdle(dialog.get());
            dialog.reset();
        }
        SettingsDialogFixture::TearDown();
    }

    TFrm_Clt_MyCfg *open()
    {
        // Created without a parent, so the unique_ptr is the sole owner. The cast yields null if
        // the registry returns a dialog of another class.
        QDialog *made = WindowFactoryRegistry::instance().create(SettingsWindowNames::MyCfg, nullptr);
        dialog.reset(qobject_cast<TFrm_Clt_MyCfg *>(made));
        EXPECT_NE(dialog, nullptr);
        dialog->show();
        EXPECT_TRUE(waitIdle(dialog.get()));
        // Drops the request that loaded the print ways, so the journal then holds just what the
        // test itself causes.
        server.journal().clear();
        return dialog.get();
    }
    void select(int printWayId)
    {
        // findData gives -1 for an id that is not in the list, and index -1 leaves the box with no
        // selection.
        dialog->ComboBox1->setCurrentIndex(dialog->ComboBox1->findData(printWayId));
    }
    void save()
    {
        QTest::mouseClick(dialog->BitBtn1, Qt::LeftButton);
        ASSERT_TRUE(waitIdle(dialog.get()));
    }
    QString staffRow() const
    {
        // Joins both columns into one string for a single comparison, such as 10|2, or 5|NULL when
        // no print way is stored. Without coalesce a NULL would turn the whole result into NULL.
        return scalar(QStringLiteral("select idlemin || '|' || coalesce(printwayid, 'NULL') from aa_staff "
                                     "where staffid = ?"),
                      {DemoData::kOperatorId})
            .toString();
    }

    std::unique_ptr<TFrm_Clt_MyCfg> dialog;
};

TEST_F(OwnSettings, ShowsTheOwnTimeAndThePrintWaysInUse)
{
    TFrm_Clt_MyCfg *d = open();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("我的设置"));
    EXPECT_EQ(d->Edit1->text(), QStringLiteral("30"));
    // The empty item with id 0 comes first, followed by the two print ways in use.
    ASSERT_EQ(d->ComboBox1->count(), 3);
    EXPECT_EQ(d->ComboBox1->itemText(0), QString());
    EXPECT_EQ(d->ComboBox1->itemData(0).toInt(), 0);
    EXPECT_EQ(d->ComboBox1->currentData().toInt(), 1);
    EXPECT_EQ(d->ComboBox1->currentText(), QStringLiteral("默认打印机"));
    EXPECT_TRUE(d->isEnabled());
}

TEST_F(OwnSettings, ReadsThePrintWaysByName)
{
    // Built directly, because open() would clear the journal and with it the load request examined
    // here.
    dialog = std::make_unique<TFrm_Clt_MyCfg>();
    dialog->show();
    ASSERT_TRUE(waitIdle(dialog.get()));
    const QList<JsonValue> reads = bodies(QStringLiteral("AA_GetPackData"));
    ASSERT_EQ(reads.size(), 1);
    EXPECT_EQ(textOf(reads[0], "tablename"), QStringLiteral("aa_printway"));
    EXPECT_EQ(textOf(reads[0], "fldname"), QStringLiteral("printwayid,name"));
    EXPECT_EQ(textOf(reads[0], "sort"), QStringLiteral("name asc"));
    EXPECT_EQ(textOf(reads[0], "condition"), QStringLiteral("useflag=0"));
    EXPECT_EQ(textOf(reads[0], "flag"), QStringLiteral("0"));
}

TEST_F(OwnSettings, SaveSendsTheSetListAndUpdatesTheSession)
{
    // The typed text is sent as a number, so 007 becomes 7, and the empty item is sent as null
    // rather than as id 0.
    const struct
    {
        const char *typed;
        int printWay; // 0: the empty item
        const char *fields;
        const char *stored;
    } cases[] = {
        {"10", 2, "idlemin=10,printwayid=2", "10|2"},
        {"007", 1, "idlemin=7,printwayid=1", "7|1"},
        {"5", 0, "idlemin=5,printwayid=null", "5|NULL"},
        {"0", 0, "idlemin=0,printwayid=null", "0|NULL"},
    };
    for (const auto &c : cases) {
        TFrm_Clt_MyCfg *d = open();
        d->Edit1->setText(QLatin1String(c.typed));
        select(c.printWay);
        save();
        const QList<JsonValue> sent = bodies(QStringLiteral("AA_Update1"));
        ASSERT_EQ(sent.size(), 1) << c.typed;
        const JsonValue &b = sent[0];
        // Compares the names and their order, so an added, missing or moved field fails the test.
        EXPECT_EQ(keysOf(b), (QStringList{"loginflag", "accountid", "opid", "tbname", "fldcontent", "checkid",
                                          "checkfld", "condition"}));
        EXPECT_EQ(textOf(b, "tbname"), QStringLiteral("aa_staff"));
        EXPECT_EQ(textOf(b, "fldcontent"), QLatin1String(c.fields));
        EXPECT_EQ(textOf(b, "checkid"), QStringLiteral("staffid=2"));
        EXPECT_EQ(textOf(b, "checkfld"), QStringLiteral("staffid=0"));
        EXPECT_EQ(textOf(b, "condition"), QStringLiteral("staffid=2"));
        EXPECT_EQ(staffRow(), QLatin1String(c.stored));
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->result(), QDialog::Accepted);
        // The session has to follow the save at once; it takes the parsed number, 7 for 007, and
        // an empty name for print way 0.
        EXPECT_EQ(session().IdleLockMin, QString::fromLatin1(c.typed).toInt());
        EXPECT_EQ(session().PrintWayID, c.printWay);
        EXPECT_EQ(session().PrintWayName, c.printWay == 0   ? QString()
                                          : c.printWay == 1 ? QStringLiteral("默认打印机")
                                                            : QStringLiteral("针式打印机（三联）"));
        EXPECT_EQ(messages.count(), 0);
        // The next round needs a new dialog, since this one has closed and holds the old input.
        dialog.reset();
        session().PrintWayID = c.printWay;
    }
}

TEST_F(OwnSettings, ATimeThatIsNoWholeNumberBecomesZeroOnLeaving)
{
    TFrm_Clt_MyCfg *d = open();
    // 99999999999 is a whole number but exceeds the 32-bit maximum of 2147483647, so it too
    // becomes 0. A valid entry keeps its text, leading zeros included.
    const struct
    {
        const char *typed;
        const char *left;
    } cases[] = {{"abc", "0"},         {"-5", "0"},  {"", "0"},     {"1.5", "0"},
                 {"99999999999", "0"}, {"12", "12"}, {"007", "007"}};
    for (const auto &c : cases) {
        d->Edit1->setText(QLatin1String(c.typed));
        // Sending the event directly makes the check independent of real window focus; sendEvent
        // returns after the field has handled it.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(d->Edit1, &out);
        EXPECT_EQ(d->Edit1->text(), QLatin1String(c.left)) << c.typed;
    }
    // Without leaving the field first, the save applies the same rule.
    d->Edit1->setText(QStringLiteral("-5"));
    // Bypasses the button, so the field gets no focus event and the save itself has to turn -5
    // into 0.
    d->StartSaveOwnSettings();
    ASSERT_TRUE(waitIdle(d));
    const QList<JsonValue> sent = bodies(QStringLiteral("AA_Update1"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(textOf(sent[0], "fldcontent"), QStringLiteral("idlemin=0,printwayid=1"));
}

TEST_F(OwnSettings, EnterMovesToTheListAndEnterInTheListSaves)
{
    TFrm_Clt_MyCfg *d = open();
    d->Edit1->setText(QStringLiteral("15"));
    QTest::keyClick(d->Edit1, Qt::Key_Return);
    // Enter in the time field must not save yet; the request may appear only after Enter in the
    // list.
    EXPECT_TRUE(bodies(QStringLiteral("AA_Update1")).isEmpty());
    select(2);
    QTest::keyClick(d->ComboBox1, Qt::Key_Return);
    ASSERT_TRUE(waitIdle(d));
    const QList<JsonValue> sent = bodies(QStringLiteral("AA_Update1"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(textOf(sent[0], "fldcontent"), QStringLiteral("idlemin=15,printwayid=2"));
    EXPECT_FALSE(d->isVisible());
}

TEST_F(OwnSettings, ServerAnswersDecideWhetherTheDialogCloses)
{
    // The texts no and empty both count as success. Another text is shown as it came, and a reply
    // that is not JSON gives the fixed failure text.
    const struct
    {
        QByteArray body;
        bool closes;
        QString shown; // empty: no message
    } cases[] = {
        {R"({"result":[{"msg":"no"}]})", true, QString()},
        {R"({"result":[{"msg":""}]})", true, QString()},
        {replyWithMsg(QStringLiteral("员工资料已被删除！")), false, QStringLiteral("员工资料已被删除！")},
        {"<html>busy</html>", false, QStringLiteral("保存失败！")},
    };
    for (const auto &c : cases) {
        // A closing case leaves 45 in the session, so each round goes back to 30 to show whether
        // its own save changed it.
        session().IdleLockMin = 30;
        TFrm_Clt_MyCfg *d = open();
        messages.clear();
        d->Edit1->setText(QStringLiteral("45"));
        server.setCannedReply(QStringLiteral("AA_Update1"), c.body);
        save();
        EXPECT_EQ(d->isVisible(), !c.closes) << c.body.constData();
        EXPECT_EQ(session().IdleLockMin, c.closes ? 45 : 30) << c.body.constData();
        if (c.shown.isEmpty()) {
            EXPECT_EQ(messages.count(), 0);
        } else {
            ASSERT_EQ(messages.count(), 1);
            EXPECT_EQ(messages.last().text, c.shown);
            EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
            // After a refusal the input stays in place, so the operator can try again.
            EXPECT_EQ(d->Edit1->text(), QStringLiteral("45"));
        }
        dialog.reset();
    }
}

TEST_F(OwnSettings, APrintWayNoLongerInTheListIsKept)
{
    // Id 77 is not among the loaded print ways, so nothing is selected. Saving in that state sends
    // the session's id again, unlike the empty item, which sends null.
    session().PrintWayID = 77;
    session().PrintWayName = QStringLiteral("旧打印机");
    TFrm_Clt_MyCfg *d = open();
    EXPECT_EQ(d->ComboBox1->currentIndex(), -1);
    save();
    const QList<JsonValue> sent = bodies(QStringLiteral("AA_Update1"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(textOf(sent[0], "fldcontent"), QStringLiteral("idlemin=30,printwayid=77"));
    EXPECT_EQ(session().PrintWayID, 77);
    EXPECT_EQ(session().PrintWayName, QStringLiteral("旧打印机"));
}

TEST_F(OwnSettings, AFailedLoadLeavesOnlyTheEmptyItem)
{
    server.setCannedReply(QStringLiteral("AA_GetPackData"), "{}", 500);
    TFrm_Clt_MyCfg *d = open();
    EXPECT_EQ(d->ComboBox1->count(), 1);
    EXPECT_EQ(d->ComboBox1->currentIndex(), -1); // the operator's print way 1 is not in it
    // Choosing the empty item is a deliberate act and clears the print way; with index -1 the old
    // id would be kept, as the test above shows.
    select(0);
    save();
    const QList<JsonValue> sent = bodies(QStringLiteral("AA_Update1"));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(textOf(sent[0], "fldcontent"), QStringLiteral("idlemin=30,printwayid=null"));
}

TEST_F(OwnSettings, ExitAndEscSendNothing)
{
    // Round 0 clicks the exit button and round 1 presses Esc; both must discard the typed 3 and
    // leave the session at 30.
    for (int way = 0; way < 2; ++way) {
        TFrm_Clt_MyCfg *d = open();
        d->Edit1->setText(QStringLiteral("3"));
        if (way == 0)
            QTest::mouseClick(d->BitBtn2, Qt::LeftButton);
        else
            QTest::keyClick(d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
        EXPECT_TRUE(bodies(QStringLiteral("AA_Update1")).isEmpty());
        EXPECT_EQ(session().IdleLockMin, 30);
        dialog.reset();
    }
}

} // namespace
