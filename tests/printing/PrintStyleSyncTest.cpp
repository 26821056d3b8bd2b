/*
 * Tests how the local print styles and their template files follow the server's list. The helpers
 * build both sides: styles uploaded or inserted on the server, and local rows with a template on
 * disk. sync() then fetches the list and hands it to SyncPrintStyles, which matches styles by file
 * name, compares upload times, downloads what is outdated and returns an empty string or a text
 * naming the failures. The tests read back rows, files, backups and the download requests, and
 * often compare with the count shown for outdated styles.
 */
#include "printing/PrintStyleSync.h"
#include "core/protocol/OutdatedPrintStyles.h"
#include "platform/net/Base64.h"
#include "tests/printing/PrintingFixture.h"

#include <QDir>

// The local style table brought in line with the server's list.
namespace {

class StyleSync : public PrintingFixture
{
protected:
    // A style uploaded to the server with its template, then given the server time.
    void serverStyle(const QString &file, const QByteArray &content, const QString &postdatetime,
                     const QString &stylename = QStringLiteral("server style"))
    {
        // The values differ on purpose from those of localStyle (curno 7 against 2, qty 3 against
        // 1), so a test can tell from a row which side each field came from. The template travels
        // as Base64 text, and -1 for defaultstyle reads back as true.
        ServerReply reply =
            post(ServerRequest(Endpoint::PR_File)
                     .text(QStringLiteral("stylename"), stylename)
                     .text(QStringLiteral("defaultname"), QString::fromUtf16(u"送货单"))
                     .text(QStringLiteral("mydefinename"), QString::fromUtf16(u"服务器送货单"))
                     .text(QStringLiteral("printfile"), file)
                     .text(QStringLiteral("flag1"), QStringLiteral("0"))
                     .text(QStringLiteral("flag2"), QStringLiteral("0"))
                     .text(QStringLiteral("qty"), QStringLiteral("3"))
                     .text(QStringLiteral("curno"), QStringLiteral("7"))
                     .text(QStringLiteral("defaultstyle"), QStringLiteral("-1"))
                     .text(QStringLiteral("remark"), QStringLiteral("from server"))
                     .text(QStringLiteral("filedata"), QString::fromLatin1(Base64::encodeLines(content)))
                     .text(QStringLiteral("postop"), QStringLiteral("uploader"))); // the server names its own
        // A refused upload ends this helper before a time is set. The assertion leaves only the
        // helper, not the test that called it.
        ASSERT_EQ(key(reply, "msg"), QString()) << file.toStdString();
        setServerTime(file, postdatetime);
    }
    // The uploader the server records: the staff name of the session that uploaded.
    QString uploader() const
    {
        // The upload above sends another name in postop, which the server ignores, so the tests
        // compare with this one.
        return scalar(QStringLiteral("select name from aa_staff where staffid = ?"), {DemoData::kAdminId})
            .toString();
    }
    // A row of the server's list without a stored template, or with a name it never accepts.
    void serverRowOnly(const QString &file, const QString &postdatetime)
    {
        // Goes straight into the table, past the upload and its checks. The list then offers a
        // file whose download must fail, or a name that the client has to refuse.
        QSqlQuery q(db->database());
        q.prepare(
            QStringLiteral("insert into xt_printcfg (stylename, PrintFile, postdatetime) values (?, ?, ?)"));
        q.addBindValue(file);
        q.addBindValue(file);
        q.addBindValue(postdatetime);
        ASSERT_TRUE(q.exec());
    }
    void setServerTime(const QString &file, const QString &postdatetime)
    {
        // Replaces the time the server gave at the upload, so that a test can place it before, at
        // or after the local one.
        QSqlQuery q(db->database());
        q.prepare(QStringLiteral("update xt_printcfg set postdatetime = ? where PrintFile = ?"));
        q.addBindValue(postdatetime);
        q.addBindValue(file);
        ASSERT_TRUE(q.exec());
    }
    // A style of this client with its template.
    int localStyle(const QString &file, const QByteArray &content, const QString &postdatetime)
    {
        writeFile(PrintCfgTable::templatePath(file), content);
        PrintStyle s;
        s.stylename = QStringLiteral("local style");
        s.DefaultName = QString::fromUtf16(u"送货单");
        s.MydefineName = QStringLiteral("local heading");
        s.PrintFile = file;
        s.curno = 2;
        s.qty = 1;
        // An empty text gives an invalid time, which marks a style that was never uploaded. The
        // sync treats it as outdated, but has to back its template up first.
        s.postdatetime = PrintCfgTable::parseDateTime(postdatetime);
        return PrintCfgTable().append(s);
    }
    static void writeFile(const QString &path, const QByteArray &content)
    {
        // Opening for writing empties a file that is already there, and the content is on disk on
        // return because the QFile closes as it goes out of scope.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // The marker keeps a file that is not there apart from one that is empty.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Asks the server anew on each call, so changes made between two syncs are seen.
    MemTable serverList() { return table(post(ServerRequest(Endpoint::PR_Warn))); }
    // The count of the navigation page, by the rule the sync follows.
    int outdated() { return CountOutdatedPrintStyles(serverList(), PrintCfgTable().database()); }
    QString sync()
    {
        // The leading 0 asks for a normal sync; ClearAllRemovesTheLocalRowsButNotTheTemplates
        // passes 1 to empty the local table.
        const MemTable list = serverList();
        return SyncPrintStyles(0, list, client);
    }
    QStringList downloads()
    {
        // Reads the file names out of the recorded download requests, in the order they were sent,
        // so a test can prove that a template was not fetched.
        QStringList out;
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(QStringLiteral("AA_GetFile")))
            if (std::optional<JsonValue> v = JsonReader::parseUtf8(e.body))
                out << v->find(QStringLiteral("fileuid"))->text();
        return out;
    }
};

TEST_F(StyleSync, UnknownServerStyleIsDownloadedAndAppendedThenUpToDate)
{
    serverStyle(QStringLiteral("Sale_9.fr3"), "<Report name=\"nine\"/>",
                QStringLiteral("2023-08-01 10:00:00"));
    // A style unknown here counts as outdated, just like an old one.
    EXPECT_EQ(outdated(), 1);
    EXPECT_EQ(sync(), QString());
    EXPECT_EQ(readFile(PrintCfgTable::templatePath(QStringLiteral("Sale_9.fr3"))), "<Report name=\"nine\"/>");
    const std::optional<PrintStyle> row = PrintCfgTable().styleByFile(QStringLiteral("Sale_9.fr3"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->stylename, QStringLiteral("server style"));
    EXPECT_EQ(row->MydefineName, QString::fromUtf16(u"服务器送货单"));
    EXPECT_EQ(row->curno, 7);
    EXPECT_EQ(row->qty, 3);
    EXPECT_TRUE(row->defaultstyle);
    EXPECT_EQ(row->postop, uploader());
    EXPECT_EQ(row->postaccountid, DemoData::kAccountSetId);
    // The row takes the server's time, not the moment of the download. That makes both sides
    // equal, so the second sync below finds nothing to do.
    EXPECT_EQ(row->postdatetime, QDateTime(QDate(2023, 8, 1), QTime(10, 0)));

    // Without this the download of the first sync would still be in the journal.
    server.journal().clear();
    EXPECT_EQ(outdated(), 0);
    EXPECT_EQ(sync(), QString());
    EXPECT_TRUE(downloads().isEmpty());
    EXPECT_EQ(PrintCfgTable().styles(0, 0).size(), 1);
}

TEST_F(StyleSync, StaleLocalCopyIsUpdatedAndNewerOneKept)
{
    // All three server copies are given 2023-08-02 09:00. Only a, dated a day earlier here, is
    // outdated; b is a day newer and c exactly equal, and both must keep their own template and
    // row.
    const int stale = localStyle(QStringLiteral("a.fr3"), "old a", QStringLiteral("2023-08-01 09:00:00"));
    const int newer = localStyle(QStringLiteral("b.fr3"), "mine b", QStringLiteral("2023-08-03 09:00:00"));
    const int same = localStyle(QStringLiteral("c.fr3"), "mine c", QStringLiteral("2023-08-02 09:00:00"));
    serverStyle(QStringLiteral("a.fr3"), "server a", QStringLiteral("2023-08-02 09:00:00"));
    serverStyle(QStringLiteral("b.fr3"), "server b", QStringLiteral("2023-08-02 09:00:00"));
    serverStyle(QStringLiteral("c.fr3"), "server c", QStringLiteral("2023-08-02 09:00:00"));
    EXPECT_EQ(outdated(), 1);

    EXPECT_EQ(sync(), QString());
    EXPECT_EQ(downloads(), QStringList{QStringLiteral("a.fr3")});
    EXPECT_EQ(readFile(PrintCfgTable::templatePath(QStringLiteral("a.fr3"))), "server a");
    const PrintStyle a = *PrintCfgTable().style(stale);
    EXPECT_EQ(a.stylename, QStringLiteral("server style"));
    EXPECT_EQ(a.MydefineName, QString::fromUtf16(u"服务器送货单"));
    EXPECT_EQ(a.remark, QStringLiteral("from server"));
    EXPECT_EQ(a.postop, uploader());
    EXPECT_EQ(a.postdatetime, QDateTime(QDate(2023, 8, 2), QTime(9, 0)));
    // The server holds 7 and 3. Number and quantity are this client's own settings, so an update
    // takes over name, heading, remark, uploader and time but leaves these two.
    EXPECT_EQ(a.curno, 2) << "kept from the local row";
    EXPECT_EQ(a.qty, 1) << "kept from the local row";
    EXPECT_FALSE(QFile::exists(PrintCfgTable::templatePath(QStringLiteral("a.fr3.bak"))))
        << "it was uploaded once";

    for (const auto &[id, file, content] :
         {std::tuple{newer, "b.fr3", "mine b"}, std::tuple{same, "c.fr3", "mine c"}}) {
        EXPECT_EQ(readFile(PrintCfgTable::templatePath(QLatin1String(file))), QByteArray(content));
        EXPECT_EQ(PrintCfgTable().style(id)->stylename, QStringLiteral("local style"));
    }
}

TEST_F(StyleSync, TemplateNeverUploadedSurvivesAsItsOneBackup)
{
    const QString file = QStringLiteral("ss_sale1.fr3");
    // No upload time, so this template exists nowhere else; the server's copy may replace it only
    // after it has been set aside.
    const int id = localStyle(file, "my own work", QString());
    // Backups an earlier sync left behind, one of them of the old numbered kind.
    writeFile(PrintCfgTable::templatePath(file + QStringLiteral(".bak")), "an older backup");
    // The sync has to overwrite the plain backup and remove the numbered one, so that a single
    // backup is left.
    writeFile(PrintCfgTable::templatePath(file + QStringLiteral(".bak2")), "an even older backup");
    serverStyle(file, "from another client", QStringLiteral("2023-08-02 09:00:00"));
    EXPECT_EQ(outdated(), 1);
    EXPECT_EQ(sync(), QString());
    EXPECT_EQ(readFile(PrintCfgTable::templatePath(file)), "from another client");
    EXPECT_EQ(readFile(PrintCfgTable::templatePath(file + QStringLiteral(".bak"))), "my own work");
    EXPECT_EQ(PrintCfgTable().style(id)->postdatetime, QDateTime(QDate(2023, 8, 2), QTime(9, 0)));
    // The pattern also matches numbered backups, so a leftover .bak2 would show in the list.
    auto backups = [&] {
        return QDir(PrintCfgTable::templateFolder())
            .entryList({file + QStringLiteral(".bak*")}, QDir::Files, QDir::Name);
    };
    EXPECT_EQ(backups(), QStringList{file + QStringLiteral(".bak")});

    // The style made anew here, then replaced again: still one backup, the newest work.
    ASSERT_TRUE(PrintCfgTable().markUploaded(id, QString(), QDateTime()));
    // With its upload time emptied again, the row counts as never uploaded. The next sync
    // therefore replaces the template once more and must save this text, not the first one.
    writeFile(PrintCfgTable::templatePath(file), "my second work");
    EXPECT_EQ(sync(), QString());
    EXPECT_EQ(readFile(PrintCfgTable::templatePath(file + QStringLiteral(".bak"))), "my second work");
    EXPECT_EQ(backups(), QStringList{file + QStringLiteral(".bak")});

    // A template that was uploaded once is replaced without a backup; the one there stays.
    serverStyle(file, "newer on the server", QStringLiteral("2023-08-03 09:00:00"));
    // The row now has the valid time 2023-08-02 from the last sync and the server has 2023-08-03.
    // The server already knew that template, so no backup is made, and the earlier one must not be
    // overwritten with it.
    EXPECT_EQ(sync(), QString());
    EXPECT_EQ(readFile(PrintCfgTable::templatePath(file)), "newer on the server");
    EXPECT_EQ(readFile(PrintCfgTable::templatePath(file + QStringLiteral(".bak"))), "my second work");
}

TEST_F(StyleSync, FailedDownloadIsReportedAndChangesNothingOfItsRow)
{
    // Three cases in one run: gone.fr3 has a local row and template, missing.fr3 has neither, and
    // fine.fr3 can really be downloaded. The first two have no content on the server.
    const int id = localStyle(QStringLiteral("gone.fr3"), "local gone", QString());
    serverRowOnly(QStringLiteral("gone.fr3"), QStringLiteral("2023-08-02 09:00:00"));
    serverRowOnly(QStringLiteral("missing.fr3"), QStringLiteral("2023-08-02 09:00:00"));
    serverStyle(QStringLiteral("fine.fr3"), "fine", QStringLiteral("2023-08-02 09:00:00"));

    const QString result = sync();
    EXPECT_TRUE(result.startsWith(SyncFailedText)) << result.toStdString();
    EXPECT_TRUE(result.contains(QStringLiteral("gone.fr3")));
    EXPECT_TRUE(result.contains(QStringLiteral("missing.fr3")));
    EXPECT_FALSE(result.contains(QStringLiteral("fine.fr3")));

    // The download has to succeed before anything local is touched. A template overwritten, backed
    // up or marked too early would show in these checks; with the time still invalid, the style
    // stays outdated and can be tried again.
    EXPECT_EQ(readFile(PrintCfgTable::templatePath(QStringLiteral("gone.fr3"))), "local gone");
    EXPECT_FALSE(QFile::exists(PrintCfgTable::templatePath(QStringLiteral("gone.fr3.bak"))));
    EXPECT_EQ(PrintCfgTable().style(id)->stylename, QStringLiteral("local style"));
    EXPECT_FALSE(PrintCfgTable().style(id)->postdatetime.isValid());
    // A failed download must not leave a row whose template does not exist.
    EXPECT_FALSE(PrintCfgTable().styleByFile(QStringLiteral("missing.fr3")));
    EXPECT_TRUE(PrintCfgTable().styleByFile(QStringLiteral("fine.fr3"))) << "the others are synchronised";
}

TEST_F(StyleSync, ServerFileNamesThatAreNoPlainNamesAreNeverUsed)
{
    // A step to the parent folder, a subfolder, a drive letter and a backslash: each would make
    // the name a path instead of a file in the template folder.
    for (const char *name : {"../x.fr3", "a/b.fr3", "C:x.fr3", "a\\b.fr3"})
        serverRowOnly(QLatin1String(name), QStringLiteral("2023-08-02 09:00:00"));
    const QString result = sync();
    EXPECT_TRUE(result.startsWith(SyncFailedText));
    // The names are refused before any request is sent, yet they are still reported as failures.
    EXPECT_TRUE(downloads().isEmpty());
    EXPECT_TRUE(PrintCfgTable().styles(0, 0).isEmpty());
    // Where "../x.fr3" would have ended up if it had been joined to the template folder.
    EXPECT_FALSE(QFile::exists(path("x.fr3")));
    EXPECT_FALSE(QFile::exists(path("Print/a/b.fr3")));
}

TEST_F(StyleSync, ClearAllRemovesTheLocalRowsButNotTheTemplates)
{
    localStyle(QStringLiteral("only-here.fr3"), "kept on disk", QString());
    // Clearing does not need the server's list, and with an empty one nothing is added back
    // afterwards.
    const MemTable empty;
    EXPECT_EQ(SyncPrintStyles(1, empty, client), QString());
    EXPECT_TRUE(PrintCfgTable().styles(0, 0).isEmpty());
    // The template was never uploaded, so deleting it along with its row would lose the only copy.
    EXPECT_EQ(readFile(PrintCfgTable::templatePath(QStringLiteral("only-here.fr3"))), "kept on disk");
}

} // namespace
