/*
 * Runs two text helpers over tables of UTF-16 literals, covering out-of-range positions, empty
 * text and characters beyond ASCII.
 */
#include "core/session/TextHelpers.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(TextHelpers, SubText)
{
    struct Case
    {
        const char16_t *text;
        int index;
        int count;
        const char16_t *expected;
    };
    // Positions count from 1: index 3 with count 2 of abcdef gives cd. An index below 1 acts as 1
    // without shortening the count, so -5 with 2 still gives ab. A count past the end is cut, and
    // INT_MAX guards against overflow when index and count are added.
    const Case cases[] = {
        {u"abcdef", 1, 3, u"abc"},         {u"abcdef", 3, 2, u"cd"}, {u"abcdef", 5, 10, u"ef"},
        {u"abcdef", 6, 1, u"f"},           {u"abcdef", 7, 1, u""},   {u"abcdef", 0, 2, u"ab"},
        {u"abcdef", -5, 2, u"ab"},         {u"abcdef", 2, 0, u""},   {u"abcdef", 2, -1, u""},
        {u"abcdef", 2, INT_MAX, u"bcdef"}, {u"", 1, 1, u""},         {u"送货单据", 2, 2, u"货单"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << "," << c.count);
        EXPECT_EQ(SubText(QString::fromUtf16(c.text), c.index, c.count), QString::fromUtf16(c.expected));
    }
}

TEST(TextHelpers, DropLastChar)
{
    struct Case
    {
        const char16_t *text;
        const char16_t *expected;
    };
    const Case cases[] = {
        {u"a,b,", u"a,b"},      {u",", u""}, {u"", u""}, {u"名称,", u"名称"},
        {u"a\U0001F600", u"a"}, // a whole character outside the BMP, not half of it
    };
    for (const Case &c : cases)
        EXPECT_EQ(DropLastChar(QString::fromUtf16(c.text)), QString::fromUtf16(c.expected));
}

} // namespace
