/*
 * Checks how bill numbers are put together from a configured rule, the date and a serial. The date
 * part is tested alone from a table; the rest runs against a temporary database with the clock
 * held at 2023-08-07. Those tests set a rule, store some bill codes and compare the next number
 * proposed. Asking for a number does not store it, so the serial moves on when a test inserts the
 * code itself.
 */
#include "server/endpoints/BillNumbers.h"
#include "server/endpoints/EndpointContext.h"
#include "server/rules/SqlAuthorizer.h"
#include "server/sql/ServerClock.h"
#include "server/sql/SqlTranslator.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"

#include <QDateTime>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One rule and the date part it must give for 2023-08-07. The separator takes effect when
// dateseparator is set and there are at least two parts to join: year and month give 2023-08, the
// year alone stays 2023.
struct DateCase
{
    const char16_t *codetype;
    const char *separator;
    bool dateseparator;
    const char *expected;
};

TEST(BillNumbers, DatePartOfEachCodeType)
{
    const DateCase cases[] = {
        {u"年月日", "-", true, "2023-08-07"},
        {u"年月日", "-", false, "20230807"},
        {u"月年", ".", false, "082023"},
        {u"月年", ".", true, "08.2023"},
        {u"年", "-", true, "2023"},
        {u"年月", "-", true, "2023-08"},
        {u"月日年", "/", true, "08/07/2023"},
        {u"自定义", "-", true, ""},
        {u"年年", "-", true, ""},
    };
    for (const DateCase &c : cases) {
        BillNumbers::Rule r;
        r.codetype = QString::fromUtf16(c.codetype);
        r.separator = QLatin1String(c.separator);
        r.dateseparator = c.dateseparator;
        EXPECT_EQ(BillNumbers::datePart(r, QDate(2023, 8, 7)), QLatin1String(c.expected))
            << QString::fromUtf16(c.codetype).toStdString();
    }
}

class BillNumbersInDatabase : public ::testing::Test
{
protected:
    // Staff member 7 belongs to department 1 with the mark XS, which is what the department test
    // relies on.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(db.open(&error)) << error.toStdString();
        ServerClock::setFixed(QDateTime(QDate(2023, 8, 7), QTime(10, 0)));
        exec(QStringLiteral(
            "insert into aa_department (departmentid, name, billmark) values (1, 'sales', 'XS')"));
        exec(QStringLiteral("insert into aa_staff (staffid, name, departmentid) values (7, 'op', 1)"));
    }
    // The fixed time is set through a static call and outlives the fixture, so it has to be undone
    // for later tests. GoogleTest runs this even when SetUp fails.
    void TearDown() override { ServerClock::reset(); }

    // Binds the values to the question marks in order. A failed assertion leaves this function but
    // not the calling test, which carries on with the failure recorded.
    void exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(db.database());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    // Changes the existing row for this bill type and inserts none. Without that row the update
    // would succeed without effect, and the numbers would follow the defaults instead.
    void rule(const QString &codetype, const QString &separator, bool dateseparator, const QString &startno,
              bool notype = false, bool department = false)
    {
        exec(
            QStringLiteral(
                "update xt_billconfig set billmark = 'SH', codetype = ?, separator = ?, dateseparator = ?, "
                "startno = ?, notype = ?, departmentlimit = ? where billtype = ?"),
            {codetype, separator, dateseparator, startno, notype, department, QString::fromUtf16(u"送货单")});
    }
    void bill(const QString &code)
    {
        exec(QStringLiteral("insert into ss_sale (billcode) values (?)"), {code});
    }
    // Passes X as the mark to use when the bill type has no row. A missing result becomes a text
    // that matches no expected number.
    QString next(qint64 op = 0)
    {
        return BillNumbers::next(context, QString::fromUtf16(u"送货单"), QStringLiteral("X"),
                                 QStringLiteral("ss_sale"), QStringLiteral("billcode"), op, nullptr)
            .value_or(QStringLiteral("<failed>"));
    }

    QTemporaryDir dir;
    // Members are created in this order and destroyed in reverse: the database needs the directory
    // for its path, and the context needs the four objects before it.
    ServerDatabase db{dir.filePath(QStringLiteral("n.sqlite"))};
    SqlTranslator translator;
    SqlAuthorizer authorizer;
    ServerSettings settings;
    EndpointContext context{db, translator, authorizer, settings};
};

