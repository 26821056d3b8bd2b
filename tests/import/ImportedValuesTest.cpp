// Random cells under every field of the goods and customer imports, sent as the import
// sends a sheet row (AA_InputData/): texts of every length and with every control
// character, numbers as text, huge and non-finite numbers. Whatever the server answers,
// every stored goods and customer value meets its column's rule afterwards, a refused row
// leaves the database as it was, and both tables still read as the lists the client loads.
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "import/InputFields.h"
#include "tests/integration/EndpointFixture.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/RuledColumns.h"

#include <QRandomGenerator>

namespace {

// Drives the endpoint directly, without the import window: for each import flag and each of its
// fields it posts rows in which one cell is random and the rest are fixed. Each post is sorted
// into kept or refused by the reply's msg, and a refusal is checked at once against a dump taken
// just before it. The column rules and the packed lists are checked once, after the last post,
// over whatever has piled up in the database by then.
class ImportedValuesTest : public EndpointFixture
{
protected:
    // One random cell, as a spreadsheet's text.
    QString randomCell()
    {
        const auto text = [&](int n) { return RuledColumns::randomText(rng, n); };
        static const char16_t controls[] = {1, 7, 8, 9, 10, 11, 12, 13, 27, 31, 127};
        // Mostly neighbouring pairs such as 20 and 21 or 255 and 256, so a limit at the lower
        // number is met both exactly and one past it.
        const int lengths[] = {20, 21, 50, 51, 100, 101, 200, 201, 255, 256, 400};
        switch (rng.bounded(4)) {
        case 0:
            return text(lengths[rng.bounded(int(std::size(lengths)))]);
        case 1:
            return text(2) + QChar(controls[rng.bounded(int(std::size(controls)))]) + text(2);
        case 2: {
            static const char *const numbers[] = {"1e305", "-1e305", "9e999", "-9e999", "NaN",  "inf",
                                                  "1e16",  "-5",     " 12",   "12abc",  "0x10", "2147483648"};
            // 1e305 still fits a double while 9e999 overflows to infinity, and 2147483648 is one
            // more than a signed 32-bit integer holds.
            return QString::fromLatin1(numbers[rng.bounded(int(std::size(numbers)))]);
        }
        default:
            // The second part is not padded: 512 and 7 give "512.7", not "512.07".
            return QString::number(rng.bounded(100000)) + u'.' + QString::number(rng.bounded(100));
        }
    }

    QString tablesDump() const
    {
        // Ordering by rowid keeps the row order fixed, so two dumps can be compared as plain
        // strings.
        return rows(QStringLiteral("select * from aa_goods order by rowid")).join(u'\n') + u'\n' +
               rows(QStringLiteral("select * from aa_company order by rowid")).join(u'\n');
    }

    // The fixed seed makes a run draw the same sequence again, so a failing cell can be
    // reproduced.
    QRandomGenerator rng{55};
};

TEST_F(ImportedValuesTest, EveryImportedValueMeetsItsRuleWhateverTheSheetHolds)
{
    int refused = 0;
    int kept = 0;
    // Runs on across all three flags; restarting it would repeat codes, and a row could then be
    // refused for its code instead of for the cell under test.
    int serial = 0;
    for (const int inflag : {InputFields::GoodsInsert, InputFields::GoodsUpsert, InputFields::Customers}) {
        const QStringList fields = InputFields::keys(inflag);
        for (const QString &field : fields) {
            for (int attempt = 0; attempt < 3; ++attempt) {
                // The required fields valid, the field under test random.
                QStringList cells;
                for (const QString &f : fields) {
                    // Tested first, so that a required field also gets its random cell when its
                    // turn comes.
                    if (f == field)
                        cells.append(randomCell());
                    else if (f.startsWith(u'*') && f.endsWith(QStringLiteral("编号")))
                        cells.append(QStringLiteral("IV%1").arg(++serial));
                    else if (f.startsWith(u'*'))
                        cells.append(QStringLiteral("导入%1").arg(serial));
                    else
                        cells.append(QString());
                }
                const QString before = tablesDump();
                // Every key is sent, empty cells included, so fields and cells have equal length
                // and pair up by index.
                const ServerReply reply = post(ServerRequest(Endpoint::AA_InputData)
                                                   .number(QStringLiteral("inflag"), inflag)
                                                   .number(QStringLiteral("fldcnt"), fields.size())
                                                   .number(QStringLiteral("rowindex"), 2)
                                                   .strings(QStringLiteral("inputfld"), fields)
                                                   .strings(QStringLiteral("inputdata"), cells));
                // A refused row must still be an ok reply; the refusal itself is told by a
                // non-empty msg.
                ASSERT_TRUE(reply.ok()) << str(field);
                if (key(reply, "msg").isEmpty()) {
                    ++kept;
                } else {
                    ++refused;
                    EXPECT_EQ(tablesDump(), before)
                        << str(field) << " = " << str(cells.at(fields.indexOf(field)).left(80));
                }
            }
        }
    }
    for (const RuledColumns::Column &c : RuledColumns::of(*db)) {
        if (c.table != u"aa_goods" && c.table != u"aa_company")
            continue;
        EXPECT_EQ(
            count(QStringLiteral("select count(*) from %1 where %2").arg(c.table, RuledColumns::broken(c))),
            0)
            << str(c.table) << "." << str(c.name);
    }
    // Inside this loop the name key is the id column and hides the fixture's key() used above.
    for (const auto &[table, key] :
         {std::pair{"aa_goods", "goodsid"}, std::pair{"aa_company", "companyid"}}) {
        MemTable list;
        SrvGetPackData(list, client, 0, QLatin1String(table) + QStringLiteral(" a"), QStringLiteral("*"),
                       QLatin1String(key) + QStringLiteral(" asc"), 1, QString());
        EXPECT_TRUE(list.isActive()) << table;
        EXPECT_EQ(list.rowCount(), count(QStringLiteral("select count(*) from %1").arg(QLatin1String(table))))
            << table;
    }
    // Guards against an empty pass: if nearly every row were refused, or nearly every one kept,
    // the checks above would prove little.
    EXPECT_GT(refused, 20);
    EXPECT_GT(kept, 20);
}

} // namespace
