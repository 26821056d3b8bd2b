#include "core/protocol/Endpoints.h"
#include "server/store/ServerDatabase.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/DemoDatabaseFile.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/UpgradeHold.h"

#include <QTemporaryDir>

// A shop's database made before the notes stored their customer keys and kept what they
// still owe, as today's server starts on it: it serves once the schema is upgraded, and
// while it works those values out over the notes every list the client reads is the one it
// reads once that is done, byte for byte; a note saved meanwhile is kept as any other; a
// start stopped halfway is finished by the next one, in the schema today's script makes.
namespace {

// A note's customer key as the notes list computed it before it was stored.
const char *const kComputedKey =
    "case when s.companyid is null or s.companyid = 0 then -(select min(t.saleid) from ss_sale t where "
    "(t.companyid is null or t.companyid = 0) and t.kh_name = s.kh_name) else s.companyid end";

class UpgradeWhileServingTest : public EndpointFixture
{
protected:
    // A read as the client sends it: the whole reply, its payload's bytes among it.
    QString read(int flag, const QString &table, const QString &fields, const QString &sort,
                 const QString &condition)
    {
        const ServerReply r = post(ServerRequest(Endpoint::AA_GetPackData)
                                       .number(QStringLiteral("flag"), flag)
                                       .text(QStringLiteral("tablename"), table)
                                       .text(QStringLiteral("fldname"), fields)
                                       .text(QStringLiteral("sort"), sort)
                                       .number(QStringLiteral("curpage"), 1)
                                       .text(QStringLiteral("condition"), condition));
        QStringList out;
        for (const QString &k : keys(r))
            out.append(k + u'=' + key(r, k.toLatin1().constData()));
        return out.join(u'\n');
    }
    // The receipts window's customers with something owing, the notes of each (and of
    // every customer key there is), every note, and the customers' list with their balances.
    QStringList reads()
    {
        QStringList out;
        out.append(read(0, QStringLiteral("v_ss_sale"), QStringLiteral("companyid,by_companyname"),
                        QStringLiteral("by_companyname asc"),
                        QStringLiteral("d_rveamt<>0 and billstate=1 group by companyid,by_companyname")));
        for (const QString &key : rows(QStringLiteral("select distinct %1 from ss_sale s order by 1")
                                           .arg(QLatin1String(kComputedKey)))) {
            out.append(
                read(1, QStringLiteral("v_ss_sale a"), QStringLiteral("*"), QStringLiteral("saleid asc"),
                     QStringLiteral("1=1 and a.companyid=%1 and d_rveamt<>0 and billstate=1").arg(key)));
            out.append(read(1, QStringLiteral("v_ss_sale a"), QStringLiteral("*"),
                            QStringLiteral("saleid asc"), QStringLiteral("a.companyid=%1").arg(key)));
        }
        out.append(read(1, QStringLiteral("v_ss_sale a"), QStringLiteral("*"), QStringLiteral("saleid asc"),
                        QStringLiteral("1=1")));
        out.append(read(1, QStringLiteral("v_aa_companylist a"), QStringLiteral("*"),
                        QStringLiteral("companyid asc"), QStringLiteral("1=1")));
        out.append(read(1, QStringLiteral("v_ss_chargedetail a"), QStringLiteral("*"),
                        QStringLiteral("chargedetailid asc"), QStringLiteral("1=1")));
        return out;
    }
    static std::string lines(const QStringList &list) { return str(list.join(u'\n')); }

    // The database as a release before the stored keys left it: no key column, the notes
    // list's view working the key out, no triggers, the outstanding amounts as the client
    // first wrote them (its actual amount, receipts not taken off).
    void makeOlder()
    {
        QStringList triggers = rows(QStringLiteral("select name from sqlite_master where type = 'trigger'"));
        for (const QString &t : std::as_const(triggers))
            ASSERT_TRUE(exec(QStringLiteral("drop trigger \"%1\"").arg(t))) << str(t);
        QString view =
            rows(QStringLiteral("select sql from sqlite_master where name = 'v_ss_sale'")).value(0);
        ASSERT_TRUE(view.contains(QLatin1String("s.companykey as companyid")));
        view.replace(QStringLiteral("s.companykey as companyid"),
                     QLatin1String(kComputedKey) + QStringLiteral(" as companyid"));
        for (const QString &sql :
             {QStringLiteral("drop index ss_sale_companykey"), QStringLiteral("drop view v_ss_sale"),
              QStringLiteral("alter table ss_sale drop column companykey"), view,
              QStringLiteral("insert into xt_viewcoltype (viewname, colname, coltype) values ('v_ss_sale', "
                             "'companyid', 'integer')"),
              QStringLiteral("update ss_sale set d_rveamt = factamt")}) {
            QString error;
            ASSERT_TRUE(exec(sql, {}, &error)) << str(sql) << ": " << str(error);
        }
        ASSERT_GT(count(QStringLiteral("select count(*) from ss_chargedetail where referbilltype = 0")), 0)
            << "the demo notes have receipts";
    }

    // The views, triggers and indexes a database holds, as SQLite keeps them.
    static QStringList schemaOf(const QString &file)
    {
        ServerDatabase db(file);
        QString error;
        if (!db.open(&error) || !db.waitForUpgrade())
            return {error};
        QStringList out;
        QSqlQuery q(db.database());
        q.exec(QStringLiteral("select type, name, tbl_name, sql from sqlite_master where type in ('view', "
                              "'trigger', 'index') and sql is not null order by type, name"));
        while (q.next())
            out.append(QStringLiteral("%1 %2 on %3: %4")
                           .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString()));
        return out;
    }
    QStringList freshSchema()
    {
        const QString file = m_fresh.filePath(QStringLiteral("fresh.sqlite"));
        QString error;
        if (!DemoDatabaseFile::copyTo(file, server.settings(), &error))
            return {error};
        return schemaOf(file);
    }

