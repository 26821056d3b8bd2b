#pragma once

#include "core/runtime/WorkerRegistry.h"
#include "core/session/Session.h"
#include "platform/json/JsonReader.h"
#include "server/store/DemoData.h"
#include "server/store/ServerDatabase.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>

// The reference server with its demo data, the session logged in as the demo
// administrator, message boxes recorded, and helpers to wait for a dialog's workers and to
// read what the server received and holds.
class SettingsDialogFixture : public ::testing::Test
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
        s.RightName = QStringLiteral("管理员权限");
        s.IdleLockMin = 0;
        s.PrintWayID = 0;
        s.PrintWayName.clear();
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

    // Serves the UI thread until the window's workers have ended.
    static bool waitIdle(const QObject *owner)
    {
        QDeadlineTimer deadline(15000);
        while (WorkerRegistry::instance().isBusy(owner) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::processEvents();
        return !WorkerRegistry::instance().isBusy(owner);
    }

    // The bodies the server received at one endpoint, parsed.
    QList<JsonValue> bodies(const QString &endpoint)
    {
        QList<JsonValue> out;
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(endpoint)) {
            std::optional<JsonValue> v = JsonReader::parseUtf8(e.body);
            out.append(v ? *v : JsonValue());
        }
        return out;
    }
    static QStringList keysOf(const JsonValue &object)
    {
        QStringList out;
        for (const auto &m : object.members())
            out.append(m.key);
        return out;
    }
    static QString textOf(const JsonValue &object, const QString &key)
    {
        const JsonValue *v = object.find(key);
        return v ? v->text() : QStringLiteral("<missing>");
    }
    static QStringList stringsOf(const JsonValue &object, const QString &key)
    {
        QStringList out;
        if (const JsonValue *v = object.find(key))
            for (int i = 0; i < v->size(); ++i)
                out.append(v->at(i).text());
        return out;
    }

    // A reply as the server writes it: every character outside ASCII as a \u escape.
    static QByteArray replyWithMsg(const QString &msg)
    {
        QByteArray escaped;
        for (QChar ch : msg)
            escaped += ch.unicode() < 0x80
                           ? QByteArray(1, char(ch.unicode()))
                           : QByteArray("\\u") + QByteArray::number(ch.unicode(), 16).rightJustified(4, '0');
        return QByteArray(R"({"result":[{"msg":")") + escaped + QByteArray(R"(","tbid":0}]})");
    }

    QVariant scalar(const QString &sql, const QVariantList &values = {}) const
    {
        return db->scalar(sql, values);
    }

    TestServer server;
    MessageRecorder messages;
    std::unique_ptr<ServerDatabase> db;
};
