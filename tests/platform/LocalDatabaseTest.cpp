/*
 * Exercises LocalDatabase and CopySqlResult against real SQLite files in a temporary folder. The
 * fixture writes two files told apart by one stored number, 1 in a.db and 2 in b.db, and defines a
 * single name on the first. The tests ask for connections by that name and read the number back to
 * learn which file they reached, from which thread. The copy test goes on from such a connection
 * through a query into a MemTable.
 */
#include "platform/data/LocalDatabase.h"
#include "platform/data/MemTable.h"
#include "platform/data/SqlResultCopy.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

class LocalDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeDatabase(QStringLiteral("a.db"), 1);
        makeDatabase(QStringLiteral("b.db"), 2);
        LocalDatabase::define(name, dir.filePath(QStringLiteral("a.db")));
    }
    void TearDown() override
    {
        LocalDatabase::disconnectThread();
        LocalDatabase::undefine(name);
    }

    // A database whose table t holds one row with the given mark.
    void makeDatabase(const QString &file, int mark)
    {
        // The connection name is taken from the file name, so the two calls in SetUp register two
        // different entries in Qt's process-wide list of connections.
        const QString scratch = QStringLiteral("scratch-") + file;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), scratch);
            db.setDatabaseName(dir.filePath(file));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("create table t (mark integer)")));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into t values (%1)").arg(mark)));
        }
        // Runs after the inner scope has destroyed the query and the handle: Qt warns, and leaves
        // the connection's users broken, when a connection is removed while still in use.
        QSqlDatabase::removeDatabase(scratch);
    }
    // Gives -1 when the query fails or finds no row, a number neither file holds, so a failed read
    // cannot pass for a match.
    static int mark(QSqlDatabase db)
    {
        QSqlQuery q(db);
        return q.exec(QStringLiteral("select mark from t")) && q.next() ? q.value(0).toInt() : -1;
    }

    QTemporaryDir dir;
    const QString name = QStringLiteral("local-test");
};

TEST_F(LocalDatabaseTest, OneConnectionPerThreadAndDefinition)
{
    QSqlDatabase first = LocalDatabase::connection(name);
    ASSERT_TRUE(first.isOpen());
    EXPECT_EQ(mark(first), 1);
    EXPECT_EQ(LocalDatabase::connection(name).connectionName(), first.connectionName());

    QString other;
    bool otherWorked = false;
    std::thread t([&] {
        QSqlDatabase db = LocalDatabase::connection(name);
        other = db.connectionName();
        otherWorked = mark(db) == 1;
    });
    // The join orders the thread's writes to the two captured variables before the reads below,
    // and puts the check that its connection is gone after the thread's end.
    t.join();
    EXPECT_TRUE(otherWorked);
    EXPECT_NE(other, first.connectionName());
    // The thread's connection went with the thread.
    EXPECT_FALSE(QSqlDatabase::contains(other));
    EXPECT_TRUE(QSqlDatabase::contains(first.connectionName()));
}

TEST_F(LocalDatabaseTest, ARedefinedNameReopensOnTheNewFile)
{
    // Opens a connection on a.db first, so that the call after the new definition has an old
    // connection to replace.
    EXPECT_EQ(mark(LocalDatabase::connection(name)), 1);
    LocalDatabase::define(name, dir.filePath(QStringLiteral("b.db")));
    EXPECT_EQ(mark(LocalDatabase::connection(name)), 2);
}

TEST_F(LocalDatabaseTest, RefusesWhatIsNoDatabaseAndNeverMakesAFile)
{
    QFile text(dir.filePath(QStringLiteral("text.db")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("hello\n");
    text.close();
    const std::pair<const char *, QString> cases[] = {
        {"unknown name", QString()},
        {"missing file", dir.filePath(QStringLiteral("missing.db"))},
        {"text file", dir.filePath(QStringLiteral("text.db"))},
        {"folder", dir.path()},
    };
    for (const auto &[what, file] : cases) {
        const QString def = QStringLiteral("bad-") + QLatin1String(what);
        // An empty path stands for the case in which the name is never defined at all.
        if (!file.isEmpty())
            LocalDatabase::define(def, file);
        QString error;
        EXPECT_FALSE(LocalDatabase::connection(def, &error).isValid()) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
        LocalDatabase::undefine(def);
    }
    // SQLite by default creates a file that is missing when it opens it, so an unguarded open
    // would have left one here.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.db"))));
}

TEST_F(LocalDatabaseTest, CopiesAResultWithItsKindsAndAccessYesNo)
{
    QSqlDatabase db = LocalDatabase::connection(name);
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("create table c (id integer, label text, amount real, shown boolean, "
                                      "flag integer, picture blob)")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into c values (1, '甲', 2.5, -1, -1, x'0102')")));
    ASSERT_TRUE(q.exec(QStringLiteral("insert into c values (2, null, null, 0, 0, null)")));
    ASSERT_TRUE(q.exec(QStringLiteral("select * from c order by id")));
    MemTable t;
    // The name is given in upper case while the column is "flag", so the match has to ignore case.
    // The stored -1 then reads as true and 0 as false.
    ASSERT_TRUE(CopySqlResult(q, t, {QStringLiteral("FLAG")}));
    ASSERT_EQ(t.rowCount(), 2);
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_EQ(t.column(0).kind, FieldKind::Integer);
    EXPECT_EQ(t.column(1).kind, FieldKind::WideString);
    EXPECT_EQ(t.column(2).kind, FieldKind::Float);
    EXPECT_EQ(t.column(3).kind, FieldKind::Boolean); // declared yes/no
    EXPECT_EQ(t.column(4).kind, FieldKind::Boolean); // named yes/no
    EXPECT_EQ(t.column(5).kind, FieldKind::Blob);
    EXPECT_EQ(t.value(0, 1).toString(), QStringLiteral("甲"));
    EXPECT_EQ(t.value(0, 2).toDouble(), 2.5);
    EXPECT_EQ(t.value(0, 3), QVariant(true));
    EXPECT_EQ(t.value(0, 4), QVariant(true));
    EXPECT_EQ(t.value(1, 4), QVariant(false));
    EXPECT_EQ(t.value(0, 5).toByteArray(), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(t.isNull(1, 1));
    EXPECT_TRUE(t.isNull(1, 2));

    QSqlQuery failed(db);
    EXPECT_FALSE(failed.exec(QStringLiteral("select * from nowhere")));
    // The table still holds the two rows of the copy before; a failed query must close it instead
    // of leaving those to be taken for its result.
    EXPECT_FALSE(CopySqlResult(failed, t));
    EXPECT_FALSE(t.isActive());
}

} // namespace
