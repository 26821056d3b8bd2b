#include "server/rules/KeptColumns.h"
#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

// While an upgrade works the kept values out, a statement that reads a note's stored key or
// outstanding amount works them out instead, whatever name it gives the notes table; a read
// through another view, a trigger's own row, a write and any other statement stay as they
// are.
namespace {

struct InterimCase
{
    const char *statement;
    const char *workedOut; // the rows whose reads are worked out ("" for none)
};

const InterimCase kCases[] = {
    {"create view a as select s.companykey from ss_sale s", "s"},
    {"create view a as select n.d_rveamt from ss_sale as n", "n"},
    {"create view a as select ss_sale.companykey from ss_sale", "ss_sale"},
    {"create view a as select x.d_rveamt from ss_chargedetail d join ss_sale x on x.saleid = d.referbillid",
     "x"},
    {"create view a as select v.d_rveamt, v.companyid from v_ss_sale v", ""},
    {"create trigger t after update on ss_sale begin select new.companykey, old.d_rveamt; end", ""},
    {"create trigger t after update on ss_sale begin update ss_sale set d_rveamt = 0 where companykey = 1; "
     "end",
     ""},
    {"create index i on ss_sale (companykey)", ""},
    {"select s.companykey from ss_sale s", ""},
};

TEST(KeptColumnsTest, AnInterimStatementWorksOutTheStoredValuesItReads)
{
    for (const InterimCase &c : kCases) {
        const QString statement = QLatin1String(c.statement);
        const QString interim = KeptColumns::interim(statement);
        const QString row = QLatin1String(c.workedOut);
        if (row.isEmpty()) {
            EXPECT_EQ(str(interim), str(statement));
            continue;
        }
        EXPECT_NE(str(interim), str(statement));
        for (const char *column : {"companykey", "d_rveamt"}) {
            if (statement.contains(row + u'.' + QLatin1String(column))) {
                EXPECT_TRUE(interim.contains(KeptColumns::workedOut(row, QLatin1String(column))))
                    << c.statement << "\n"
                    << str(interim);
            }
        }
    }
}

} // namespace
