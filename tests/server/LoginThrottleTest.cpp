#include "platform/json/JsonReader.h"
#include "server/net/RequestDispatcher.h"
#include "server/store/DemoData.h"
#include "server/store/ServerSettings.h"
#include "server/store/SessionStore.h"
#include "tests/support/DemoDatabaseFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

// Wrong passwords slow the operator from the address they came from: the administrator's
// right password from another of the shop's machines is not delayed by them, while the
// guesser's own machine keeps waiting, its delay doubling.
namespace {

class ServerLoginThrottle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.databaseFile = dir.filePath(QStringLiteral("throttle.sqlite"));
        settings.cheapDemoHashes = true;
        QString error;
        ASSERT_TRUE(DemoDatabaseFile::copyTo(settings.databaseFile, settings, &error)) << error.toStdString();
        dispatcher = std::make_unique<RequestDispatcher>(settings, sessions);
        ASSERT_TRUE(dispatcher->open(&error)) << error.toStdString();
    }
    QString login(const QString &peer, const QString &password)
    {
        RequestDispatcher::Request request{
            QStringLiteral("XT_LoginUser"),
            true,
            QStringLiteral(
                R"({"loginflag":"0","accountid":1,"loginguid":"{6A1F3C2B-0000-4000-8000-00000000C0DE}",)"
                R"("loginstatus":1,"oldopid":1,"newopid":1,"pwd":"%1","loginclt":"","loginmachine":""})")
                .arg(password)
                .toUtf8(),
            {},
            {},
            peer};
        const std::optional<JsonValue> body = JsonReader::parseUtf8(dispatcher->dispatch(request).body);
        const JsonValue *result = body ? body->find(QStringLiteral("result")) : nullptr;
        const JsonValue *m =
            result && result->size() == 1 ? result->at(0).find(QStringLiteral("msg")) : nullptr;
        return m ? m->text() : QStringLiteral("<no msg>");
    }

    QTemporaryDir dir;
    ServerSettings settings;
    SessionStore sessions;
    std::unique_ptr<RequestDispatcher> dispatcher;
};

TEST_F(ServerLoginThrottle, WrongPasswordsFromOneAddressDoNotKeepTheOperatorOutElsewhere)
{
    const QString guesser = QStringLiteral("192.168.1.66");
    const QString office = QStringLiteral("192.168.1.10");
    const QString wrong = QString::fromUtf16(u"密码错误");
    // Five free tries, then each failure doubles the wait at that address.
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(login(guesser, QStringLiteral("guess%1").arg(i)).contains(wrong)) << i;
    const QString delayed = login(guesser, settings.adminPassword);
    EXPECT_TRUE(delayed.contains(QString::fromUtf16(u"秒后再试"))) << delayed.toStdString();

    // The administrator at his own desk is let in at once.
    EXPECT_EQ(login(office, settings.adminPassword), QString());
    // His login there clears nothing of the guesser's count.
    EXPECT_TRUE(login(guesser, settings.adminPassword).contains(QString::fromUtf16(u"秒后再试")));
    // A wrong password at the office counts there alone, and is told as wrong, not delayed.
    EXPECT_TRUE(login(office, QStringLiteral("typo")).contains(wrong));
    EXPECT_EQ(login(office, settings.adminPassword), QString());
}

} // namespace
