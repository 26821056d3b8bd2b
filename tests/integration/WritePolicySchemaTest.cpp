/*
 * Builds write requests for each table of the live schema, posts them to the test server and
 * compares what comes back with what WritePolicy answers for the same caller. One path runs from
 * the table's columns through casesOf to a list of Case values, then through expectAgrees, which
 * sends each body and asks allowed for the expected verdict. The second test skips that verdict
 * and expects a refusal for every server-owned column. Requests share one database, so writes let
 * through for one case remain for the next, and the rights stored for the holder must be set
 * before a request is sent as that operator.
 */
#include "platform/json/JsonWriter.h"
#include "server/rules/WritePolicy.h"
#include "tests/integration/EndpointFixture.h"

#include <QSqlQuery>

// Every table of the server's schema, written through every endpoint that takes a table
// name, by insert, update and delete: as an operator with no rights at all, as one who
// holds exactly the right the policy names, and as the administrator. Each outcome is what
// the policy says, and a refused write leaves the database as it was. The cases come from
// the database itself, so a table added to the schema joins them on its own.
namespace {

using Action = WritePolicy::Action;

// A column as columnsOf reads it from the schema, with name and type both in lower case.
struct Column
{
    QString name;
    QString type;
};

// One request together with the facts needed to predict its outcome. The body carries opid 0 until
// send puts in the caller, so the same case can be sent for several operators.
struct Case
{
    QString table;
    QString endpoint;
    Action action;
    QString path; // how the endpoint is made to write the table
    // The column the request writes. For an update allowed passes it to the policy; for an insert
    // or a delete it only appears in the failure text.
    QString column;
    JsonValue body;
    // What else the path writes, or asks the right of: a new bill's header, the edited
    // bill, the settings.
    QList<QPair<QString, Action>> also = {};
};

QString actionName(Action a)
{
    return a == Action::Insert   ? QStringLiteral("insert")
           : a == Action::Update ? QStringLiteral("update")
                                 : QStringLiteral("delete");
}

// The fields common to all request bodies here. Callers chain their own fields onto the returned
// object.
JsonValue envelope(qint64 opId)
{
    return JsonValue::object()
        .insert(QStringLiteral("loginflag"), QStringLiteral("0"))
        .insert(QStringLiteral("accountid"), JsonValue::number(DemoData::kAccountSetId))
        .insert(QStringLiteral("opid"), JsonValue::number(opId));
}

// Keeps the order of the items, which matters because addChange fills its arrays by position.
JsonValue texts(const QStringList &items)
{
    JsonValue a = JsonValue::array();
    for (const QString &t : items)
        a.append(t);
    return a;
}

// One row of a change set on `table`: a new row, a change or a delete of the row `id`.
void addChange(JsonValue &body, const QString &table, Action action, const QString &key,
               const QString &column, const QString &value, const QString &id)
{
    // Exactly one of the three counts is "1", and only the matching data array is added. The
    // suffix 0 marks the first change set, so the caller has to send tbcnt as 1 alongside it.
    body.insert(QStringLiteral("detailtbname0"), table)
        .insert(QStringLiteral("insertcnt0"),
                action == Action::Insert ? QStringLiteral("1") : QStringLiteral("0"))
        .insert(QStringLiteral("editcnt0"),
                action == Action::Update ? QStringLiteral("1") : QStringLiteral("0"))
        .insert(QStringLiteral("delcnt0"),
                action == Action::Delete ? QStringLiteral("1") : QStringLiteral("0"));
    // With key goodsid and id 5 this gives "goodsid=5", which picks the row for an update or a
    // delete. An update then sends the pair "c=c", "goodsid=5" for a column c, assigning the
    // column to itself so that an allowed edit keeps the stored value.
    const QString byKey = key + u'=' + id;
    if (action == Action::Insert)
        body.insert(QStringLiteral("insertdata0"),
                    texts({column, value, key + QStringLiteral("=0"), {}, key}));
    else if (action == Action::Update)
        body.insert(QStringLiteral("editdata0"), texts({column + u'=' + column, byKey}));
    else
        body.insert(QStringLiteral("deldata0"), texts({byKey}));
}

// Holds the two extra operators and the helpers that build, send and judge a case. Both operators
// are added anew for each test.
class WritePolicySchemaTest : public EndpointFixture
{
protected:
    void SetUp() override
    {
        // Has to come first, because addOperator already works on the fixture's database.
        EndpointFixture::SetUp();
        nobody = addOperator(QStringLiteral("无权限"));
        holder = addOperator(QStringLiteral("有权限"));
        ASSERT_GT(nobody, 0);
        ASSERT_GT(holder, 0);
    }
    // Returns the new row's id, or 0 when the insert fails, which SetUp turns into a fatal
    // failure. No rights rows are added, so a new operator starts without any.
    qint64 addOperator(const QString &name)
    {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("insert into aa_staff (name, loginflag_p) values (?, 1)"));
        q.addBindValue(name);
        return q.exec() ? q.lastInsertId().toLongLong() : 0;
    }
    // Replaces whatever the holder had with the single given code. The delete comes first so that
    // a right left from an earlier case cannot let the next one through. It returns void because
    // the ASSERT macros need that.
    void grantOnly(const QString &code)
    {
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("delete from xt_authoritydetail where staffid = ?"));
        q.addBindValue(holder);
        ASSERT_TRUE(q.exec());
        q.prepare(QStringLiteral("insert into xt_authoritydetail (staffid, tablecode) values (?, ?)"));
        q.addBindValue(holder);
        q.addBindValue(code);
        ASSERT_TRUE(q.exec());
    }
    // Columns come in the order the table declares them, which makes the choice in casesOf
    // repeatable. Lower case matters because the names are compared there with the key and the
    // policy's lists, and QString comparison is case-sensitive.
    QList<Column> columnsOf(const QString &table) const
    {
        QList<Column> out;
        QSqlQuery q(db->database());
        q.exec(QStringLiteral("select lower(name), lower(type) from pragma_table_info('%1') order by cid")
                   .arg(table));
        while (q.next())
            out.append({q.value(0).toString(), q.value(1).toString()});
        return out;
    }
    // Gives "0" when there is no value. min() over an empty table still returns one row, holding
    // null, so the null check is what turns an empty table into id 0 rather than an empty string
    // that would leave a condition such as "goodsid=" unfinished.
    QString idOf(const QString &sql) const
    {
        const QVariant v = scalar(sql);
        return v.isValid() && !v.isNull() ? v.toString() : QStringLiteral("0");
    }

    // The cases of one table, every endpoint that takes a table name, every action it can ask.
    QList<Case> casesOf(const QString &table, const QString &key) const
    {
        // May be null for a table the policy does not know, so the column search below tests it
        // before use. With no entry, the first column other than the key is taken.
        const WritePolicy::Entry *entry = WritePolicy::entry(table);
        // The column written: one the server leaves to the client where there is one.
        Column column{key, QStringLiteral("integer")};
        // Takes the first column that is neither the key, nor server-owned, nor open. If every
        // column is ruled out, the key itself stays as the column, with type integer. Open columns
        // are passed over so that an operator without rights has no column-based exemption.
        for (const Column &c : columnsOf(table))
            if (c.name != key &&
                !(entry && (entry->serverColumns.contains(c.name) || entry->openColumns.contains(c.name)))) {
                column = c;
                break;
            }
        // The value is an SQL literal, so text needs its own quotes: a varchar(50) column gets
        // 'x', while an integer column, or one of a type naming neither char nor text, gets 0.
        const bool text = column.type.contains(u"char") || column.type.contains(u"text");
        const QString value = text ? QStringLiteral("'x'") : QStringLiteral("0");
        const QString id = idOf(QStringLiteral("select min(%1) from %2").arg(key, table));
        const QString byKey = key + u'=' + id;
        QList<Case> out;
        // Stamps the table and chosen column on each case. The last argument is given only for
        // paths that touch a second table, which is so for the bill save.
        const auto add = [&](const QString &endpoint, Action action, const QString &path, JsonValue body,
                             QList<QPair<QString, Action>> also = {}) {
            out.append({table, endpoint, action, path, column.name, std::move(body), std::move(also)});
        };
        const auto base = [] { return envelope(0); };
        const Action actions[] = {Action::Insert, Action::Update, Action::Delete};

        add(QStringLiteral("AA_Insert1"), Action::Insert, QStringLiteral("record"),
            base()
                .insert(QStringLiteral("tbname"), table)
                .insert(QStringLiteral("fldname"), column.name)
                .insert(QStringLiteral("fldcontent"), value)
                .insert(QStringLiteral("condition"), QString())
                .insert(QStringLiteral("repeat"), QString())
                .insert(QStringLiteral("tbid"), key)
                .insert(QStringLiteral("billflag"), JsonValue::number(0))
                .insert(QStringLiteral("billid"), JsonValue::number(0))
                .insert(QStringLiteral("referbillid"), JsonValue::number(0)));
        add(QStringLiteral("AA_Update1"), Action::Update, QStringLiteral("record"),
            base()
                .insert(QStringLiteral("tbname"), table)
                .insert(QStringLiteral("fldcontent"), column.name + u'=' + column.name)
                .insert(QStringLiteral("checkid"), QString())
                .insert(QStringLiteral("checkfld"), QString())
                .insert(QStringLiteral("condition"), byKey));
        add(QStringLiteral("AA_Delete1"), Action::Delete, QStringLiteral("record"),
            base().insert(QStringLiteral("tbname"), table).insert(QStringLiteral("condition"), byKey));

        // The record and detail save: the table as the record, and as the detail rows of a
        // goods or staff record.
        const auto mulit = [&](const QString &record, int updateflag, qint64 recordId) {
            // Here updateflag 1 inserts and 2 updates. The content is filled only when the record
            // is the table under test; for detail cases on another owner it stays empty, so the
            // detail rows are the only change asked for. When aa_goods is tested as a detail of
            // itself, record and table match and the content is the self-assignment.
            return base()
                .insert(QStringLiteral("updateflag"), QString::number(updateflag))
                .insert(QStringLiteral("tbcnt"), JsonValue::number(0))
                .insert(QStringLiteral("tbname"), record)
                .insert(QStringLiteral("fldname"), updateflag == 1 ? column.name : QString())
                .insert(QStringLiteral("fldcontent"), record != table   ? QString()
                                                      : updateflag == 1 ? value
                                                                        : column.name + u'=' + column.name)
                .insert(QStringLiteral("condition"), QString())
                .insert(QStringLiteral("repeat"), QString())
                .insert(QStringLiteral("tbid"), key)
                .insert(QStringLiteral("checkid"), QString())
                .insert(QStringLiteral("checkfld"), QString())
                .insert(QStringLiteral("m_tbid"), JsonValue::number(recordId))
                .insert(QStringLiteral("billflag"), JsonValue::number(0))
                .insert(QStringLiteral("billid"), QStringLiteral("0"))
                .insert(QStringLiteral("referbillid"), QStringLiteral("0"));
        };
        add(QStringLiteral("AA_EditMulit"), Action::Insert, QStringLiteral("record"), mulit(table, 1, 0));
        add(QStringLiteral("AA_EditMulit"), Action::Update, QStringLiteral("record"),
            mulit(table, 2, id.toLongLong()));
        // Rights rows belong to a staff record through staffid, so that table is sent under
        // aa_staff; the others go under the goods record with the lowest id.
        const bool rights = table == u"xt_authoritydetail";
        const QString owner = rights ? QStringLiteral("aa_staff") : QStringLiteral("aa_goods");
        const qint64 ownerId =
            rights ? 3 : idOf(QStringLiteral("select min(goodsid) from aa_goods")).toLongLong();
        // The owner is always sent as an update, whatever is done to the detail rows. Setting
        // tbcnt to 1 announces the one change set that addChange writes.
        for (const Action a : actions) {
            JsonValue body = mulit(owner, 2, ownerId);
            body.insert(QStringLiteral("tbcnt"), JsonValue::number(1));
            addChange(body, table, a, key, column.name, value, id);
            add(QStringLiteral("AA_EditMulit"), a, QStringLiteral("detail"), std::move(body));
        }

        // The bill save: the table as the lines of a new or a pending bill, and as a table of
        // the system settings.
        const bool receipt = table.startsWith(u"ss_charge");
        const QString pending =
            receipt ? idOf(QStringLiteral("select min(chargeid) from ss_charge where billstate = 0"))
                    : idOf(QStringLiteral("select min(saleid) from ss_sale where billstate = 0"));
        // Inserted lines go with a new bill: updateflag 1, tbid 0 and a filled header. Changed and
        // deleted lines go with the pending bill: updateflag 2, its id and an empty header.
        // Deleting a line therefore asks for Update on the bill, not Delete, which is why the
        // second table's action below has only two values.
        for (const Action a : actions) {
            JsonValue body = base();
            body.insert(QStringLiteral("modalflag"), QStringLiteral("1"))
                .insert(QStringLiteral("billflag"), receipt ? QStringLiteral("1") : QStringLiteral("0"))
                .insert(QStringLiteral("updateflag"),
                        a == Action::Insert ? QStringLiteral("1") : QStringLiteral("2"))
                .insert(QStringLiteral("tbid"),
                        JsonValue::number(a == Action::Insert ? 0 : pending.toLongLong()))
                .insert(QStringLiteral("masterpk"),
                        receipt ? QStringLiteral("chargeid") : QStringLiteral("saleid"))
                .insert(QStringLiteral("masterfldname"),
                        a == Action::Insert ? QStringLiteral("billdate,kh_name") : QString())
                .insert(QStringLiteral("masterfldcontent"),
                        a == Action::Insert ? QStringLiteral("'2023-08-20','x'") : QString())
                .insert(QStringLiteral("passflag"), JsonValue::number(0))
                .insert(QStringLiteral("tbcnt"), QStringLiteral("1"))
                .insert(QStringLiteral("picfilecnt"), QStringLiteral("0"))
                .insert(QStringLiteral("billid"), QString());
            addChange(body, table, a, key, column.name, value, id);
            const QString bill = receipt ? QStringLiteral("ss_charge") : QStringLiteral("ss_sale");
            add(QStringLiteral("AA_EditBill"), a, QStringLiteral("lines"), std::move(body),
                {{bill, a == Action::Insert ? Action::Insert : Action::Update}});

            // The same change set sent through the settings form of the endpoint, marked by
            // modalflag 100. Each of the three actions also asks for Update on xt_accountset.
            JsonValue settings = base();
            settings.insert(QStringLiteral("modalflag"), QStringLiteral("100"))
                .insert(QStringLiteral("billflag"), QStringLiteral("0"))
                .insert(QStringLiteral("updateflag"), QStringLiteral("0"))
                .insert(QStringLiteral("tbid"), QStringLiteral("0"))
                .insert(QStringLiteral("masterpk"), QString())
                .insert(QStringLiteral("masterfldname"), QString())
                .insert(QStringLiteral("masterfldcontent"), QString())
                .insert(QStringLiteral("passflag"), QStringLiteral("0"))
                .insert(QStringLiteral("tbcnt"), QStringLiteral("1"))
                .insert(QStringLiteral("picfilecnt"), QStringLiteral("0"))
                .insert(QStringLiteral("billid"), QString());
            addChange(settings, table, a, key, column.name, value, id);
            add(QStringLiteral("AA_EditBill"), a, QStringLiteral("settings"), std::move(settings),
                {{QStringLiteral("xt_accountset"), Action::Update}});
        }

        // The category trees.
        add(QStringLiteral("AA_Tree1"), Action::Insert, QStringLiteral("tree"),
            base()
                .insert(QStringLiteral("treeflag"), QStringLiteral("0"))
                .insert(QStringLiteral("tbname"), table)
                .insert(QStringLiteral("fldcontent"), QStringLiteral("'x','x',-1"))
                .insert(QStringLiteral("condition"), QString())
                .insert(QStringLiteral("keyid"), key)
                .insert(QStringLiteral("parentid"), JsonValue::number(-1))
                .insert(QStringLiteral("tbcode"), QString()));
        add(QStringLiteral("AA_Tree1"), Action::Update, QStringLiteral("tree"),
            base()
                .insert(QStringLiteral("treeflag"), QStringLiteral("1"))
                .insert(QStringLiteral("updateflag"), QStringLiteral("0"))
                .insert(QStringLiteral("tbname"), table)
                .insert(QStringLiteral("fldcontent"), QStringLiteral("name=name"))
                .insert(QStringLiteral("checkfld"), QStringLiteral("'zqv2020'"))
                .insert(QStringLiteral("keyid"), key)
                .insert(QStringLiteral("tbid"), JsonValue::number(id.toLongLong()))
                .insert(QStringLiteral("parentid"), JsonValue::number(-1)));
        add(QStringLiteral("AA_Tree1"), Action::Delete, QStringLiteral("tree"),
            base()
                .insert(QStringLiteral("treeflag"), QStringLiteral("2"))
                .insert(QStringLiteral("tbname"), table));
        return out;
    }

    // What one request did: the reply's message and whether the data version stayed the same.
    struct Outcome
    {
        QString msg;
        bool unchanged = true;
    };
    // The server's commits show in the database's data version, which the test's own
    // connection reads: a request that changed nothing committed nothing.
    qint64 dataVersion() const { return scalar(QStringLiteral("pragma data_version")).toLongLong(); }
    // Posts the case as the given operator. The body is copied because the case is const and is
    // sent again for other callers, and opid must name the same operator as the session.
    Outcome send(const Case &c, qint64 opId)
    {
        JsonValue body = c.body;
        body.insert(QStringLiteral("opid"), JsonValue::number(opId));
        // Read right before the request. SQLite changes this number for a connection only when
        // another connection commits, so the test's own writes, such as those of grantOnly, do not
        // count as the server's.
        const qint64 before = dataVersion();
        const HttpClient::Result r = server.postWith(server.sessionFor(DemoData::kAccountSetId, opId),
                                                     c.endpoint + u'/', JsonWriter::write(body));
        ServerReply reply = ServerReply::fromBody(r.body);
        Outcome out;
        // A reply without msg gets a visible marker, so the failure text tells it apart from a
        // reply whose msg is empty.
        if (!reply.readText(QStringLiteral("msg"), out.msg))
            out.msg = QStringLiteral("<no msg>");
        out.unchanged = dataVersion() == before;
        return out;
    }
    // What the policy says of the case for a caller.
    static bool allowed(const Case &c, const WritePolicy::Caller &caller)
    {
        // The column is passed for updates only; inserts and deletes are judged with an empty one.
        // Any refusal here settles the case before the second tables are looked at.
        if (WritePolicy::fragmentRefusal(c.endpoint, c.action, c.table,
                                         c.action == Action::Update ? c.column : QString(), caller))
            return false;
        // Every extra table must be allowed as well. A caller who may insert the lines of a new
        // sale but not into ss_sale is still expected to be refused.
        for (const auto &[table, action] : c.also)
            if (WritePolicy::actionRefusal(c.endpoint, action, table, caller))
                return false;
        return true;
    }
    // The outcome agrees with the policy: a refusal says why and changes nothing; an
    // allowed write is not refused by the policy (its data may still fail it).
    void expectAgrees(const Case &c, const WritePolicy::Caller &caller, const char *who)
    {
        // The request goes out under caller.opId, while the expected verdict uses the rights
        // listed in the caller. The two agree only if the database holds those same rights, so
        // grantOnly has to run before this for the holder.
        const Outcome o = send(c, caller.opId);
        const std::string what =
            QStringLiteral("%1 %2 %3 (%4, column %5) as %6: %7")
                .arg(c.endpoint, actionName(c.action), c.table, c.path, c.column, QLatin1String(who), o.msg)
                .toStdString();
        if (allowed(c, caller)) {
            EXPECT_FALSE(WritePolicy::isPolicyRefusal(o.msg)) << what;
        } else {
            EXPECT_FALSE(o.msg.isEmpty()) << what;
            EXPECT_TRUE(o.unchanged) << what;
        }
    }

    qint64 nobody = 0;
    qint64 holder = 0;
};

