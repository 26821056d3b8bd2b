#include "server/net/RequestDispatcher.h"
#include "server/rules/WritePolicy.h"
#include "server/store/ServerDatabase.h"
#include "server/store/ServerSettings.h"
#include "server/store/SessionStore.h"
#include "tests/support/DemoDatabaseFile.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The write policy names every table of the schema: a table added without an entry, or
// whose key is not the one the policy names, keeps the server from starting.
namespace {

struct Change
{
    const char *name;
    const char *sql;
    const char *named; // the table the refusal names; empty: the server starts
};

const Change kChanges[] = {
    {"the schema as it is", "select 1", ""},
    {"a table added", "create table aa_extra (extraid integer primary key, name varchar(50))", "aa_extra"},
    {"a table of two keys", "create table aa_pair (a integer, b integer, primary key (a, b))", "aa_pair"},
    {"a table whose key is another", "alter table aa_unit rename column unitid to unitno", "aa_unit"},
};

TEST(ServerWritePolicy, EveryTableOfTheSchemaHasAnEntry)
{
    for (const Change &c : kChanges) {
        QTemporaryDir dir;
        ServerSettings settings;
        settings.databaseFile = dir.filePath(QStringLiteral("policy.sqlite"));
        settings.cheapDemoHashes = true;
        QString error;
        ASSERT_TRUE(DemoDatabaseFile::copyTo(settings.databaseFile, settings, &error)) << error.toStdString();
        {
            ServerDatabase db(settings.databaseFile);
            ASSERT_TRUE(db.open(&error)) << error.toStdString();
            QSqlQuery q(db.database());
            ASSERT_TRUE(q.exec(QString::fromUtf8(c.sql))) << c.name;
            EXPECT_EQ(WritePolicy::tablesWithoutEntry(WritePolicy::schemaKeys(db.database())),
                      *c.named ? QStringList{QString::fromUtf8(c.named)} : QStringList())
                << c.name;
        }
        SessionStore sessions;
        RequestDispatcher dispatcher(settings, sessions);
        error.clear();
        EXPECT_EQ(dispatcher.open(&error), !*c.named) << c.name;
        EXPECT_EQ(error.contains(QString::fromUtf8(c.named)), true) << c.name << ": " << error.toStdString();
    }
}

} // namespace
