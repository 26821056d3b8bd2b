// The reference server restarted under a logged-in client: the next request meets a login
// that has lapsed, the login dialog comes up as the idle lock brings it, and after the
// operator logged in again the request shows its data.
#include "tests/documents/SaleEditorFixture.h"

#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "platform/widgets/PopupEdit.h"
#include "shell/TFrm_Clt_LoginUser.h"
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

namespace {

class LoginLapsed : public SaleEditorFixture
{
protected:
    void TearDown() override
    {
        server.setAutoSessions(true);
        SaleEditorFixture::TearDown();
    }

    // The login dialog answered as the operator would: his password and 登陆.
    std::unique_ptr<ModalDriver<TFrm_Clt_LoginUser>> loginDriver()
    {
        const QString password = server.settings().adminPassword;
        return std::make_unique<ModalDriver<TFrm_Clt_LoginUser>>([password](TFrm_Clt_LoginUser *d) {
            d->MaskEdit1()->setText(password);
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnLogin")), Qt::LeftButton);
        });
    }

    // Opens the customer lookup by Down; the customers it lists.
    int listCustomers(TFrm_SS_SaleInfo1 *f)
    {
        f->Box_Company->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        settle();
        settle();
        const int listed = f->Frm_TwoQuery->FDM_Pop.isActive() ? f->Frm_TwoQuery->FDM_Pop.rowCount() : -1;
        f->Box_Company->closePopup();
        return listed;
    }
};

TEST_F(LoginLapsed, ARestartBringsUpTheLoginAndTheListComesAfterIt)
{
    openMain();
    // From here on the client carries only the cookie a real login gives it.
    server.setAutoSessions(false);
    TFrm_Main::SetReloginDialogRunner({});
    {
        auto first = loginDriver();
        main->B_S_LockClick();
        settle();
        ASSERT_EQ(first->runs(), 1);
    }
    ASSERT_TRUE(session().LoggedIn);
    const int customers = scalar(QStringLiteral("select count(*) from aa_company where useflag=0")).toInt();
    ASSERT_GT(customers, 0);
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(listCustomers(f), customers);

    ASSERT_TRUE(server.restart()) << server.error().toStdString();
    auto again = loginDriver();
    messages.clear();
    EXPECT_EQ(listCustomers(f), customers);
    EXPECT_EQ(again->runs(), 1);
    EXPECT_FALSE(messages.texts().contains(QStringLiteral("当前没有可显示的数据！")))
        << messages.texts().join(u'|').toStdString();
    // Logged in again, the idle lock watches the new login.
    EXPECT_TRUE(session().LoggedIn);
    EXPECT_TRUE(main->LockTM()->isActive());
}

} // namespace
