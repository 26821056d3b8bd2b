#pragma once

#include "core/session/AccountSettings.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/json/JsonReader.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/MessageRecorder.h"

#include <QStringList>

// What the windows of the column settings and the lookup panels sent, read back from the
// reference server's journal; and a fixture logged in as the demo administrator.
namespace lookuptest {

// The members of a request body in order, "key=value"; an array as "key=[a|b]".
inline QStringList members(const QByteArray &body)
{
    QStringList out;
    const std::optional<JsonValue> v = JsonReader::parseUtf8(body);
    if (!v || !v->isObject())
        return {QStringLiteral("<not an object>")};
    for (const auto &m : v->members()) {
        if (m.value.isArray()) {
            QStringList items;
            for (int i = 0; i < m.value.size(); ++i)
                items.append(m.value.at(i).text());
            out.append(m.key + QStringLiteral("=[") + items.join(u'|') + u']');
        } else {
            out.append(m.key + u'=' + m.value.text());
        }
    }
    return out;
}

inline QString member(const QByteArray &body, const QString &key)
{
    const std::optional<JsonValue> v = JsonReader::parseUtf8(body);
    const JsonValue *m = v ? v->find(key) : nullptr;
    return m ? m->text() : QStringLiteral("<missing>");
}

class ClientFixture : public EndpointFixture
{
protected:
    void SetUp() override
    {
        EndpointFixture::SetUp();
        session().RightName = QStringLiteral("管理员权限");
        session().RightDetail.clear();
        session().DeptID = 0;
        accountSettings() = AccountSettings{};
        server.journal().clear();
    }
    void TearDown() override
    {
        settle();
        accountSettings() = AccountSettings{};
        session().RightName.clear();
        session().RightDetail.clear();
        session().DeptID = 0;
        EndpointFixture::TearDown();
    }
    // Serves the workers' steps until every worker has ended.
    static void settle() { ASSERT_TRUE(WorkerRegistry::instance().waitForAll(20000)); }

    QList<RequestJournal::Entry> sent(const QString &endpoint)
    {
        return server.journal().forEndpoint(endpoint);
    }
    // The conditions of the page reads, oldest first.
    QStringList conditions()
    {
        QStringList out;
        for (const RequestJournal::Entry &e : sent(QStringLiteral("AA_GetPackData")))
            out.append(member(e.body, QStringLiteral("condition")));
        return out;
    }

    MessageRecorder messages;
};

} // namespace lookuptest
