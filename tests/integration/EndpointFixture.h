#pragma once

#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "server/store/DemoData.h"
#include "server/store/ServerDatabase.h"
#include "tests/support/DatabaseDump.h"
#include "tests/support/TestServer.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>

// The reference server with its demo data, the client's session logged in as the demo
// administrator, and a connection of the test's own to the server's database, through
// which the rows a request left behind are read.
class EndpointFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        Session &s = session();
        s.SrvBaseUrl = server.baseUrl();
        s.AccountID = DemoData::kAccountSetId;
        s.OpID = DemoData::kAdminId;
        s.OpName = server.settings().adminName;
        s.LoginGuid = QStringLiteral("{6A1F3C2B-0000-4000-8000-00000000C0DE}");
        s.LoginClt = QStringLiteral("127.0.0.1[127.0.0.1]:6092");
        s.LoginMachine = QStringLiteral("PC@test@0@Linux@9.2(Build2023080701)");
        db = std::make_unique<ServerDatabase>(server.databaseFile());
        QString error;
        ASSERT_TRUE(db->open(&error)) << error.toStdString();
    }
    void TearDown() override { db.reset(); }

    void actAs(int opId, const QString &name)
    {
        session().OpID = opId;
        session().OpName = name;
    }

    ServerReply post(const ServerRequest &request) { return request.post(client); }

    // Every row of every table of the server's database, in order: equal dumps, equal data.
    QString dump() const { return DatabaseDump::of(db->database()); }

    // A result key as text; "<missing>" when the reply has no such key.
    static QString key(const ServerReply &reply, const char *name)
    {
        const JsonValue *result = reply.result();
        const JsonValue *v = result ? result->find(QLatin1String(name)) : nullptr;
        return v ? v->text() : QStringLiteral("<missing>");
    }
    static QStringList keys(const ServerReply &reply)
    {
        QStringList out;
        if (const JsonValue *result = reply.result())
            for (const auto &m : result->members())
                out.append(m.key);
        return out;
    }
    // The table a reply carries in datacontent; closed when it holds none.
    static MemTable table(ServerReply reply)
    {
        MemTable t;
        QByteArray stream;
        if (reply.readBase64(QStringLiteral("datacontent"), stream) && !stream.isEmpty())
            LoadDataContent(t, stream);
        return t;
    }
    static QStringList columnNames(const MemTable &t)
    {
        QStringList out;
        for (const MemColumn &c : t.columns())
            out.append(c.name);
        return out;
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) const
    {
        return db->scalar(sql, values);
    }
    qint64 count(const QString &sql, const QVariantList &values = {}) const
    {
        return scalar(sql, values).toLongLong();
    }
    // A statement straight on the server's database (a fixture's set-up, a check): whether it
    // ran, and SQLite's words when it did not.
    bool exec(const QString &sql, const QVariantList &values = {}, QString *error = nullptr) const
    {
        QSqlQuery q(db->database());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        const bool ok = q.exec();
        if (error)
            *error = q.lastError().databaseText();
        return ok;
    }
    // Every row of a query as text, columns joined with "|", rows in order.
    QStringList rows(const QString &sql, const QVariantList &values = {}) const
    {
        QSqlQuery q(db->database());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        QStringList out;
        if (!q.exec())
            return {QStringLiteral("<failed>")};
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i)
                cells.append(q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out.append(cells.join(u'|'));
        }
        return out;
    }

    TestServer server;
    HttpClient client;
    std::unique_ptr<ServerDatabase> db;
};