TEST_F(BillNumbersInDatabase, TheSettingsExamplesAreTheFirstNumbers)
{
    // No bills are stored in this test, so each call starts again from the start number of its
    // rule.
    rule(QString::fromUtf16(u"年月日"), QStringLiteral("-"), true, QStringLiteral("0001"));
    EXPECT_EQ(next(), QStringLiteral("SH-2023-08-07-0001"));
    rule(QString::fromUtf16(u"年月日"), QStringLiteral("-"), false, QStringLiteral("0001"));
    EXPECT_EQ(next(), QStringLiteral("SH-20230807-0001"));
    rule(QString::fromUtf16(u"年月日"), QStringLiteral(""), false, QStringLiteral("0001"));
    EXPECT_EQ(next(), QStringLiteral("SH202308070001"));
    rule(QString::fromUtf16(u"月年"), QStringLiteral("."), false, QStringLiteral("0001"));
    EXPECT_EQ(next(), QStringLiteral("SH.082023.0001"));
    rule(QString::fromUtf16(u"自定义"), QStringLiteral("-"), false, QStringLiteral("001"));
    // A custom type has no date part, and the serial is as wide as the start number, here three
    // digits.
    EXPECT_EQ(next(), QStringLiteral("SH-001"));
}

TEST_F(BillNumbersInDatabase, TheSerialRunsOnAcrossDatesUnlessPerDay)
{
    bill(QStringLiteral("SH-20230806-0005"));
    bill(QStringLiteral("SH-20230806-00x9")); // not a serial
    bill(QStringLiteral("OTHER-0042"));
    rule(QString::fromUtf16(u"年月日"), QStringLiteral("-"), false, QStringLiteral("0001"));
    // The 0005 of the day before counts, as the serial runs on over dates. The 0042 does not,
    // since it has another mark.
    EXPECT_EQ(next(), QStringLiteral("SH-20230807-0006"));
    rule(QString::fromUtf16(u"年月日"), QStringLiteral("-"), false, QStringLiteral("0001"), true);
    // Now just codes with today's date count, and there are none yet, so the start number is used.
    // Once 0001 is stored, the next is 0002.
    EXPECT_EQ(next(), QStringLiteral("SH-20230807-0001"));
    bill(QStringLiteral("SH-20230807-0001"));
    EXPECT_EQ(next(), QStringLiteral("SH-20230807-0002"));
    // A start above the serials in use wins.
    rule(QString::fromUtf16(u"年月日"), QStringLiteral("-"), false, QStringLiteral("0100"), true);
    EXPECT_EQ(next(), QStringLiteral("SH-20230807-0100"));
}

TEST_F(BillNumbersInDatabase, DepartmentsHaveTheirOwnSerials)
{
    bill(QStringLiteral("SH-20230807-0009"));
    rule(QString::fromUtf16(u"年月日"), QStringLiteral("-"), false, QStringLiteral("0001"), false, true);
    // The department mark becomes part of the number, and the stored 0009 without it does not
    // count towards this series.
    EXPECT_EQ(next(7), QStringLiteral("SH-XS-20230807-0001"));
    EXPECT_EQ(next(0), QStringLiteral("SH-20230807-0010")); // no operator, no department
}

TEST_F(BillNumbersInDatabase, AKindWithoutItsRowUsesTheDefaults)
{
    exec(QStringLiteral("delete from xt_billconfig"));
    // The defaults are the passed mark and a four-digit serial, with neither date nor separator.
    EXPECT_EQ(next(), QStringLiteral("X0001"));
}

} // namespace