    // Every note's stored key and outstanding amount as the schema works them out.
    qint64 wrongKeptValues()
    {
        return count(
            QStringLiteral("select count(*) from ss_sale s where s.companykey is not (%1) or "
                           "s.d_rveamt is not round(s.factamt - coalesce((select sum(d.amt) from "
                           "ss_chargedetail d where d.referbilltype = 0 and d.referbillid = s.saleid "
                           "and typeof(d.amt) in ('integer', 'real')), 0), 4)")
                .arg(QLatin1String(kComputedKey)));
    }

    QTemporaryDir m_fresh;
};

TEST_F(UpgradeWhileServingTest, EveryListIsRightWhileTheNotesAreUpgradedAndASaveIsKept)
{
    const QStringList before = reads();
    ASSERT_NO_FATAL_FAILURE(makeOlder());
    // Before the first batch of notes, and after two of them.
    UpgradeHold hold({{QStringLiteral("fill"), 0}, {QStringLiteral("fill"), 2}}, false, 3);
    ASSERT_TRUE(server.restart());
    ASSERT_TRUE(hold.waitHeld());
    EXPECT_EQ(lines(reads()), lines(before)) << "before the first batch";
    hold.release();
    ASSERT_TRUE(hold.waitHeld());
    EXPECT_EQ(lines(reads()), lines(before)) << "halfway";
    EXPECT_FALSE(db->waitForUpgrade(0));

    // A note of a typed name saved meanwhile, as the client sends it.
    const qint64 typed = count(QStringLiteral("select count(*) from ss_sale where companyid is null"));
    ASSERT_GT(typed, 0);
    const QString name =
        rows(QStringLiteral("select kh_name from ss_sale where companyid is null order by saleid")).value(0);
    ServerRequest save(Endpoint::AA_EditBill);
    save.text(QStringLiteral("modalflag"), QStringLiteral("1"))
        .text(QStringLiteral("billflag"), QStringLiteral("0"))
        .text(QStringLiteral("updateflag"), QStringLiteral("1"))
        .number(QStringLiteral("tbid"), 0)
        .text(QStringLiteral("masterpk"), QStringLiteral("saleid"))
        .text(QStringLiteral("masterfldname"),
              QStringLiteral("billcode,billdate,op_name,companyid,kh_name,totalqty,totalamt,discamt,factamt,"
                             "d_rveamt"))
        .text(QStringLiteral("masterfldcontent"),
              QStringLiteral("'','2023-08-14','管理员',NULL,'%1',1,5,0,5,5").arg(name))
        .number(QStringLiteral("passflag"), 0)
        .text(QStringLiteral("tbcnt"), QStringLiteral("1"))
        .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
        .text(QStringLiteral("billid"), QString())
        .text(QStringLiteral("detailtbname0"), QStringLiteral("ss_saledetail"))
        .number(QStringLiteral("insertcnt0"), 1)
        .number(QStringLiteral("editcnt0"), 0)
        .number(QStringLiteral("delcnt0"), 0)
        .strings(QStringLiteral("insertdata0"),
                 {QStringLiteral("goodsid,name,qty,price,amt"), QStringLiteral("1,'货',1,5,5"),
                  QStringLiteral("saledetailid=0"), QString(), QStringLiteral("saledetailid")});
    const ServerReply saved = post(save);
    ASSERT_EQ(key(saved, "msg"), QString()) << str(key(saved, "msg"));
    const QStringList meanwhile = reads();
    EXPECT_NE(lines(meanwhile), lines(before)) << "the new note is listed";

    hold.release();
    ASSERT_TRUE(db->waitForUpgrade());
    EXPECT_EQ(lines(reads()), lines(meanwhile));
    EXPECT_EQ(wrongKeptValues(), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from ss_sale where companyid is null")), typed + 1);
    EXPECT_EQ(lines(schemaOf(server.databaseFile())), lines(freshSchema()));
}

TEST_F(UpgradeWhileServingTest, AStartStoppedHalfwayIsFinishedByTheNext)
{
    const QStringList before = reads();
    ASSERT_NO_FATAL_FAILURE(makeOlder());
    {
        UpgradeHold stop({{QStringLiteral("fill"), 2}}, true, 3);
        ASSERT_TRUE(server.restart());
        ASSERT_TRUE(db->waitForUpgrade());
    }
    EXPECT_EQ(lines(reads()), lines(before)) << "stopped halfway";
    EXPECT_GT(count(QStringLiteral("select count(*) from ss_sale where companykey is null")), 0);
    ASSERT_TRUE(server.restart());
    ASSERT_TRUE(db->waitForUpgrade());
    EXPECT_EQ(lines(reads()), lines(before));
    EXPECT_EQ(wrongKeptValues(), 0);
    EXPECT_EQ(lines(schemaOf(server.databaseFile())), lines(freshSchema()));
    // Started again: nothing left to do.
    const qint64 version = count(QStringLiteral("pragma schema_version"));
    ASSERT_TRUE(server.restart());
    EXPECT_TRUE(db->waitForUpgrade(0));
    EXPECT_EQ(count(QStringLiteral("pragma schema_version")), version);
}

} // namespace
