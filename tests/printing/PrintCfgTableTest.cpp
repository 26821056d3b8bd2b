/*
 * Runs the print-style table against a freshly created database file in a temporary folder. The
 * fixture points the session's AppDir at that folder and registers the file under the name in
 * ConDefPrintCfg, which is why the tests can build a PrintCfgTable without arguments. Rows go in
 * through append() and come back through the box queries, the lookups by file or id, and the
 * seeding of default styles. The last two tests use static helpers and write no rows, though the
 * expected paths still depend on AppDir.
 */
#include "printing/PrintCfgTable.h"
#include "core/session/Session.h"
#include "platform/data/LocalDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The local print-style table and the queries of the style boxes.
namespace {

class PrintCfg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs without its folder and database.
        ASSERT_TRUE(dir.isValid());
        session().AppDir = dir.path();
        file = dir.path() + QStringLiteral("/cltprintcfg.mdb");
        QString error;
        ASSERT_TRUE(PrintCfgTable::createDatabase(file, &error)) << error.toStdString();
        session().ConDefPrintCfg = QStringLiteral("printcfg-test");
        // The file is created before its name is defined, and the session must already hold that
        // name.
        LocalDatabase::define(session().ConDefPrintCfg, file);
    }
    void TearDown() override
    {
        // The connection closes before its definition goes, and the session's name is cleared last
        // because both calls need it. The folder is deleted later still, when the dir member is
        // destroyed.
        LocalDatabase::disconnect(session().ConDefPrintCfg);
        LocalDatabase::undefine(session().ConDefPrintCfg);
        session().ConDefPrintCfg.clear();
    }
    // Stores a style and returns the result of append(). The kind goes into flag2 and the family
    // into flag1; the file name follows from kind and number, so kind 0 with number 2 gives
    // ss_sale2.fr3.
    int add(const char *name, int kind, int curno, bool isDefault, int family = 0)
    {
        PrintStyle s;
        s.stylename = QLatin1String(name);
        s.flag1 = family;
        s.flag2 = kind;
        s.curno = curno;
        s.defaultstyle = isDefault;
        s.PrintFile = PrintCfgTable::templateFileName(kind, curno);
        return PrintCfgTable().append(s);
    }
    static QStringList names(const QList<PrintStyleItem> &items)
    {
        QStringList out;
        for (const PrintStyleItem &i : items)
            out << i.stylename;
        return out;
    }

    QTemporaryDir dir;
    QString file;
};

// Rows are added out of order on purpose. labelDefault has kind 2 and number 3 but leads as the
// default; then come sale1 and sale2 of kind 0, and label1 of kind 2 last.
TEST_F(PrintCfg, BoxesListDefaultStylesFirstThenByKindThenByNumber)
{
    add("sale2", 0, 2, false);
    add("label1", 2, 1, false);
    add("sale1", 0, 1, false);
    add("labelDefault", 2, 3, true);
    add("statement1", 1, 1, false);
    add("receipt2", 3, 2, true);
    add("receipt1", 3, 1, false);
    // A default with number 0 would head the sale box if the query stopped filtering by family.
    add("otherFamily", 0, 0, true, 1);
    PrintCfgTable table;
    EXPECT_EQ(names(table.boxItems(PrintCfgTable::SaleEditorBoxSql)),
              (QStringList{"labelDefault", "sale1", "sale2", "label1"}));
    EXPECT_EQ(names(table.boxItems(PrintCfgTable::SaleQueryMenuSql)),
              (QStringList{"labelDefault", "sale1", "sale2", "label1"}));
    // A menu that mixes kinds needs the kind on each item, here the 2 of labelDefault.
    EXPECT_EQ(table.boxItems(PrintCfgTable::SaleQueryMenuSql).first().flag2, 2);
    EXPECT_EQ(names(table.boxItems(PrintCfgTable::ReceiptEditorBoxSql)),
              (QStringList{"receipt2", "receipt1"}));
    EXPECT_EQ(names(table.boxItems(PrintCfgTable::ReceiptQueryMenuSql)),
              (QStringList{"receipt2", "receipt1"}));
    EXPECT_EQ(names(table.boxItems(PrintCfgTable::StatementMenuSql)), QStringList{"statement1"});
    EXPECT_EQ(names(table.boxItems(PrintCfgTable::ExportStyleBoxSql)), (QStringList{"sale1", "sale2"}));
    QStringList list;
    // Ascending order on defaultstyle still puts the default first, because a set flag is stored
    // as -1 and sorts before 0.
    for (const PrintStyle &s : table.styles(0, 2))
        list << s.stylename;
    EXPECT_EQ(list, (QStringList{"labelDefault", "label1"}));
    EXPECT_EQ(
        PrintCfgTable::StyleListSql(0, 2),
        QStringLiteral(
            "select * from printcfg where  1=1 and flag1=0 and flag2=2 order by defaultstyle,curno asc"));
}

