/*
 * Fills xt_log with rows of known dates, fixes the server's clock and reads the log back through
 * SrvGetPackData with the conditions that SysLogConditions builds. Most checks compare the rows
 * returned, so the text of a condition and the server's reading of it are tested together. Rows
 * are told apart by their date to the minute and come with the highest logid first.
 */
#include "staff/SysLogConditions.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/RecordRequests.h"
#include "server/sql/ServerClock.h"
#include "tests/staff/StaffFixture.h"

// The system log's conditions as the reference server reads them: each date preset against
// a fixed server clock (weeks from Sunday, around a Sunday), and the keyword search.
namespace {

class SysLogConditionsTest : public StaffFixture
{
protected:
    void SetUp() override
    {
        StaffFixture::SetUp();
        execSql(QStringLiteral("delete from xt_log"));
        // Sunday 2023-08-20 10:00 is now.
        ServerClock::setFixed(QDateTime(QDate(2023, 8, 20), QTime(10, 0)));
        // The dates lie close to the borders of the presets: 08-13 00:00 is the first moment of
        // last week and 08-12 falls before it, while 2023-01-01 00:00 opens this year and
        // 2022-12-31 23:00 belongs to the last.
        const char *days[] = {"2023-08-20 09:00:00",  // today, Sunday: a new week
                              "2023-08-19 23:59:00",  // yesterday, Saturday: last week
                              "2023-08-13 00:00:00",  // last Sunday
                              "2023-08-12 12:00:00",  // the week before
                              "2023-07-31 08:00:00",  // last month
                              "2023-01-01 00:00:00",  // this year
                              "2022-12-31 23:00:00"}; // last year
        // Oldest first, so that the highest logid is the newest row.
        for (const char *day : std::vector<const char *>(std::rbegin(days), std::rend(days)))
            execSql(QStringLiteral("insert into xt_log (billid, logflag, loginflag, opid, opdate, billcode, "
                                   "opcontent) values (0, 0, 0, 1, ?, ?, '登录系统')"),
                    {QLatin1String(day), QLatin1String(day).left(10)});
        // The eighth row goes in last, so it leads every list that holds it. The doubled quotes
        // are SQL for single ones, so the stored text has real quotes around the name.
        execSql(QStringLiteral(
            "insert into xt_log (billid, logflag, loginflag, opid, opdate, billcode, opcontent) "
            "values (1, 2, 0, 2, '2023-08-20 09:30:00', 'SH-1', '审核了客户''张三''的单据')"));
    }
    void TearDown() override
    {
        // The fixed time is set through a static call and would stay in force for later tests if
        // it were not taken back.
        ServerClock::reset();
        StaffFixture::TearDown();
    }
    QStringList read(const QString &condition)
    {
        MemTable t;
        SrvGetPackData(t, client, 0, QStringLiteral("v_xt_log a"), QStringLiteral("*"),
                       QStringLiteral("logid desc"), 1, condition);
        QStringList out;
        const int c = t.fieldIndex(QStringLiteral("opdate"));
        // If the reply has no opdate column the loop is skipped and the list stays empty, so the
        // comparison fails without reading at a negative index.
        for (int r = 0; c >= 0 && r < t.rowCount(); ++r)
            out.append(t.value(r, c).toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")));
        return out;
    }
};

TEST_F(SysLogConditionsTest, EachPresetReadsItsRows)
{
    const struct
    {
        const char16_t *caption;
        QStringList days;
    } cases[] = {
        {u"全部",
         {"2023-08-20 09:30", "2023-08-20 09:00", "2023-08-19 23:59", "2023-08-13 00:00", "2023-08-12 12:00",
          "2023-07-31 08:00", "2023-01-01 00:00", "2022-12-31 23:00"}},
        {u"今日", {"2023-08-20 09:30", "2023-08-20 09:00"}},
        {u"昨日", {"2023-08-19 23:59"}},
        {u"本周", {"2023-08-20 09:30", "2023-08-20 09:00"}},
        {u"上周", {"2023-08-19 23:59", "2023-08-13 00:00"}},
        {u"本月",
         {"2023-08-20 09:30", "2023-08-20 09:00", "2023-08-19 23:59", "2023-08-13 00:00",
          "2023-08-12 12:00"}},
        {u"上月", {"2023-07-31 08:00"}},
        {u"今年",
         {"2023-08-20 09:30", "2023-08-20 09:00", "2023-08-19 23:59", "2023-08-13 00:00", "2023-08-12 12:00",
          "2023-07-31 08:00", "2023-01-01 00:00"}},
        {u"去年", {"2022-12-31 23:00"}},
        {u"别的",
         {"2023-08-20 09:30", "2023-08-20 09:00", "2023-08-19 23:59", "2023-08-13 00:00", "2023-08-12 12:00",
          "2023-07-31 08:00", "2023-01-01 00:00", "2022-12-31 23:00"}},
    };
    // The last caption is no preset and returns the same eight rows as the first one: an unknown
    // name does not filter.
    for (const auto &c : cases)
        EXPECT_EQ(read(SysLogConditions::Preset(QString::fromUtf16(c.caption))), c.days)
            << QString::fromUtf16(c.caption).toStdString();
}

TEST_F(SysLogConditionsTest, TheKeywordFindsQuotesAndAnEmptyOneFindsAll)
{
    EXPECT_EQ(SysLogConditions::Keyword(QString()), QStringLiteral("1=1"));
    // The keyword includes the quotes themselves, so a match shows that they survive the doubling
    // and are compared as plain characters.
    EXPECT_EQ(read(SysLogConditions::Keyword(QStringLiteral("'张三'"))),
              QStringList{QStringLiteral("2023-08-20 09:30")});
    EXPECT_EQ(SysLogConditions::Keyword(QStringLiteral("a'b")),
              QStringLiteral(
                  "(billcode like '%a''b%' or opdate like '%a''b%' or opcontent like '%a''b%' or by_op like "
                  "'%a''b%' or by_opcode like '%a''b%')"));
    EXPECT_EQ(read(SysLogConditions::Keyword(QStringLiteral("SH-1"))).size(), 1);
    // The seven dated rows carry their day in billcode as well as in opdate, so a typed day can
    // match through either column.
    EXPECT_EQ(read(SysLogConditions::Keyword(QStringLiteral("2023-08-19"))),
              QStringList{QStringLiteral("2023-08-19 23:59")});
    EXPECT_EQ(read(SysLogConditions::Keyword(QString())).size(), 8);
}

} // namespace
