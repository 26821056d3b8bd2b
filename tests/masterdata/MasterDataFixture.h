#pragma once

#include "core/runtime/Clock.h"
#include "core/grid/GridCfgSeed.h"
#include "core/protocol/RecordRequests.h"
#include "platform/data/LocalDatabase.h"
#include "platform/grid/DataGrid.h"
#include "tests/core/LookupTestSupport.h"
#include "tests/support/ModalDriver.h"

#include <QTemporaryDir>
#include <QUuid>

#include <functional>

// The master-data windows against the reference server, logged in as the demo
// administrator, with the clock fixed, and what the windows sent read back from the journal.
namespace masterdatatest {

using lookuptest::member;
using lookuptest::members;

class Fixture : public lookuptest::ClientFixture
{
protected:
    void SetUp() override
    {
        ClientFixture::SetUp();
        Clock::setFixed(QDateTime(QDate(2023, 8, 8), QTime(10, 20, 30)));
        // The default column and label settings an installation has.
        ASSERT_TRUE(programDir.isValid());
        const QString file = programDir.path() + QStringLiteral("/cltgridcfg.mdb");
        session().ConDefGridCfg = QStringLiteral("test-gridcfg-") + QUuid::createUuid().toString();
        LocalDatabase::define(session().ConDefGridCfg, file);
        QString error;
        ASSERT_TRUE(GridCfgSeed::build(file, GridCfgSeed::builtIn(), &error)) << error.toStdString();
    }
    void TearDown() override
    {
        Clock::clearFixed();
        ClientFixture::TearDown();
        LocalDatabase::undefine(session().ConDefGridCfg);
    }

    // The bodies the server received for an endpoint ("AA_EditMulit"), oldest first.
    QList<QByteArray> bodies(const QString &endpoint)
    {
        QList<QByteArray> out;
        for (const RequestJournal::Entry &e : sent(endpoint))
            out.append(e.body);
        return out;
    }
    QByteArray lastBody(const QString &endpoint)
    {
        const QList<QByteArray> all = bodies(endpoint);
        return all.isEmpty() ? QByteArray() : all.last();
    }

    // Rows of a view as the lists read them.
    static void readRows(MemTable &table, const QString &view, const QString &sort, const QString &condition)
    {
        HttpClient c;
        SrvGetPackData(table, c, 0, view, QStringLiteral("*"), sort, 1, condition);
    }

    QTemporaryDir programDir;

    // Runs `act` on the modal form of type T that `open` shows, once the form is up and its
    // own workers have ended, however late a loaded machine brings it; and checks it came.
    template <typename T>
    static void throughModal(std::function<void(T *)> act, const std::function<void()> &open)
    {
        ModalDriver<T> driver(std::move(act));
        open();
        settle();
        EXPECT_EQ(driver.runs(), 1);
    }
};

} // namespace masterdatatest
