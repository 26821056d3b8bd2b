/*
 * Sends random SQL values to the server for each ruled column and checks that what ends up stored
 * obeys the column's rule. For a column, randomValue() makes the SQL text, write() picks the
 * request that fits the table, and the test compares the table before and after when the answer is
 * a refusal. Once a table's columns are done, its stored values are counted against the rules and
 * the table is loaded through the client's list call. The helpers share one seeded generator, so
 * the order of the calls decides which values are sent.
 */
#include "core/protocol/Endpoints.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RuledColumns.h"

#include <QRandomGenerator>

// Random values into every ruled column of every table, through the endpoint that writes
// it, as the administrator: texts of every length around the column's and with every
// control character, numbers as text, huge, negative and non-finite numbers, as literals and
// inside expressions. Whatever the server answers, every stored value meets its column's
// rule afterwards, a refusal leaves the database as it was, and the table still reads as a
// list the client loads.
namespace {

using StoredColumn = RuledColumns::Column;

using StoredKind = RuledColumns::Kind;

// The endpoint and the request that write one value into one column.
enum class Route
{
    Record, // AA_Insert1 and AA_Update1
    BillHeader,
    BillLine,
    File, // AA_PostFile: a new file with its row, or the row's edit
};

class StoredValuesTest : public EndpointFixture
{
protected:
    // Bills and their lines can only be written as part of a bill edit, and files need an upload.
    // A table not named here goes through the plain record endpoints, so a new table with an
    // endpoint of its own needs a case here.
    static Route routeOf(const QString &table)
    {
        if (table == u"ss_sale" || table == u"ss_charge")
            return Route::BillHeader;
        if (table == u"ss_saledetail" || table == u"ss_chargedetail")
            return Route::BillLine;
        if (table == u"aa_picfile")
            return Route::File;
        return Route::Record;
    }

    // Makes an SQL literal by doubling the quotes inside, so O'Neil becomes 'O''Neil'.
    static QString quoted(const QString &text)
    {
        return u'\'' + QString(text).replace(u'\'', QStringLiteral("''")) + u'\'';
    }

    // One random value for the column, as the SQL text a fragment carries.
    QString randomValue(const StoredColumn &c)
    {
        // A negative length means that the column has no limit of its own; 300 then serves as the
        // size to work around.
        const int length = c.length >= 0 ? c.length : 300;
        const auto text = [&](int n) { return RuledColumns::randomText(rng, n); };
        const auto control = [&] {
            // The chosen code stands between zero to two random characters on either side, so it
            // can come first, last, in the middle or alone.
            static const char16_t codes[] = {1, 7, 8, 9, 10, 11, 12, 13, 27, 31, 127};
            QString t = text(int(rng.bounded(3)));
            t.append(QChar(codes[rng.bounded(int(std::size(codes)))]));
            return t + text(int(rng.bounded(3)));
        };
        // For a column of length 20 these are texts of 20, 21, 0 to 20, and 45 characters: just
        // fitting, one too long, anything that fits, and far too long.
        const QString lengths[] = {text(length), text(length + 1), text(int(rng.bounded(length + 1))),
                                   text(length * 2 + 5)};
        const QString some = lengths[rng.bounded(4)];
        // The texts come as bare literals and inside functions, because a check that looks only at
        // literals would miss what an expression yields. The ltrim literal, for instance, carries
        // three spaces that its result does not. Among the numbers, 1e305 is huge but finite,
        // 9e999 overflows to infinity, and the difference of two infinities is not a number, which
        // SQLite turns into NULL.
        const QString forms[] = {
            quoted(some),
            QStringLiteral("upper(%1)").arg(quoted(some)),
            QStringLiteral("ltrim(%1)").arg(quoted(QStringLiteral("   ") + some)),
            QStringLiteral("coalesce(null, %1)").arg(quoted(some)),
            quoted(control()),
            quoted(QStringLiteral("12abc")),
            quoted(QStringLiteral("yes")),
            quoted(QStringLiteral(" 12")),
            quoted(QStringLiteral("1e5")),
            QStringLiteral("1e305"),
            QStringLiteral("-1e20"),
            QStringLiteral("-%1").arg(rng.bounded(1000)),
            QStringLiteral("%1.%2").arg(rng.bounded(100000)).arg(rng.bounded(100)),
            QStringLiteral("9e999"),
            QStringLiteral("-9e999"),
            QStringLiteral("(9e999) - (9e999)"),
            QStringLiteral("upper('7')"),
            QStringLiteral("coalesce(null, 1e16)"),
        };
        return forms[rng.bounded(int(std::size(forms)))];
    }

