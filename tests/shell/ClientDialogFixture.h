#pragma once

#include "core/runtime/WorkerRegistry.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"
#include "platform/sys/SecretStore.h"
#include "shell/ClientMain.h"
#include "shell/TClt_DM1.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestServer.h"

#include <QApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A fresh program folder with the three local databases, a key file of the test's own,
// the session of a new start, the data module, the reference server and a recorder that
// answers the message boxes.
class ClientDialogFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(server.isRunning()) << server.error().toStdString();
        SecretStore::setKeyFile(dir.path() + QStringLiteral("/keys/secret.key"));
        InitSessionDefaults();
        InitClientGlobals();
        Session &s = session();
        s.AppDir = dir.path();
        s.SrvBaseUrl.clear();
        s.SrvAccountName.clear();
        s.AccountID = 0;
        s.OpID = 0;
        s.LoginGuid = QStringLiteral("{6A1F3C2B-0000-4000-8000-00000000C0DE}");
        s.LoginClt = QStringLiteral("127.0.0.1:6092");
        s.LoginMachine = QStringLiteral("PC@test");
        for (const char *name : {"cltconcfg.mdb", "cltgridcfg.mdb", "cltprintcfg.mdb"}) {
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        dm = std::make_unique<TClt_DM1>();
        ASSERT_TRUE(dm->startupError().isEmpty()) << dm->startupError().toStdString();
    }

    void TearDown() override
    {
        WorkerRegistry::instance().waitForAll(20000);
        LocalDatabase::disconnectThread();
        dm.reset();
        SecretStore::setKeyFile(QString());
    }

    QString path(const char *name) const { return dir.path() + QLatin1Char('/') + QLatin1String(name); }

    // Waits, serving the event loop, until the condition holds.
    static bool waitFor(const std::function<bool()> &condition) { return QTest::qWaitFor(condition, 20000); }

    // The session as the start has it once the link test reached the reference server.
    void useLinkedServer()
    {
        Session &s = session();
        s.SrvBaseUrl = server.baseUrl();
        s.SiteBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
        s.SrvPort = server.port();
        s.Connected = true;
    }
    // Runs `act` on the first modal dialog of that kind once it is up.
    template <typename Dialog> static void whenShown(std::function<void(Dialog *)> act)
    {
        auto *poll = new QTimer(qApp);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            if (auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                act(d);
            }
        });
        poll->start();
    }

    // Points the session at the reference server the way a start with an empty srvcfg does.
    void useServerDefaults(const QString &accessCode)
    {
        session().SrvHost = QStringLiteral("127.0.0.1");
        session().SrvPort = server.port();
        session().SrvPwd = accessCode;
    }

    QTemporaryDir dir;
    TestServer server;
    MessageRecorder boxes;
    std::unique_ptr<TClt_DM1> dm;
};
