#include "server/net/RequestDispatcher.h"
#include "platform/json/JsonReader.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"
#include "server/store/SessionStore.h"
#include "tests/support/DemoDatabaseFile.h"

#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

// A request's time budget runs from when it was handed over, so that the wait for a worker
// counts: one that waited past its budget is refused at its first statement, and the same
// request handed over just now is answered.
TEST(ServerRequestDispatcher, TheBudgetCountsTheWaitForAWorker)
{
    QTemporaryDir dir;
    ServerSettings settings;
    settings.databaseFile = dir.filePath(QStringLiteral("dispatcher.sqlite"));
    settings.cheapDemoHashes = true;
    settings.timeBudgetMs = 300;
    QString error;
    ASSERT_TRUE(DemoDatabaseFile::copyTo(settings.databaseFile, settings, &error)) << error.toStdString();
    SessionStore sessions;
    RequestDispatcher dispatcher(settings, sessions);
    ASSERT_TRUE(dispatcher.open(&error)) << error.toStdString();
    EXPECT_TRUE(dispatcher.readsOnly(QStringLiteral("AA_GetPackData")));
    EXPECT_FALSE(dispatcher.readsOnly(QStringLiteral("AA_Insert1")));

    RequestDispatcher::Request request{
        QStringLiteral("AA_GetPackData"),
        true,
        R"({"loginflag":"0","accountid":1,"opid":1,"flag":0,"tablename":"v_aa_goodslist a","fldname":"*",)"
        R"("sort":"goodsid asc","curpage":1,"condition":""})",
        sessions.open({1, 1, QString()}),
        {}};
    const auto msg = [](const RequestDispatcher::Reply &reply) {
        const std::optional<JsonValue> body = JsonReader::parseUtf8(reply.body);
        const JsonValue *result = body ? body->find(QStringLiteral("result")) : nullptr;
        const JsonValue *m =
            result && result->size() == 1 ? result->at(0).find(QStringLiteral("msg")) : nullptr;
        return m ? m->text() : QStringLiteral("<no msg>");
    };
    const QString timedOut = QStringLiteral("操作超过了1秒的时间限制，已被终止，请缩小查询范围后重试！");

    request.since.start();
    QThread::msleep(settings.timeBudgetMs + 200); // waiting for a worker
    EXPECT_EQ(msg(dispatcher.dispatch(request)), timedOut);

    request.since.start();
    EXPECT_EQ(msg(dispatcher.dispatch(request)), QString());
    request.since.invalidate(); // not handed over through a queue: from the handler's start
    EXPECT_EQ(msg(dispatcher.dispatch(request)), QString());
}