    // The key of a row of the table that the route may change.
    qint64 rowOf(const QString &table) const
    {
        // Only a bill in state 0 is picked, and a line only when its bill is in state 0, so that a
        // refusal comes from the value and not from the state of the bill.
        if (table == u"ss_sale" || table == u"ss_charge")
            return scalar(QStringLiteral("select min(rowid) from %1 where billstate = 0").arg(table))
                .toLongLong();
        if (table == u"ss_saledetail")
            return scalar(
                       QStringLiteral("select min(d.rowid) from ss_saledetail d join ss_sale s on s.saleid = "
                                      "d.saleid where s.billstate = 0"))
                .toLongLong();
        if (table == u"ss_chargedetail")
            return scalar(QStringLiteral("select min(d.rowid) from ss_chargedetail d join ss_charge c on "
                                         "c.chargeid = d.chargeid where c.billstate = 0"))
                .toLongLong();
        // On an empty table min() is NULL and the result is 0, a key that matches no row.
        return scalar(QStringLiteral("select min(rowid) from %1").arg(table)).toLongLong();
    }

    // Takes the first column as the key. write() compares it with the rowid from rowOf(), so both
    // must be the same number, as they are in SQLite for an INTEGER PRIMARY KEY.
    QString keyOf(const QString &table) const { return db->columns(table).constFirst().name; }

    ServerReply write(const StoredColumn &c, const QString &value, bool insert)
    {
        const QString key = keyOf(c.table);
        // Looked up anew for each write, so the row meets the conditions of rowOf() at that
        // moment.
        const qint64 row = rowOf(c.table);
        const Route route = routeOf(c.table);
        if (route == Route::File)
            return file(c, value, insert, row);
        if (route == Route::Record) {
            // An insert sends the column name and the value in separate fields. An update joins
            // them into one fragment such as remark='x' and names the row in the condition. In
            // both, the value is raw SQL text, so the server has to judge expressions as well as
            // literals.
            ServerRequest r(insert ? Endpoint::AA_Insert1 : Endpoint::AA_Update1);
            r.text(QStringLiteral("tbname"), c.table);
            if (insert)
                r.text(QStringLiteral("fldname"), c.name)
                    .text(QStringLiteral("fldcontent"), value)
                    .text(QStringLiteral("condition"), QString())
                    .text(QStringLiteral("repeat"), QString())
                    .text(QStringLiteral("tbid"), key)
                    .number(QStringLiteral("billflag"), 0)
                    .number(QStringLiteral("billid"), 0)
                    .number(QStringLiteral("referbillid"), 0);
            else
                r.text(QStringLiteral("fldcontent"), c.name + u'=' + value)
                    .text(QStringLiteral("checkid"), QString())
                    .text(QStringLiteral("checkfld"), QString())
                    .text(QStringLiteral("condition"), QStringLiteral("%1=%2").arg(key).arg(row));
            return post(r);
        }
        // The prefix covers ss_charge and ss_chargedetail alike, so a line is sent with the right
        // kind of bill.
        const bool receipt = c.table.startsWith(QLatin1String("ss_charge"));
        const QString bill = receipt ? QStringLiteral("ss_charge") : QStringLiteral("ss_sale");
        // A header is its own bill. For a line, the bill's key is read from the line's column of
        // the same name, for example saleid in ss_saledetail.
        const qint64 billId =
            route == Route::BillHeader
                ? row
                : scalar(QStringLiteral("select %1 from %2 where rowid = ?").arg(keyOf(bill), c.table), {row})
                      .toLongLong();
        // Edits an existing bill. The value under test goes either into the master fragment or
        // into a line further down, never both, so a refusal can be traced to one column.
        ServerRequest r(Endpoint::AA_EditBill);
        r.text(QStringLiteral("modalflag"), QStringLiteral("1"))
            .text(QStringLiteral("billflag"), receipt ? QStringLiteral("1") : QStringLiteral("0"))
            .text(QStringLiteral("updateflag"), QStringLiteral("2"))
            .number(QStringLiteral("tbid"), billId)
            .text(QStringLiteral("masterpk"), keyOf(bill))
            .text(QStringLiteral("masterfldname"), QString())
            .text(QStringLiteral("masterfldcontent"),
                  route == Route::BillHeader ? c.name + u'=' + value : QString())
            .text(QStringLiteral("passflag"), QStringLiteral("0"))
            .text(QStringLiteral("picfilecnt"), QStringLiteral("0"))
            .text(QStringLiteral("billid"), QString());
        // A header edit names no detail tables, so the request is complete here.
        if (route == Route::BillHeader) {
            r.text(QStringLiteral("tbcnt"), QStringLiteral("0"));
            return post(r);
        }
        // Exactly one line is touched: the insert and edit counts are 1 and 0 or the other way
        // round, and they must agree with which data field is added below.
        r.text(QStringLiteral("tbcnt"), QStringLiteral("1"))
            .text(QStringLiteral("detailtbname0"), c.table)
            .text(QStringLiteral("insertcnt0"), insert ? QStringLiteral("1") : QStringLiteral("0"))
            .text(QStringLiteral("editcnt0"), insert ? QStringLiteral("0") : QStringLiteral("1"))
            .text(QStringLiteral("delcnt0"), QStringLiteral("0"));
        // An inserted line is an array of five strings and an edited one an array of two, the
        // fragment and the condition that finds the row.
        if (insert)
            r.strings(QStringLiteral("insertdata0"),
                      {c.name, value, key + QStringLiteral("=0"), QString(), key});
        else
            r.strings(QStringLiteral("editdata0"),
                      {c.name + u'=' + value, QStringLiteral("%1=%2").arg(key).arg(row)});
        return post(r);
    }

