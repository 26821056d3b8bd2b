/*
 * Sorts and groups a small table of awkward values through GridModel and checks the row order
 * against one worked out here by plain means. The fixture sets the default locale, fills the
 * table, may filter it and hands it to the model. Each test then sorts the model and compares its
 * rows with referenceOrder, or its display rows with referenceGroupRows, which turns that order
 * into runs under group rows. Both sides number rows as the table's value() does, and write -1 for
 * a group row. Two further tests build larger tables of their own and use the fixture's locale.
 */
#include "platform/data/MemTable.h"
#include "platform/grid/GridModel.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>

// The grid's order against a plain stable sort of the values as the table hands them out
// (nulls first, texts by the collator, numbers by their value), on the values where keys
// made ahead could order otherwise: nulls and empty texts, texts the collator holds equal,
// bytes that are no UTF-8, -0 and 0, integers beyond int, moments before 1970.
namespace {

// The values are column indexes into the table, so they must keep the order of the setColumns list
// below; ColumnCount ends the loop over all columns.
enum GridSortOrderColumn
{
    Text,
    Bytes,
    Whole,
    Large,
    Real,
    Flag,
    Day,
    Moment,
    Clock,
    ColumnCount
};

using Cell = std::optional<QVariant>;

void fillGridSortOrderTable(MemTable &t)
{
    t.setColumns({MemColumn::make(QStringLiteral("text"), FieldDataType::WideString, 40),
                  MemColumn::make(QStringLiteral("bytes"), FieldDataType::Blob),
                  MemColumn::make(QStringLiteral("whole"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("large"), FieldDataType::Int64),
                  MemColumn::make(QStringLiteral("real"), FieldDataType::Double),
                  MemColumn::make(QStringLiteral("flag"), FieldDataType::Boolean),
                  MemColumn::make(QStringLiteral("day"), FieldDataType::Date),
                  MemColumn::make(QStringLiteral("moment"), FieldDataType::DateTime),
                  MemColumn::make(QStringLiteral("clock"), FieldDataType::Time)});
    // From 2^53 on, a double can't hold every integer: big + 1 rounds back to big. The reference
    // compares numbers as doubles, so it ties the two and leaves them in row order.
    const qint64 big = qint64(1) << 53;
    const double inf = std::numeric_limits<double>::infinity();
    const qint64 day0 = QDate(2023, 8, 1).toJulianDay();
    const qint64 msPerDay = 86400000;
    // Put between "a" and "b" it makes a string that is not "ab", yet a locale's collation may
    // rank both the same. Ordering and grouping can then disagree about whether the two are equal.
    const QString zwsp = QString(QChar(0x200B));
    struct Row
    {
        Cell text;
        std::optional<QByteArray> bytes;
        // Held as 64 bits even for the Int32 column, so that a row can carry 2^32 + 5, whose low
        // 32 bits are the 5 of other rows.
        std::optional<qint64> whole, large;
        std::optional<double> real;
        // The clocks include 100 hours and -5 ms, outside a day's 0 to 86399999. The reference
        // takes whatever value() hands out for them.
        std::optional<qint64> flag, day, moment, clock;
    };
    const std::optional<qint64> none;
    // clang-format off
    const Row rows[] = {
        {QStringLiteral("b"), QByteArray("b"), 5, big, 0.0, 1, day0, day0 * msPerDay, 3600000},
        {std::nullopt, std::nullopt, none, none, std::nullopt, none, none, none, none},
        {QString(""), QByteArray(""), 0, big + 1, -0.0, 0, day0 + 1, 0, 0},
        {QStringLiteral("B"), QByteArray("\xff"), (qint64(1) << 32) + 5, -3, -1.5, 1, day0 - 1, -msPerDay, 86399999},
        {QStringLiteral("ab"), QByteArray("\xfe"), -1, 7, inf, 0, day0, day0 * msPerDay + 1, 3600000},
        {QStringLiteral("a") + zwsp + QStringLiteral("b"), QByteArray("ab"), 5, big, -inf, 2, day0, 0, 100 * 3600000LL},
        {QStringLiteral("10"), QByteArray("10"), std::numeric_limits<int>::min(), -3, 1e300, 0, day0 + 1, -1, -5},
        {QStringLiteral("9"), QByteArray("9"), 0, 0, 0.0, 1, none, day0 * msPerDay, 0},
        {QStringLiteral("甲公司"), QString::fromUtf8("甲公司").toUtf8(), 5, big + 1, -0.0, none, day0, none, 3600000},
        {QStringLiteral("乙公司"), QString::fromUtf8("乙公司").toUtf8(), none, 7, 2.5, 1, day0 - 1, 0, none},
        {QStringLiteral("b"), QByteArray("B"), 2, -3, 2.5, 0, day0, day0 * msPerDay, 7},
        {QString(""), std::nullopt, 5, none, -1.5, 1, none, -msPerDay, 7},
        {QStringLiteral("ä"), QByteArray("\xc3\xa4"), 0, big, 0.0, 0, day0 + 1, 1, 3600000},
        {QStringLiteral("A"), QByteArray("a"), -1, 0, -0.0, 1, day0, 0, 0},
    };
    // clang-format on
    for (const Row &r : rows) {
        // Setters work on the row just added. A missing value gets no setter call at all, which is
        // how a null differs from the empty text or empty bytes that are set.
        t.addLoadedRow();
        if (r.text)
            t.setLoadedText(Text, r.text->toString());
        if (r.bytes)
            t.setLoadedBytes(Bytes, QByteArray(*r.bytes));
        const std::pair<int, std::optional<qint64>> ints[] = {{Whole, r.whole},   {Large, r.large},
                                                              {Flag, r.flag},     {Day, r.day},
                                                              {Moment, r.moment}, {Clock, r.clock}};
        for (const auto &[col, v] : ints)
            if (v)
                t.setLoadedInt(col, *v);
        if (r.real)
            t.setLoadedFloat(Real, *r.real);
    }
    t.open();
}

// How the grid has always compared two values of one column.
int gridSortOrderCompare(const QCollator &collator, bool text, const QVariant &a, const QVariant &b)
{
    // Two nulls tie, and a null comes before any value. As referenceOrder negates this result for
    // a descending sort, nulls come last there.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    if (text)
        return collator.compare(a.toString(), b.toString());
    const auto number = [](const QVariant &v) {
        switch (v.typeId()) {
        case QMetaType::QDateTime:
            return double(v.toDateTime().toMSecsSinceEpoch());
        case QMetaType::QDate:
            return double(v.toDate().toJulianDay());
        case QMetaType::QTime:
            return double(v.toTime().msecsSinceStartOfDay());
        case QMetaType::Bool:
            return v.toBool() ? 1.0 : 0.0;
        default:
            return v.toDouble();
        }
    };
    // Neither x < y nor x > y holds for -0 and 0, so they tie, as do big and big + 1 after
    // rounding.
    const double x = number(a), y = number(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

// Bytes count as text too: they are compared through toString() and the collator, and grouped by
// string equality, never by number.
bool gridSortOrderIsText(const MemTable &t, int col)
{
    const StorageClass cls = storageClassOf(t.column(col).kind);
    return cls == StorageClass::Text || cls == StorageClass::Bytes;
}

// Visible table rows ordered by the group columns (ascending), then by the sort column.
std::vector<int> referenceOrder(const MemTable &t, const std::vector<int> &groups, int sortCol,
                                bool descending)
{
    // A default-made collator follows the default locale, so SetUp must have set that before this
    // runs. With numeric mode off, digits compare as characters: "10" comes before "9".
    QCollator collator;
    collator.setNumericMode(false);
    std::vector<int> order(size_t(t.rowCount()));
    for (int i = 0; i < t.rowCount(); ++i)
        order[size_t(i)] = i;
    // The start order is 0, 1, 2 and so on, and the sort is stable, so rows equal in every key
    // stay in table order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        for (int g : groups)
            if (const int c =
                    gridSortOrderCompare(collator, gridSortOrderIsText(t, g), t.value(a, g), t.value(b, g)))
                return c < 0;
        // A negative sortCol means no sort column: the groups alone decide.
        if (sortCol < 0)
            return false;
        int c = gridSortOrderCompare(collator, gridSortOrderIsText(t, sortCol), t.value(a, sortCol),
                                     t.value(b, sortCol));
        // Negating the comparison, rather than reversing the finished list, keeps ties in table
        // order both ways. In the unfiltered table rows 3 and 11 both hold -1.5 in Real, and 3
        // stands before 11 ascending and descending.
        return (descending ? -c : c) < 0;
    });
    return order;
}

// The display rows of one group level: -1 for a group row, else the table row. A group is
// a run of rows whose values are equal (texts as they are, not as collated).
std::vector<int> referenceGroupRows(const MemTable &t, const std::vector<int> &order, int groupCol)
{
    std::vector<int> out;
    const bool text = gridSortOrderIsText(t, groupCol);
    // Only fills a parameter: the call below passes false for text, so the collator is never
    // asked.
    const QCollator collator;
    auto same = [&](int a, int b) {
        const QVariant x = t.value(a, groupCol), y = t.value(b, groupCol);
        if (x.isNull() || y.isNull())
            return x.isNull() == y.isNull();
        // Strings that the collator ties but that differ start separate groups, so one text may
        // head more than one run if such a neighbour falls between its rows.
        if (text)
            return x.toString() == y.toString();
        return gridSortOrderCompare(collator, false, x, y) == 0;
    };
    // Each row is compared with the one before it only. Grouped by Real, the unfiltered order
    // starts 1, 5, 3, 11 (null, -inf, -1.5, -1.5) and gives -1, 1, -1, 5, -1, 3, 11.
    for (size_t i = 0; i < order.size(); ++i) {
        if (i == 0 || !same(order[i - 1], order[i]))
            out.push_back(-1);
        out.push_back(order[i]);
    }
    return out;
}

// Uses the same coding as referenceGroupRows, so the two vectors can be compared directly.
std::vector<int> displayedRows(const GridModel &model)
{
    std::vector<int> out;
    for (int r = 0; r < model.rowCount(); ++r)
        out.push_back(model.rowType(r) == GridModel::RowType::Group ? -1 : model.tableRow(r));
    return out;
}

// Filtered (the view skips rows, so visible and stored rows differ), and the collation of
// the user's locale (the C locale compares code points).
class GridSortOrderTest : public ::testing::TestWithParam<std::tuple<bool, QLocale::Language>>
{
protected:
    void SetUp() override
    {
        // The default locale is process-wide. It is set before anything is sorted, and TearDown
        // puts the C locale back so that later tests don't inherit this one.
        QLocale::setDefault(QLocale(std::get<1>(GetParam())));
        fillGridSortOrderTable(table);
        if (std::get<0>(GetParam())) {
            // Of row numbers 0 to 13 the filter turns down 2, 5, 8 and 11. The deletion comes
            // after it, so it happens in the filtered view.
            table.setFilter(QStringLiteral("not the third"),
                            [](const MemTable &, int row) { return row % 3 != 2; });
            table.setFiltered(true);
            table.setRecNo(2);
            ASSERT_TRUE(table.deleteRow());
        }
        model.setTable(&table);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    // Declared before the model, which is given its address, so that it is destroyed after it.
    MemTable table;
    GridModel model;
};

TEST_P(GridSortOrderTest, EveryColumnBothWaysMatchesAStableSortOfItsValues)
{
    for (int col = 0; col < ColumnCount; ++col) {
        for (bool descending : {false, true}) {
            // One model runs through all the sorts, so each starts from what the last one left.
            // Ties must still come out in table order, not in the previous display order.
            model.sort(col, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            EXPECT_EQ(model.tableRowsInOrder(), referenceOrder(table, {}, col, descending))
                << table.column(col).name.toStdString() << (descending ? " descending" : " ascending");
        }
    }
}

TEST_P(GridSortOrderTest, GroupsMatchRunsOfEqualValuesInTheReferenceOrder)
{
    const std::pair<int, int> cases[] = {{Text, Real},  {Bytes, Whole}, {Real, Text}, {Whole, Moment},
                                         {Large, Flag}, {Flag, Text},   {Day, Clock}, {Moment, -1}};
    for (const auto &[groupCol, sortCol] : cases) {
        for (bool descending : {false, true}) {
            model.setGroupFields({table.column(groupCol).name});
            model.sort(sortCol, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            // The direction applies to the sort column only; groups stay ascending in both passes.
            // With -1 as sort column both passes expect the same rows.
            const std::vector<int> order = referenceOrder(table, {groupCol}, sortCol, descending);
            EXPECT_EQ(displayedRows(model), referenceGroupRows(table, order, groupCol))
                << table.column(groupCol).name.toStdString() << " by " << sortCol
                << (descending ? " descending" : " ascending");
        }
    }
}

// Thousands of distinct texts whose collation keys share their first bytes (codes with one
// prefix, names that differ only late, in case or in accents): the keys' later bytes decide.
TEST_P(GridSortOrderTest, ManyDistinctTextsThatDifferLateMatchTheCollator)
{
    MemTable many;
    many.setColumns({MemColumn::make(QStringLiteral("code"), FieldDataType::WideString, 40)});
    const QString stems[] = {QStringLiteral("SP"), QStringLiteral("sp"), QStringLiteral("华联超市朝阳店"),
                             QStringLiteral("Éclair-"), QStringLiteral("eclair-"), QString()};
    // A fixed seed and wrapping 32-bit arithmetic give the same rows on every run. The first step
    // yields 3554416254, hence stem 0 and n = 477: "SP000477".
    quint32 seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245 + 12345;
        const QString &stem = stems[(seed >> 8) % std::size(stems)];
        const int n = int((seed >> 12) % 700);
        many.addLoadedRow();
        if ((seed >> 20) % 50 == 0)
            continue; // a null now and then
        QString code = stem + QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        // Every seventh number gets a letter at the end, as in "SP000007a", so lengths differ as
        // well.
        if (n % 7 == 0)
            code += QLatin1Char('a');
        many.setLoadedText(0, std::move(code));
    }
    many.open();
    GridModel m;
    m.setTable(&many);
    for (bool descending : {false, true}) {
        m.sort(0, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
        EXPECT_EQ(m.tableRowsInOrder(), referenceOrder(many, {}, 0, descending))
            << (descending ? "descending" : "ascending");
    }
    m.setGroupFields({QStringLiteral("code")});
    // Drops the sort column left by the loop above, so that rows within a group fall back to table
    // order.
    m.sort(-1, Qt::AscendingOrder);
    EXPECT_EQ(displayedRows(m), referenceGroupRows(many, referenceOrder(many, {0}, -1, false), 0));
}

// The work buffers a sort leaves behind serve the next one: a smaller table after a larger
// one, by texts and by numbers, orders as it would in a fresh grid.
TEST_P(GridSortOrderTest, ASortAfterALargerOneOrdersAsAFreshOne)
{
    MemTable large;
    large.setColumns({MemColumn::make(QStringLiteral("text"), FieldDataType::WideString, 40),
                      MemColumn::make(QStringLiteral("real"), FieldDataType::Double)});
    for (int i = 0; i < 5000; ++i) {
        large.addLoadedRow();
        // 5003 is prime and i stays below it, so all 5000 texts differ. The numbers in the next
        // column repeat once: rows 0 and 4999 both get -2500, a tie at the far ends of the table.
        large.setLoadedText(0, QStringLiteral("客户%1").arg((i * 7919) % 5003));
        large.setLoadedFloat(1, double((i * 104729) % 4999) - 2500);
    }
    large.open();
    GridModel m;
    // The second round also takes the model from the small table back to the large one.
    for (int round = 0; round < 2; ++round) {
        for (const auto &[t, columns] : {std::pair<MemTable *, std::vector<int>>{&large, {0, 1}},
                                         std::pair<MemTable *, std::vector<int>>{&table, {Text, Real}}}) {
            m.setTable(t);
            for (int col : columns)
                for (bool descending : {false, true}) {
                    m.sort(col, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
                    EXPECT_EQ(m.tableRowsInOrder(), referenceOrder(*t, {}, col, descending))
                        << t->rowCount() << " rows by " << col << (descending ? " descending" : "");
                }
        }
    }
}

// Two filter settings times two languages: each test above runs four times.
INSTANTIATE_TEST_SUITE_P(GridSortOrder, GridSortOrderTest,
                         ::testing::Combine(::testing::Bool(),
                                            ::testing::Values(QLocale::C, QLocale::Chinese)));

} // namespace
