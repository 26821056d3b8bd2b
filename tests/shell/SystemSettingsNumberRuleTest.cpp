/*
 * Checks how the example of a bill number is put together from a mark, a date part, a separator
 * and a serial. The first tests call the rule's functions with plain texts: one builds the
 * example, two replace unknown date parts and serials by defaults. The last test runs the whole
 * rule on a table row in edit, where the replaced values are written back first and the example is
 * computed from them. The date is a fixed one, handed in directly or set on the clock, so the
 * expected texts hold on any day.
 */
#include "core/runtime/Clock.h"
#include "platform/data/MemTable.h"
#include "shell/BillNumberRule.h"

#include <gtest/gtest.h>

namespace {

// Month and day have one digit each, so a missing leading zero would show in the examples.
const QDate kDay(2023, 8, 7);

// One call of BillNumberRule::example() with its expected result; the texts are UTF-8 and are
// converted in the loop.
struct ExampleCase
{
    const char *mark;
    const char *codeType;
    const char *separator;
    const char *startNo;
    // Decides about the inside of the date alone: SH-2023-08-07-0001 with it, SH-20230807-0001
    // without. The separators around the date stay in both cases.
    bool dateSeparator;
    const char *example;
};

// 自定义 has no date, and its separator then stands once, as in KH-0001. An empty mark keeps the
// separator behind it, as in -20230807-0001, and an empty separator leaves the date unbroken even
// when the flag is set.
TEST(SystemSettingsNumberRule, ExampleOfEachDatePart)
{
    const ExampleCase cases[] = {
        {"SH", "年月日", "-", "0001", true, "SH-2023-08-07-0001"},
        {"SH", "年月日", "-", "0001", false, "SH-20230807-0001"},
        {"SH", "年月日", "", "0001", true, "SH202308070001"},
        {"SH", "月年", ".", "0001", false, "SH.082023.0001"},
        {"SH", "月年", ".", "0001", true, "SH.08.2023.0001"},
        {"SK", "年", "-", "01", true, "SK-2023-01"}, // the year alone has no inner separator
        {"SK", "年月", "-", "001", true, "SK-2023-08-001"},
        {"SK", "年月", "-", "001", false, "SK-202308-001"},
        {"SK", "月日年", "-", "00000001", true, "SK-08-07-2023-00000001"},
        {"SK", "月日年", "", "00000001", false,
         "SK08072023"
         "00000001"},
        {"KH", "自定义", "", "0001", true, "KH0001"},
        {"KH", "自定义", "-", "0001", true, "KH-0001"},
        {"", "年月日", "-", "0001", false, "-20230807-0001"},
    };
    for (const ExampleCase &c : cases)
        EXPECT_EQ(BillNumberRule::example(QString::fromUtf8(c.mark), QString::fromUtf8(c.codeType),
                                          QString::fromUtf8(c.separator), QString::fromUtf8(c.startNo),
                                          c.dateSeparator, kDay),
                  QString::fromUtf8(c.example))
            << c.codeType << " " << c.separator << " " << c.dateSeparator;
}

// The typed date part has to match a known one exactly; a trailing blank is enough to turn 年月 into
// 自定义.
TEST(SystemSettingsNumberRule, UnknownDatePartsAndSerialsAreReplaced)
{
    const struct
    {
        const char *typed;
        const char *codeType;
    } codeTypes[] = {{"年", "年"},         {"年月", "年月"},     {"月年", "月年"},   {"年月日", "年月日"},
                     {"月日年", "月日年"}, {"自定义", "自定义"}, {"年年", "自定义"}, {"", "自定义"},
                     {"年月 ", "自定义"},  {"日", "自定义"}};
    for (const auto &c : codeTypes)
        EXPECT_EQ(BillNumberRule::normalizedCodeType(QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.codeType))
            << c.typed;

    // A serial is kept when it is zeros followed by a 1, two to eight digits long. The single 1 is
    // too short, nine digits are too long and 0002 ends wrongly, so all three become 0001.
    const struct
    {
        const char *typed;
        const char *startNo;
    } startNos[] = {
        {"01", "01"},         {"001", "001"},         {"0001", "0001"},         {"00001", "00001"},
        {"000001", "000001"}, {"0000001", "0000001"}, {"00000001", "00000001"}, {"1", "0001"},
        {"", "0001"},         {"000000001", "0001"},  {"0002", "0001"},         {"abc", "0001"}};
    for (const auto &c : startNos)
        EXPECT_EQ(BillNumberRule::normalizedStartNo(QString::fromUtf8(c.typed)), QString::fromUtf8(c.startNo))
            << c.typed;
}

// The before-post rule on a row of the rule table, on today's date from the clock; NULL
// cells (a rule the server left empty) count as empty texts.
TEST(SystemSettingsNumberRule, BeforePostMendsTheRowAndComputesTheExample)
{
    // One minute before midnight still has to give this day's date.
    Clock::setFixed(QDateTime(kDay, QTime(23, 59)));
    MemTable t;
    t.setColumns({MemColumn::make(QStringLiteral("billconfigid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("billmark"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("codetype"), FieldDataType::WideString, 20),
                  MemColumn::make(QStringLiteral("separator"), FieldDataType::WideString, 10),
                  MemColumn::make(QStringLiteral("startno"), FieldDataType::WideString, 10),
                  MemColumn::make(QStringLiteral("dateseparator"), FieldDataType::Boolean),
                  MemColumn::make(QStringLiteral("example"), FieldDataType::WideString, 100)});
    t.open();
    t.append();
    // The separator and its flag are not set and stay NULL, so the first example is SH0001 with
    // nothing between the parts.
    t.setFieldValue(QStringLiteral("billmark"), QStringLiteral("SH"));
    t.setFieldValue(QStringLiteral("codetype"), QStringLiteral("年年"));
    t.setFieldValue(QStringLiteral("startno"), QStringLiteral("1"));
    BillNumberRule::applyToEditRow(t);
    EXPECT_EQ(t.fieldValue(QStringLiteral("codetype")).toString(), QStringLiteral("自定义"));
    EXPECT_EQ(t.fieldValue(QStringLiteral("startno")).toString(), QStringLiteral("0001"));
    EXPECT_EQ(t.fieldValue(QStringLiteral("example")).toString(), QStringLiteral("SH0001"));

    // The row is still in edit and keeps the serial 0001 from the first pass, so the second pass
    // needs just the new date part and separators.
    t.setFieldValue(QStringLiteral("codetype"), QStringLiteral("年月日"));
    t.setFieldValue(QStringLiteral("separator"), QStringLiteral("-"));
    t.setFieldValue(QStringLiteral("dateseparator"), true);
    BillNumberRule::applyToEditRow(t);
    EXPECT_EQ(t.fieldValue(QStringLiteral("example")).toString(), QStringLiteral("SH-2023-08-07-0001"));
    t.post();
    // The fixed time is set through a static call and would otherwise stay for the tests that
    // follow.
    Clock::clearFixed();
}

} // namespace