    // A goods file as the gallery uploads it, the column under test among its row's values;
    // or that column of a stored file's row, as the gallery edits it.
    ServerReply file(const StoredColumn &c, const QString &value, bool insert, qint64 row)
    {
        ServerRequest r(Endpoint::AA_PostFile);
        r.number(QStringLiteral("fileflag"), 0);
        // An edit sends no file data. The name is read from the stored row, so that name and key
        // point to the same file.
        if (!insert)
            return post(
                r.number(QStringLiteral("editflag"), 1)
                    .text(QStringLiteral("filedata"), QString())
                    .text(QStringLiteral("filename"),
                          scalar(QStringLiteral("select filename from aa_picfile where picfileid = ?"), {row})
                              .toString())
                    .text(QStringLiteral("fldname"), c.name)
                    .text(QStringLiteral("fldcontent"), c.name + u'=' + value)
                    .number(QStringLiteral("tbid"), row));
        const QString goods = scalar(QStringLiteral("select min(goodsid) from aa_goods")).toString();
        // The two lists run in parallel. The two refer ids use the lowest goods key, so the new
        // file belongs to goods that exist.
        QStringList names = {QStringLiteral("referbilltype"), QStringLiteral("refermasterid"),
                             QStringLiteral("referdetailid"), QStringLiteral("filetype")};
        QStringList values = {QStringLiteral("0"), goods, goods, QStringLiteral("'.txt'")};
        // A column that is already in the list has its value replaced, because naming it twice
        // would make the insert fail for the wrong reason. For filetype, index 3 changes from
        // '.txt' to the random value; a column such as remark is appended instead.
        if (const qsizetype at = names.indexOf(c.name); at >= 0) {
            values[at] = value;
        } else {
            names.append(c.name);
            values.append(value);
        }
        // The counter is padded to twelve digits, so the first name ends in 000000000001}.txt. It
        // goes up with each upload, refused ones included, so no two uploads of a test share a
        // name.
        return post(r.number(QStringLiteral("editflag"), 0)
                        .text(QStringLiteral("filedata"), QStringLiteral("eA=="))
                        .text(QStringLiteral("filename"), QStringLiteral("{0A1B2C3D-0000-4000-8000-%1}.txt")
                                                              .arg(++m_files, 12, 10, QLatin1Char('0')))
                        .text(QStringLiteral("fldname"), names.join(u','))
                        .text(QStringLiteral("fldcontent"), values.join(u','))
                        .number(QStringLiteral("tbid"), 0));
    }

