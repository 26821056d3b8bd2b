#pragma once

#include "core/grid/GridCfgSeed.h"
#include "core/numbers/PinyinInitials.h"
#include "core/session/Session.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "core/runtime/WorkerRegistry.h"
#include "platform/data/LocalDatabase.h"
#include "platform/json/JsonReader.h"
#include "staff/StaffWindowFactories.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/MessageRecorder.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "tests/support/QStringPrinter.h"
#include <ostream>

// Readable failure output for texts.

// The reference server with its demo data, a fresh program folder holding the default
// column settings (cltgridcfg.mdb from the seed the client ships), the staff windows
// registered, every message box recorded, the session logged in as the demo administrator.
class StaffFixture : public EndpointFixture
{
protected:
    void SetUp() override
    {
        EndpointFixture::SetUp();
        ASSERT_TRUE(appDir.isValid());
        Session &s = session();
        s.AppDir = appDir.path();
        s.RightName = QStringLiteral("管理员权限");
        s.RightDetail.clear();
        s.DeptID = 0;
        s.MainClientWidth = 1200;
        s.MainClientHeight = 800;
        s.ConDefGridCfg = QStringLiteral("staff-gridcfg-") + QUuid::createUuid().toString();
        const QString file = appDir.path() + QStringLiteral("/cltgridcfg.mdb");
        LocalDatabase::define(s.ConDefGridCfg, file);
        QString error;
        ASSERT_TRUE(GridCfgSeed::build(file, GridCfgSeed::builtIn(), &error)) << error.toStdString();
        RegisterStaffWindows(WindowFactoryRegistry::instance());
        server.journal().clear();
    }
    void TearDown() override
    {
        settle();
        LocalDatabase::disconnectThread();
        LocalDatabase::undefine(session().ConDefGridCfg);
        session().RightName.clear();
        session().RightDetail.clear();
        EndpointFixture::TearDown();
    }

    // Serves the workers' steps until every worker has ended.
    static void settle() { ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000)); }

    // An operator without the administrator's role, holding only these codes.
    static void actWithRights(const QString &codes)
    {
        session().RightName = QStringLiteral("操作员权限");
        session().RightDetail = codes;
    }

    QList<RequestJournal::Entry> sent(const QString &endpoint)
    {
        return server.journal().forEndpoint(endpoint);
    }
    QByteArray lastBody(const QString &endpoint)
    {
        const QList<RequestJournal::Entry> entries = sent(endpoint);
        return entries.isEmpty() ? QByteArray() : entries.last().body;
    }
    static QString member(const QByteArray &body, const QString &key)
    {
        const std::optional<JsonValue> v = JsonReader::parseUtf8(body);
        const JsonValue *m = v ? v->find(key) : nullptr;
        return m ? m->text() : QStringLiteral("<missing>");
    }
    static bool hasMember(const QByteArray &body, const QString &key)
    {
        const std::optional<JsonValue> v = JsonReader::parseUtf8(body);
        return v && v->find(key);
    }
    // The members of an array member, in order.
    static QStringList items(const QByteArray &body, const QString &key)
    {
        const std::optional<JsonValue> v = JsonReader::parseUtf8(body);
        const JsonValue *m = v ? v->find(key) : nullptr;
        QStringList out;
        for (int i = 0; m && m->isArray() && i < m->size(); ++i)
            out.append(m->at(i).text());
        return out;
    }
    // The keys of a body in order.
    static QStringList keysOf(const QByteArray &body)
    {
        const std::optional<JsonValue> v = JsonReader::parseUtf8(body);
        QStringList out;
        if (v && v->isObject())
            for (const auto &m : v->members())
                out.append(m.key);
        return out;
    }

    // A staff member of the server's own, for tests that need one in a known state.
    qint64 addStaff(const QString &name, const QString &code, bool operatorFlag = true, bool admin = false,
                    qint64 department = 0)
    {
        QSqlQuery q(db->database());
        q.prepare(
            QStringLiteral("insert into aa_staff (tablecode, name, namecode, loginflag_p, gly_flag, "
                           "departmentid, sk_flag, startdate) values (?, ?, ?, ?, ?, ?, 1, '2023-06-01')"));
        q.addBindValue(code);
        q.addBindValue(name);
        q.addBindValue(PinyinInitials(name));
        q.addBindValue(operatorFlag ? 1 : 0);
        q.addBindValue(admin ? 1 : 0);
        q.addBindValue(department > 0 ? QVariant(department) : QVariant());
        EXPECT_TRUE(q.exec());
        return q.lastInsertId().toLongLong();
    }
    void grant(qint64 staffId, const QStringList &codes)
    {
        for (const QString &code : codes) {
            QSqlQuery q(db->database());
            q.prepare(QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (?, ?)"));
            q.addBindValue(staffId);
            q.addBindValue(code);
            EXPECT_TRUE(q.exec());
        }
    }
    // A statement of the test's own on the server's database.
    void execSql(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db->database());
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << sql.toStdString();
    }
    QStringList rightsOf(qint64 staffId)
    {
        return rows(
            QStringLiteral("select tablecode from xt_authoritydetail where staffid = ? order by tablecode"),
            {staffId});
    }

    QTemporaryDir appDir;
    MessageRecorder messages;
};
