// A customer record typed and not saved, closed by the operator: the question, and what
// each answer leaves in the database.
#include "masterdata/TFrm_AA_CompanyEdit1.h"
#include "tests/masterdata/RecordFormFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The ways an operator can leave the form; closeBy() turns each into the matching key, click or
// close call.
enum class CloseBy
{
    Escape,
    CancelButton, // 取消退出
    CloseBox
};

class UnsavedRecord : public masterdatatest::RecordFormFixture<TFrm_AA_CompanyEdit1>
{
protected:
    TFrm_AA_CompanyEdit1 &open(int editFlag)
    {
        // An edit reads customer 1 alone, which leaves the form no other record to open. An add
        // gets up to three rows, as a list behind it would have.
        readHost(QStringLiteral("v_aa_companylist a"), QStringLiteral("companyid asc"),
                 editFlag == 1 ? QStringLiteral("companyid=1") : QStringLiteral("companyid<=3"));
        return openForm(editFlag);
    }
    void closeBy(TFrm_AA_CompanyEdit1 &f, CloseBy by)
    {
        switch (by) {
        case CloseBy::Escape:
            // The key goes to the field and not to the form, so the test also covers its way up
            // from the focused child to the window.
            QTest::keyClick(f.Edit1, Qt::Key_Escape);
            break;
        case CloseBy::CancelButton:
            QTest::mouseClick(f.BitBtn3, Qt::LeftButton);
            break;
        case CloseBy::CloseBox:
            f.close();
            break;
        }
        settle();
    }
    // Counts the stored customers with this name: 0 when nothing was saved, 1 after one save.
    int named(const QString &name)
    {
        return rows(u"select companyid from aa_company where name = ?"_qs, {name}).size();
    }
};

TEST_F(UnsavedRecord, ANewCustomerTypedAsksAndTheAnswerDecides)
{
    struct Case
    {
        CloseBy by;
        MessageSink::Answer answer;
        bool closed;
        bool stored;
    } cases[] = {
        {CloseBy::Escape, MessageSink::Answer::Cancel, false, false},
        {CloseBy::Escape, MessageSink::Answer::No, true, false},
        {CloseBy::CancelButton, MessageSink::Answer::Cancel, false, false},
        {CloseBy::CloseBox, MessageSink::Answer::No, true, false},
        {CloseBy::Escape, MessageSink::Answer::Yes, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case has its own name, 未存客户1 to 未存客户5, so a row stored by one cannot be counted for
        // another. n also labels the failures.
        const QString name = QStringLiteral("未存客户%1").arg(++n);
        TFrm_AA_CompanyEdit1 &f = open(0);
        f.Edit1->setFocus();
        // A real keystroke makes the line edit report an edit by the user, which setText() does
        // not. The x is then replaced by the full name.
        QTest::keyClicks(f.Edit1, QStringLiteral("x"));
        f.Edit1->setText(name);
        messages.clear();
        messages.answerNext(c.answer);
        closeBy(f, c.by);
        // Stops the test here if no question came, since the checks below read the last message.
        ASSERT_EQ(messages.count(), 1) << n;
        EXPECT_EQ(messages.last().text, QStringLiteral("当前数据已更改，是否保存？")) << n;
        EXPECT_EQ(messages.last().buttons, MessageSink::Buttons::YesNoCancel) << n;
        EXPECT_EQ(!f.isVisible(), c.closed) << n;
        EXPECT_EQ(named(name), c.stored ? 1 : 0) << n;
        if (!c.closed) {
            EXPECT_EQ(f.Edit1->text(), name) << n;
        }
    }
}

TEST_F(UnsavedRecord, AChangedCustomerIsSavedByYesAndAnUntouchedOneClosesAtOnce)
{
    TFrm_AA_CompanyEdit1 &f = open(1);
    messages.clear();
    closeBy(f, CloseBy::Escape);
    EXPECT_EQ(messages.count(), 0);
    EXPECT_FALSE(f.isVisible());

    TFrm_AA_CompanyEdit1 &g = open(1);
    g.Edit5->setText(QStringLiteral("改过的联系人"));
    messages.clear();
    messages.answerNext(MessageSink::Answer::Yes);
    closeBy(g, CloseBy::CancelButton);
    EXPECT_FALSE(g.isVisible());
    EXPECT_EQ(rows(u"select linkman from aa_company where companyid = 1"_qs, {}),
              QStringList{QStringLiteral("改过的联系人")});
}

} // namespace