    // The rows of a table and of the notes, which a bill's triggers write too.
    QString tableDump(const QString &table) const
    {
        // Sorting by rowid makes two dumps of unchanged tables identical, so a plain string
        // comparison is enough.
        return rows(QStringLiteral("select * from %1 order by rowid").arg(table)).join(u'\n') + u'\n' +
               rows(QStringLiteral("select * from ss_sale order by rowid")).join(u'\n');
    }

    // The fixed seed gives the same values on each run, so a failure can be repeated. An extra
    // draw anywhere shifts all the values after it.
    QRandomGenerator rng{51};
    int m_files = 0;
};

TEST_F(StoredValuesTest, EveryStoredValueMeetsItsRuleWhateverIsSent)
{
    const QList<StoredColumn> columns = RuledColumns::of(*db);
    // Guards against a rule list that comes back short, which would let the test pass with little
    // to check.
    ASSERT_GT(columns.size(), 400);
    QString table;
    int refused = 0;
    int kept = 0;
    // Called whenever the loop moves on to another table. The first call comes with an empty name,
    // since no table is finished yet.
    const auto tableEnds = [&](const QString &ended) {
        if (ended.isEmpty())
            return;
        // Every stored value, written now or before, meets its column's rule.
        for (const StoredColumn &c : columns) {
            if (c.table != ended)
                continue;
            // RuledColumns::broken() gives the SQL condition for values that violate the rule, so
            // the count has to be 0.
            const QString broken =
                QStringLiteral("select count(*) from %1 where %2").arg(c.table, RuledColumns::broken(c));
            EXPECT_EQ(count(broken), 0) << str(c.table) << "." << str(c.name);
        }
        // And the table reads as a list.
        MemTable list;
        SrvGetPackData(list, client, 0, ended + QStringLiteral(" a"), QStringLiteral("*"),
                       keyOf(ended) + QStringLiteral(" asc"), 1, QString());
        EXPECT_TRUE(list.isActive()) << str(ended);
        // The list must hold as many rows as the table, so a row that the client could not load
        // would show up here.
        EXPECT_EQ(list.rowCount(), count(QStringLiteral("select count(*) from %1").arg(ended))) << str(ended);
    };
    // A stored file for the edits to change.
    ASSERT_EQ(key(file(StoredColumn{QStringLiteral("aa_picfile"), QStringLiteral("remark"), StoredKind::Text,
                                    false, 255},
                       QStringLiteral("'说明'"), true, 0),
                  "msg"),
              QString());
    // The columns of a table are expected to stand together, so that a change of name marks the
    // end of a table.
    for (const StoredColumn &c : columns) {
        if (c.table != table) {
            tableEnds(table);
            table = c.table;
        }
        // Attempts 0 and 2 edit an existing row, 1 and 3 insert a new one, each with a fresh
        // value.
        for (int attempt = 0; attempt < 4; ++attempt) {
            const QString value = randomValue(c);
            const bool insert = attempt % 2 == 1;
            // Taken right before the write, so rows that earlier attempts stored are part of the
            // state a refusal has to preserve.
            const QString before = tableDump(c.table);
            const ServerReply reply = write(c, value, insert);
            const QString msg = key(reply, "msg");
            // A reply whose msg reads "<missing>" is counted as kept, like one with an empty
            // message. Such a write may change the table; its values are judged when the table
            // ends.
            if (!msg.isEmpty() && msg != u"<missing>") {
                ++refused;
                EXPECT_EQ(tableDump(c.table), before)
                    << str(c.table) << "." << str(c.name) << " = " << str(value.left(80));
            } else {
                ++kept;
            }
        }
    }
    // No further column follows the last table to trigger its checks, so they are started here.
    tableEnds(table);
    // More than 400 columns with four attempts each make over 1600 writes. Both outcomes must be
    // frequent, or the test would prove little: a server that refuses everything would also keep
    // its tables in order.
    EXPECT_GT(refused, 500);
    EXPECT_GT(kept, 200);
}

} // namespace
