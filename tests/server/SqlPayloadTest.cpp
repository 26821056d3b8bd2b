#include "server/SqlPayload.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {
struct PayloadTypeCase
{
    const char *declared;
    const char *dataType;
    int size;
    int precision;
    int scale;
};

void PrintTo(const PayloadTypeCase &c, std::ostream *os)
{
    *os << c.declared << " -> " << c.dataType;
}

class ServerSqlPayloadTypes : public ::testing::TestWithParam<PayloadTypeCase>
{
};
} // namespace

TEST_P(ServerSqlPayloadTypes, MapsDeclaredTypes)
{
    const PayloadTypeCase &c = GetParam();
    const PayloadColumn col = SqlPayload::columnFor(QStringLiteral("c"), QString::fromLatin1(c.declared));
    EXPECT_EQ(col.dataType, QString::fromLatin1(c.dataType)) << c.declared;
    EXPECT_EQ(col.size, c.size) << c.declared;
    EXPECT_EQ(col.precision, c.precision) << c.declared;
    EXPECT_EQ(col.scale, c.scale) << c.declared;
}

INSTANTIATE_TEST_SUITE_P(
    Types, ServerSqlPayloadTypes,
    ::testing::Values(PayloadTypeCase{"INTEGER", "Int32", 0, 0, 0}, PayloadTypeCase{"bigint", "Int64", 0, 0, 0},
                      PayloadTypeCase{"money", "Currency", 0, 0, 0}, PayloadTypeCase{"REAL", "Double", 0, 0, 0},
                      PayloadTypeCase{"float", "Double", 0, 0, 0}, PayloadTypeCase{"numeric", "Double", 0, 0, 0},
                      PayloadTypeCase{"decimal(18, 4)", "FmtBCD", 0, 18, 4},
                      PayloadTypeCase{"varchar(50)", "WideString", 50, 0, 0},
                      PayloadTypeCase{"NVARCHAR (200)", "WideString", 200, 0, 0},
                      PayloadTypeCase{"text", "WideMemo", 0, 0, 0}, PayloadTypeCase{"date", "Date", 0, 0, 0},
                      PayloadTypeCase{"DATETIME", "DateTime", 0, 0, 0}, PayloadTypeCase{"blob", "Blob", 0, 0, 0},
                      PayloadTypeCase{"boolean", "Boolean", 0, 0, 0}, PayloadTypeCase{"", "WideString", 255, 0, 0}));

TEST(ServerSqlPayload, AnEmptyResultStillCarriesItsColumns)
{
    QByteArray stream;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sqlpayload-test"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(
            q.exec(QStringLiteral("create table t (tid integer primary key, Name varchar(10), d date)")));
        ASSERT_TRUE(q.exec(QStringLiteral("select tid, Name, d, tid * 2 as twice from t where 1 = 0")));
        stream = SqlPayload::fromQuery(q, QStringLiteral("t"),
                                       {{"tid", "integer"}, {"name", "varchar(10)"}, {"d", "date"}});
    }
    QSqlDatabase::removeDatabase(QStringLiteral("sqlpayload-test"));

    for (const char *column : {R"("Name":"tid","SourceName":"tid","DataType":"Int32")",
                               R"("Name":"name","SourceName":"name","DataType":"WideString","Size":10)",
                               R"("Name":"d","SourceName":"d","DataType":"Date")", R"("Name":"twice")"})
        EXPECT_TRUE(stream.contains(column)) << column;
    EXPECT_TRUE(stream.contains(R"("RowList":[])"));
}