// Works table by table: first all cases as the operator without rights, then each case under each
// single right that grants it, then as the administrator. The order matters, because the later
// callers may really change the database and the dump comparison covers only the first pass.
TEST_F(WritePolicySchemaTest, EveryTableEndpointAndActionIsAsThePolicySays)
{
    const QHash<QString, QString> keys = WritePolicy::schemaKeys(db->database());
    // Keeps the test from passing on an empty or nearly empty schema, where the loops would check
    // little or nothing.
    ASSERT_GE(keys.size(), 40);
    QStringList tables = keys.keys();
    // QHash has no fixed order. Sorting makes the sequence of writes the same on each run, which
    // matters since earlier writes stay in the database.
    tables.sort();
    int cases = 0;
    int refusedToNobody = 0;
    for (const QString &table : std::as_const(tables)) {
        const QString key = keys.value(table);
        ASSERT_FALSE(key.isEmpty()) << table.toStdString();
        const WritePolicy::Entry *entry = WritePolicy::entry(table);
        ASSERT_NE(entry, nullptr) << table.toStdString();
        // Built once, before any request for this table, so the ids in the bodies stay as first
        // read. A later case may name a row that an allowed delete has already removed; that is
        // acceptable, as an allowed case only has to avoid a policy refusal.
        const QList<Case> all = casesOf(table, key);
        // Nothing is written for an operator without rights: the dump of the whole database
        // is as it was after every attempt on the table.
        const WritePolicy::Caller none{nobody, false, {}};
        const QString before = dump();
        for (const Case &c : all) {
            ++cases;
            if (!allowed(c, none))
                ++refusedToNobody;
            expectAgrees(c, none, "an operator without rights");
        }
        EXPECT_EQ(dump(), before) << table.toStdString();
        for (const Case &c : all) {
            // Each grant of the endpoint, held alone.
            for (const WritePolicy::Grant &g : WritePolicy::grants(*entry, c.action)) {
                // Skips grants meant for other endpoints and those not given by a right, since
                // there is no code to store for them.
                if (!g.endpoints.contains(c.endpoint) || g.who != WritePolicy::Grant::Who::Right)
                    continue;
                // One code at a time, so each has to suffice by itself. If a code covers the table
                // but not a second table of the case, allowed returns false and the expected
                // outcome is a refusal.
                for (const QString &code : g.rights) {
                    grantOnly(code);
                    expectAgrees(c, WritePolicy::Caller{holder, false, {code}}, "the holder of its right");
                }
            }
            expectAgrees(c, WritePolicy::Caller{DemoData::kAdminId, true, {}}, "the administrator");
        }
    }
    // Nearly everything is refused to an operator without rights: the open columns only.
    EXPECT_GT(cases, 40 * 15);
    // Counts the policy's own verdicts; the server's replies were compared with them in
    // expectAgrees. One case allowed to the operator without rights makes the two numbers differ.
    EXPECT_EQ(refusedToNobody, cases);
}