// Follows one row through append, lookup, upload mark, name check and removal. The apostrophes in
// the style name and file name would end an SQL text literal early if they were not escaped or
// bound.
TEST_F(PrintCfg, RowsRoundTripWithTheYesNoDefaultAndTheUploadTime)
{
    PrintStyle s;
    s.stylename = QString::fromUtf16(u"样式'一");
    s.DefaultName = PrintCfgTable::kindName(3);
    s.MydefineName = QString::fromUtf16(u"收款单");
    s.PrintFile = QStringLiteral("it's.fr3");
    s.curno = 4;
    s.flag2 = 3;
    s.qty = 5;
    s.defaultstyle = true;
    s.postaccountid = 9;
    PrintCfgTable table;
    const int id = table.append(s);
    ASSERT_GT(id, 0) << table.lastError().toStdString();
    {
        QSqlQuery q =
            table.database().exec(QStringLiteral("select defaultstyle, postdatetime from printcfg"));
        ASSERT_TRUE(q.next());
        // The flag is read raw, since the -1 of a yes/no column would be hidden by a conversion to
        // bool.
        EXPECT_EQ(q.value(0).toInt(), -1);
        EXPECT_TRUE(q.value(1).isNull());
    }
    std::optional<PrintStyle> back = table.styleByFile(QStringLiteral("it's.fr3"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->RecID, id);
    EXPECT_EQ(back->stylename, s.stylename);
    EXPECT_EQ(back->qty, 5);
    EXPECT_TRUE(back->defaultstyle);
    EXPECT_FALSE(back->postdatetime.isValid());

    const QDateTime uploaded(QDate(2023, 8, 7), QTime(14, 5, 9));
    EXPECT_TRUE(table.markUploaded(id, QStringLiteral("op"), uploaded));
    EXPECT_EQ(table.style(id)->postdatetime, uploaded);
    EXPECT_EQ(table.style(id)->postop, QStringLiteral("op"));
    EXPECT_TRUE(table.nameTaken(s.stylename, 0, 3));
    // Passing the row's own id leaves it out of the search, so a style can be saved under its
    // unchanged name.
    EXPECT_FALSE(table.nameTaken(s.stylename, 0, 3, id));
    // The highest number is taken per family and kind; a kind without rows gives 0, so the next
    // number would be 1.
    EXPECT_EQ(table.maxCurno(0, 3), 4);
    EXPECT_EQ(table.maxCurno(0, 1), 0);
    EXPECT_TRUE(table.remove(id));
    EXPECT_FALSE(table.style(id));
    EXPECT_TRUE(table.lastError().isEmpty()) << "a missing row is no error";
}

TEST_F(PrintCfg, FreshFolderGetsOneDefaultStylePerKindOnce)
{
    // QFile::copy creates no folders, so the target must exist first. Only Print_bak is made here;
    // the Print folder checked at the end has to come from the seeding.
    QDir().mkpath(dir.path() + QStringLiteral("/Print_bak"));
    for (int kind = 0; kind < 4; ++kind)
        ASSERT_TRUE(QFile::copy(QStringLiteral(DELIVERY_SOURCE_DIR "/resources/Print_bak/") +
                                    QFileInfo(PrintCfgTable::samplePath(kind)).fileName(),
                                PrintCfgTable::samplePath(kind)));
    PrintCfgTable table;
    EXPECT_EQ(table.seedDefaultStyles(), 4);
    EXPECT_EQ(table.seedDefaultStyles(), 0) << "a table with styles stays as it is";
    for (int kind = 0; kind < 4; ++kind) {
        const QList<PrintStyle> styles = table.styles(0, kind);
        ASSERT_EQ(styles.size(), 1) << kind;
        EXPECT_TRUE(styles[0].defaultstyle);
        EXPECT_EQ(styles[0].MydefineName, PrintCfgTable::kindName(kind));
        EXPECT_EQ(styles[0].PrintFile, PrintCfgTable::templateFileName(kind, 1));
        EXPECT_TRUE(QFile::exists(PrintCfgTable::templatePath(styles[0].PrintFile))) << kind;
    }
}

// A local style is outdated when it is missing, has no upload time, or is older than the server's
// by as little as one second. Equal or later times count as current.
TEST_F(PrintCfg, OutdatedRule)
{
    const QDateTime server(QDate(2023, 8, 2), QTime(9, 0));
    PrintStyle local;
    struct Case
    {
        const char *name;
        std::optional<PrintStyle> local;
        QDateTime localTime;
        bool outdated;
    };
    for (Case c : {Case{"no local row", std::nullopt, {}, true}, Case{"never uploaded", local, {}, true},
                   Case{"earlier", local, server.addSecs(-1), true}, Case{"same", local, server, false},
                   Case{"later", local, server.addDays(1), false}}) {
        // The time can only be set where a row exists; an empty time stays invalid, which stands
        // for a style never uploaded.
        if (c.local)
            c.local->postdatetime = c.localTime;
        EXPECT_EQ(PrintCfgTable::isOutdated(c.local, server), c.outdated) << c.name;
    }
}

// The kind selects the stem and the number is appended without padding, so kind 2 with number 12
// gives ss_barcode12.fr3.
TEST_F(PrintCfg, FileNamesAndDateTexts)
{
    EXPECT_EQ(PrintCfgTable::templateFileName(0, 3), QStringLiteral("ss_sale3.fr3"));
    EXPECT_EQ(PrintCfgTable::templateFileName(1, 1), QStringLiteral("ss_account1.fr3"));
    EXPECT_EQ(PrintCfgTable::templateFileName(2, 12), QStringLiteral("ss_barcode12.fr3"));
    EXPECT_EQ(PrintCfgTable::templateFileName(3, 2), QStringLiteral("ss_receipt2.fr3"));
    EXPECT_EQ(PrintCfgTable::samplePath(2), dir.path() + QStringLiteral("/Print_bak/Sample_Barcode.fr3"));
    EXPECT_EQ(PrintCfgTable::templatePath(QStringLiteral("x.fr3")),
              dir.path() + QStringLiteral("/Print/x.fr3"));
    const QDateTime t(QDate(2023, 8, 7), QTime(14, 5, 9));
    // A blank or a T may separate date and time, and milliseconds are accepted; output uses the
    // blank and no milliseconds.
    for (const char *text : {"2023-08-07 14:05:09", "2023-08-07T14:05:09", "2023-08-07 14:05:09.000"})
        EXPECT_EQ(PrintCfgTable::parseDateTime(QString::fromLatin1(text)), t) << text;
    EXPECT_FALSE(PrintCfgTable::parseDateTime(QString()).isValid());
    EXPECT_FALSE(PrintCfgTable::parseDateTime(QStringLiteral("garbage")).isValid());
    EXPECT_EQ(PrintCfgTable::dateTimeText(t), QStringLiteral("2023-08-07 14:05:09"));
}

} // namespace
