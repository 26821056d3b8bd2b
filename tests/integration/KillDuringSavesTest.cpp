/*
 * Runs the server executable as a child process on a temporary SQLite file and judges it from
 * outside, by its replies and by what the file holds afterwards. A test starts the program with
 * demo data, logs in, prepares one save request as bytes and hands it to killRounds, which replays
 * it from several threads and gathers the ids the server confirmed. The program is then started
 * once more and the test opens the same file directly to compare the stored rows with those ids.
 * Address, login values and cookies live in the global session, so start has to come before login,
 * and login before the requests.
 */
#include "core/protocol/BillRequests.h"
#include "core/protocol/DeltaPack.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "platform/net/HttpCookieStore.h"
#include "server/store/DemoData.h"
#include "server/store/ServerDatabase.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <signal.h>

// The server program killed with SIGKILL while four clients save delivery notes at once
// on its worker threads: after a restart every note a client was told was saved is there
// with all its lines, no note is there in part, and the database is sound.
namespace {

// Matched by position with masterfldcontent in newNoteBody, twelve names to twelve values: factamt
// and d_rveamt get 6, totalqty gets 3. A name added here needs its value at the same place there.
const QString kKillHeaderFields =
    QStringLiteral("billsource,billdate,op_name,billtype,companyid,kh_name,discamt,"
                   "factamt,d_rveamt,totalqty,totalamt,cnamt");

// Also part of the upper bound on unconfirmed notes: four clients times three kills allows twelve.
constexpr int kKillRounds = 3;

// Holds the child process and its database file for one test. The helpers that use ASSERT return
// void, as the macro demands; those that return a value report by bool or use EXPECT.
class KillDuringSaves : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        database = dir.filePath(QStringLiteral("server.sqlite"));
        Session &s = session();
        s.AccountID = DemoData::kAccountSetId;
        s.OpID = DemoData::kAdminId;
        s.LoginGuid = QStringLiteral("{6A1F3C2B-0000-4000-8000-00000000C0DE}");
        s.LoginClt = QStringLiteral("127.0.0.1[127.0.0.1]:6092");
        s.LoginMachine = QStringLiteral("PC@test@0@Linux@9.2(Build2023080701)");
    }
    void TearDown() override
    {
        // The tests leave their last server running, and a failed ASSERT can leave one too, so it
        // is stopped here and waited for before the database directory is removed.
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
        // The session is not part of the fixture and outlives it; without this the next test would
        // begin with cookies from a server that no longer runs.
        session().Cookies->clear();
    }

    // Starts the program and waits for its "listening on host:port" line.
    bool start(bool demo)
    {
        // Port 0 lets the system pick a free port, so a restart need not wait for the old one; the
        // number is read back from the program's output below.
        QStringList args{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--db"), database};
        // Asked for on the first start alone: later starts have to work with the file exactly as
        // the kill left it.
        if (demo)
            args.append(QStringLiteral("--init-demo"));
        server.setProgram(QStringLiteral(DELIVERY_SERVER_EXE));
        server.setArguments(args);
        // Error output goes straight to the test's own, which keeps standard output free for the
        // line parsed below.
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start();
        if (!server.waitForStarted(10000))
            return false;
        // The line may arrive in pieces, so output is collected until a newline. A wait that times
        // out or finds the program ended returns false and leaves the loop, and the checks below
        // then reject what was read.
        QByteArray out;
        while (!out.contains('\n') && server.waitForReadyRead(30000))
            out += server.readAllStandardOutput();
        const qsizetype colon = out.lastIndexOf(':');
        if (!out.startsWith("listening on ") || colon < 0)
            return false;
        // Set again on every start since the port changes. No client thread is running at that
        // time, so the threads can read it without a lock.
        session().SrvBaseUrl = QStringLiteral("http://127.0.0.1:%1/ZQVSrv/9.2/TServerMethods1/")
                                   .arg(out.mid(colon + 1).trimmed());
        return true;
    }
    // The administrator's login, as the login dialog sends it; the session cookie lands
    // in the session's store.
    bool login()
    {
        ServerRequest r(Endpoint::XT_LoginUser, ServerRequest::Envelope::Operator);
        r.text(QStringLiteral("loginguid"), session().LoginGuid)
            .number(QStringLiteral("loginstatus"), 1)
            .number(QStringLiteral("oldopid"), DemoData::kAdminId)
            .number(QStringLiteral("newopid"), DemoData::kAdminId)
            .text(QStringLiteral("pwd"), QStringLiteral("admin123"))
            .text(QStringLiteral("loginclt"), session().LoginClt)
            .text(QStringLiteral("loginmachine"), session().LoginMachine);
        HttpClient client;
        QString result;
        // True only when the reply holds myresult and it is 0; a reply that lacks it counts as a
        // failed login.
        return r.post(client).readText(QStringLiteral("myresult"), result) && result == u"0";
    }
    // The editor's save of a new note with two lines, as bytes to send again and again.
    QByteArray newNoteBody()
    {
        HttpClient client;
        MemTable t;
        // Read for the sake of the columns, which the lines below then fill by name.
        SrvGetPackData(t, client, 0, QStringLiteral("ss_saledetail a"), QStringLiteral("*"),
                       QStringLiteral("saledetailid asc"), 1, QStringLiteral("saleid=0"));
        EXPECT_TRUE(t.isActive());
        for (int i = 1; i <= 2; ++i) {
            t.append();
            t.setFieldValue(QStringLiteral("goodsid"), i);
            t.setFieldValue(QStringLiteral("tablecode"), QStringLiteral("SP%1").arg(i, 4, 10, QChar(u'0')));
            t.setFieldValue(QStringLiteral("name"), QStringLiteral("保存%1").arg(i));
            t.setFieldValue(QStringLiteral("qty"), i);
            t.setFieldValue(QStringLiteral("price"), 2);
            t.setFieldValue(QStringLiteral("amt"), 2 * i);
            t.post();
        }
        // With tbid 0 the request names no existing note, so the same bytes can be sent repeatedly
        // and each accepted send adds a note, whose id comes back in the reply's tbid.
        ServerRequest r(Endpoint::AA_EditBill);
        r.text(QStringLiteral("modalflag"), QStringLiteral("1"))
            .text(QStringLiteral("billflag"), QStringLiteral("0"))
            .text(QStringLiteral("updateflag"), QStringLiteral("1"))
            .number(QStringLiteral("tbid"), 0)
            .text(QStringLiteral("masterpk"), QStringLiteral("saleid"))
            .text(QStringLiteral("masterfldname"), kKillHeaderFields)
            .text(QStringLiteral("masterfldcontent"),
                  QString::fromUtf16(u"0,'2023-08-14','管理员',0,1,'客户',0,6,6,3,6,'陆元整'"))
            .number(QStringLiteral("passflag"), 0)
            .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
            .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
            .text(QStringLiteral("billid"), QString());
        // The lines have to be packed into the request before it is serialized, and tbcnt 1 above
        // stands for this one table.
        DeltaPack pack;
        EXPECT_TRUE(
            pack.PackDeltaJson(t, r, 0, QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid")));
        return r.serialize();
    }

    // Four clients send the body again and again; the program is killed at some moment of
    // each round, once it has answered a few of them, and started again for the next. The
    // ids of the bills saved are gathered. With expectSaves false a round may see none
    // (every save refused once the money is collected): a refusal is an answer too.
    void killRounds(const QByteArray &body, std::set<qint64> &acknowledged, bool expectSaves = true)
    {
        // Guards the caller's set, which all client threads fill; the counters below are atomic
        // and need no lock.
        std::mutex acknowledgedMutex;
        for (int round = 0; round < kKillRounds; ++round) {
            SCOPED_TRACE(round);
            // The first round uses the server the caller has started and logged in to.
            if (round > 0) {
                ASSERT_TRUE(start(false));
                ASSERT_TRUE(login());
            }
            std::atomic<bool> serverGone{false};
            std::atomic<int> savedThisRound{0};
            std::atomic<int> answeredThisRound{0};
            std::vector<std::thread> clients;
            for (int c = 0; c < 4; ++c) {
                // Captures by reference, which holds because the threads are joined before the
                // round's variables go out of scope. Each thread has a client of its own.
                clients.emplace_back([&] {
                    HttpClient client;
                    while (!serverGone) {
                        const HttpClient::Result r =
                            client.post(session().SrvBaseUrl + Endpoint::AA_EditBill, body);
                        // A save may have been stored although its reply was cut off. Such a note
                        // is in the database but not in the set, at most one for each client and
                        // round.
                        if (!r.ok)
                            break; // the server is gone
                        ++answeredThisRound;
                        ServerReply reply = ServerReply::fromBody(r.body);
                        QString msg, id;
                        // Confirmed means an empty msg together with a positive id. Anything else
                        // is a refusal, which has been counted as an answer but adds no id.
                        if (reply.readText(QStringLiteral("msg"), msg) && msg.isEmpty() &&
                            reply.readText(QStringLiteral("tbid"), id) && id.toLongLong() > 0) {
                            std::lock_guard lock(acknowledgedMutex);
                            acknowledged.insert(id.toLongLong());
                            ++savedThisRound;
                        }
                    }
                });
            }
            // Killed at some moment once saves (or their refusals) are under way.
            QElapsedTimer waited;
            waited.start();
            // Five answers show that requests are being served; the limit of 10 seconds keeps a
            // silent server from blocking the test.
            while (answeredThisRound < 5 && server.state() == QProcess::Running && waited.elapsed() < 10000)
                QThread::msleep(10);
            // A random 50 to 399 ms, so that the kills fall at different points of a save.
            QThread::msleep(QRandomGenerator::global()->bounded(50, 400));
            // SIGKILL cannot be caught, so the program gets no chance to finish a transaction or
            // close the database.
            ASSERT_EQ(::kill(pid_t(server.processId()), SIGKILL), 0);
            // The old process has to be gone before the next start opens the same file.
            ASSERT_TRUE(server.waitForFinished(10000));
            // Ends a client that is between two sends; the others leave through their failed
            // request.
            serverGone = true;
            for (std::thread &t : clients)
                t.join();
            if (expectSaves) {
                EXPECT_GT(savedThisRound.load(), 0);
            }
        }
    }

    // Declared before server and so destroyed after it: the directory goes once the process object
    // is gone.
    QTemporaryDir dir;
    QString database;
    QProcess server;
};

TEST_F(KillDuringSaves, EveryAcknowledgedNoteIsWholeAndNoNoteIsInPart)
{
    ASSERT_TRUE(start(true));
    ASSERT_TRUE(login());
    const QByteArray body = newNoteBody();
    qint64 firstNew = 0;
    {
        // The block ends this connection before the kills begin, leaving the file to the server.
        ServerDatabase db(database);
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        // Separates the demo notes from those saved here: a highest id of 12 gives 13, and an
        // empty table gives 1.
        firstNew = db.scalar(QStringLiteral("select coalesce(max(saleid), 0) + 1 from ss_sale")).toLongLong();
    }

    std::set<qint64> acknowledged;
    killRounds(body, acknowledged);

    // Once more up: the database as the last kill left it.
    ASSERT_TRUE(start(false));
    ASSERT_TRUE(login());
    ServerDatabase db(database);
    QString error;
    ASSERT_TRUE(db.open(&error)) << error.toStdString();
    // SQLite answers with the single row "ok" when it finds no damage.
    EXPECT_EQ(db.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    QSqlQuery q(db.database());
    // The left join keeps a note that has no lines at all: it appears with count 0 and sum 0 and
    // fails below, where an inner join would hide it.
    ASSERT_TRUE(q.exec(
        QStringLiteral("select s.saleid, count(d.saledetailid), coalesce(sum(d.amt), 0) from ss_sale s "
                       "left join ss_saledetail d on d.saleid = s.saleid where s.saleid >= ") +
        QString::number(firstNew) + QStringLiteral(" group by s.saleid")));
    std::set<qint64> kept;
    while (q.next()) {
        kept.insert(q.value(0).toLongLong());
        EXPECT_EQ(q.value(1).toInt(), 2) << "note " << q.value(0).toLongLong() << " kept in part";
        EXPECT_EQ(q.value(2).toDouble(), 6.0) << "note " << q.value(0).toLongLong();
    }
    for (qint64 id : acknowledged)
        EXPECT_TRUE(kept.count(id)) << "note " << id << " was acknowledged but is gone";
    EXPECT_GE(kept.size(), acknowledged.size());
    // With 30 confirmed, up to 42 notes may be there.
    EXPECT_LE(kept.size(), acknowledged.size() + 4 * kKillRounds) << "at most the saves cut off by a kill";
    // Bill numbers stay unique.
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) - count(distinct billid) from ss_sale")).toLongLong(),
              0);
    RecordProperty("notes_acknowledged", int(acknowledged.size()));
}

// The same with receipts collecting 1 from each of two audited notes: every acknowledged
// receipt is whole, the note that owes 40 is never collected beyond it, and the notes'
// stored outstanding amounts agree with the receipts that are there.
TEST_F(KillDuringSaves, ReceiptsAndTheNotesAmountsStayConsistent)
{
    ASSERT_TRUE(start(true));
    ASSERT_TRUE(login());
    qint64 small = 0;
    qint64 large = 0;
    qint64 firstNew = 0;
    {
        ServerDatabase db(database);
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        QSqlQuery q(db.database());
        // Written straight into the table, with the outstanding amount equal to the full amount as
        // nothing is collected yet. The first note can be used up by forty receipts, the second is
        // far too large for that.
        for (const auto &[code, amount] : {std::pair{"KILL-1", 40}, std::pair{"KILL-2", 1000000}}) {
            q.prepare(
                QStringLiteral("insert into ss_sale (billcode, billdate, billstate, companyid, kh_name, "
                               "factamt, d_rveamt) values (?, '2023-08-14', 1, 1, 'k', ?, ?)"));
            q.addBindValue(QLatin1String(code));
            q.addBindValue(amount);
            q.addBindValue(amount);
            // small is still 0 on the first pass and takes the first id; on the second pass it is
            // set, so large takes the next.
            ASSERT_TRUE(q.exec());
            (small ? large : small) = q.lastInsertId().toLongLong();
        }
        firstNew =
            db.scalar(QStringLiteral("select coalesce(max(chargeid), 0) + 1 from ss_charge")).toLongLong();
    }
    HttpClient reader;
    MemTable t;
    SrvGetPackData(t, reader, 0, QStringLiteral("v_ss_chargedetail a"), QStringLiteral("*"),
                   QStringLiteral("chargedetailid asc"), 1, QStringLiteral("chargeid=0"));
    ASSERT_TRUE(t.isActive());
    // One line of 1 for each note, which makes the 2 in the header's totalamt and factamt.
    for (qint64 sale : {small, large}) {
        t.append();
        t.setFieldValue(QStringLiteral("referbilltype"), 0);
        t.setFieldValue(QStringLiteral("referbillid"), sale);
        t.setFieldValue(QStringLiteral("amt"), 1);
        t.post();
    }
    ServerRequest r(Endpoint::AA_EditBill);
    r.text(QStringLiteral("modalflag"), QStringLiteral("1"))
        .text(QStringLiteral("billflag"), QStringLiteral("1"))
        .text(QStringLiteral("updateflag"), QStringLiteral("1"))
        .number(QStringLiteral("tbid"), 0)
        .text(QStringLiteral("masterpk"), QStringLiteral("chargeid"))
        .text(QStringLiteral("masterfldname"),
              QStringLiteral("billsource,billdate,op_name,billtype,companyid,totalamt,factamt"))
        .text(QStringLiteral("masterfldcontent"), QString::fromUtf16(u"0,'2023-08-14','管理员',0,1,2,2"))
        .number(QStringLiteral("passflag"), 0)
        .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
        .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
        .text(QStringLiteral("billid"), QString());
    DeltaPack pack;
    ASSERT_TRUE(
        pack.PackDeltaJson(t, r, 0, QStringLiteral("ss_chargedetail"), QStringLiteral("chargedetailid")));

    std::set<qint64> acknowledged;
    // Once the small note is fully collected, further receipts are refused, so a later round may
    // pass without a single save; the check below asks for at least one over all rounds.
    killRounds(r.serialize(), acknowledged, false);
    EXPECT_GT(acknowledged.size(), 0u);

    ASSERT_TRUE(start(false));
    ServerDatabase db(database);
    QString error;
    ASSERT_TRUE(db.open(&error)) << error.toStdString();
    EXPECT_EQ(db.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    QSqlQuery q(db.database());
    ASSERT_TRUE(q.exec(QStringLiteral("select h.chargeid, count(d.chargedetailid) from ss_charge h left join "
                                      "ss_chargedetail d on d.chargeid = h.chargeid where h.chargeid >= ") +
                       QString::number(firstNew) + QStringLiteral(" group by h.chargeid")));
    std::set<qint64> kept;
    while (q.next()) {
        kept.insert(q.value(0).toLongLong());
        EXPECT_EQ(q.value(1).toInt(), 2) << "receipt " << q.value(0).toLongLong() << " kept in part";
    }
    for (qint64 id : acknowledged)
        EXPECT_TRUE(kept.count(id)) << "receipt " << id << " was acknowledged but is gone";
    EXPECT_GE(kept.size(), acknowledged.size());
    // Each whole receipt takes 1 from the small note, so its 40 also limits the number of
    // receipts, confirmed or not.
    EXPECT_LE(kept.size(), 40u) << "the note of 40 collected beyond what it owed";
    // Compares the amount stored in the note with the one the view gives, and the view's collected
    // amount with the receipts: 35 receipts kept must show as 35 on both notes, since each has one
    // line for either.
    for (qint64 sale : {small, large}) {
        const QString check =
            QStringLiteral("select s.d_rveamt, v.d_rveamt, v.d_rvdamt from ss_sale s join v_ss_sale v "
                           "on v.saleid = s.saleid where s.saleid = %1")
                .arg(sale);
        ASSERT_TRUE(q.exec(check) && q.next());
        EXPECT_EQ(q.value(0).toDouble(), q.value(1).toDouble()) << "note " << sale;
        EXPECT_EQ(q.value(2).toDouble(), double(kept.size())) << "note " << sale;
    }
    RecordProperty("receipts_acknowledged", int(acknowledged.size()));
}

} // namespace