// Tries to update each server-owned column of each table and expects a message and no commit. It
// does not consult allowed, so the expectation stands apart from the policy's verdict on the
// request.
TEST_F(WritePolicySchemaTest, NoUpdateSetsAKeyOrAColumnOtherRowsReferTo)
{
    const QHash<QString, QString> keys = WritePolicy::schemaKeys(db->database());
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const WritePolicy::Entry *entry = WritePolicy::entry(it.key());
        ASSERT_NE(entry, nullptr) << it.key().toStdString();
        // The key has to be among the server's columns, otherwise the loop below would never try
        // to change it.
        ASSERT_TRUE(entry->serverColumns.contains(it.value())) << it.key().toStdString();
        for (const QString &column : entry->serverColumns) {
            // Unlike the self-assignments in the other test, this asks for a real change:
            // "column+1" would turn a key of 5 into 6, and the condition 1=1 matches every row.
            const Case c{it.key(),
                         QStringLiteral("AA_Update1"),
                         Action::Update,
                         QStringLiteral("record"),
                         column,
                         envelope(0)
                             .insert(QStringLiteral("tbname"), it.key())
                             .insert(QStringLiteral("fldcontent"),
                                     column + QStringLiteral("=") + column + QStringLiteral("+1"))
                             .insert(QStringLiteral("checkid"), QString())
                             .insert(QStringLiteral("checkfld"), QString())
                             .insert(QStringLiteral("condition"), QStringLiteral("1=1"))};
            // Sent as the administrator, so that a missing right is not what stops the update.
            const Outcome o = send(c, DemoData::kAdminId);
            EXPECT_FALSE(o.msg.isEmpty()) << it.key().toStdString() << '.' << column.toStdString();
            EXPECT_TRUE(o.unchanged) << it.key().toStdString() << '.' << column.toStdString();
        }
    }
}

} // namespace
