/*
 * Drives PrintBill through its outcomes: pages to the printer, a preview, the designer, a load
 * without output, and refusal. A test stores a style with addStyle, may change account settings or
 * the server's reply, calls PrintBill, and then inspects what it left behind. Those traces are the
 * server's request journal, the datasets and report in dm, the reports caught by the sink, and the
 * messages shown. The report stays loaded after the call, so the title check and the PDF export
 * must come after PrintBill and read its latest bill.
 */
#include "printing/PrintEngine.h"
#include "core/runtime/Clock.h"
#include "core/session/ErrorLog.h"
#include "platform/report/ReportMemo.h"
#include "tests/printing/PrintingFixture.h"
#include "tests/support/ErrorLogLines.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>

#include <thread>

// One bill printed, previewed, designed or only loaded with a print style.
namespace {

class PrintEngine : public PrintingFixture
{
protected:
    // Reads the title from the report as last loaded, not from printed pages. A missing object or
    // one of another type makes the cast null and returns a marker text, so a failed comparison
    // shows the cause instead of crashing.
    QString titleText() const
    {
        auto *memo = dynamic_cast<ReportMemo *>(dm->frxReport1.findObject(QStringLiteral("Title")));
        return memo ? memo->text : QStringLiteral("<no title>");
    }
    // Flattens the texts of all reports caught so far, in page order. Tests that print several
    // times clear sink->printed first, or an earlier print could satisfy the check.
    QStringList printedTexts() const
    {
        QStringList out;
        for (const PreparedReport &r : sink->printed)
            for (int p = 0; p < r.pageCount(); ++p)
                out += r.pageTexts(p);
        return out;
    }

    // One goods line for replaceLines. disc is the factor applied to the price, so 0.95 keeps 95
    // percent of it and 1 means no discount.
    struct Line
    {
        const char *code;
        double qty;
        double price;
        double disc;
    };
    // Puts these lines in place of the note's own, as the line calculation stores them (the
    // discounted price, and the amount of it), in the order given; returns their total.
    double replaceLines(int saleid, std::initializer_list<Line> lines)
    {
        // Failures are recorded with EXPECT because GoogleTest's ASSERT macros need a function
        // returning void. Callers therefore check HasFailure() before they use the total.
        QSqlQuery q(db->database());
        EXPECT_TRUE(q.exec(QStringLiteral("delete from ss_saledetail where saleid = %1").arg(saleid)));
        double total = 0;
        for (const Line &l : lines) {
            // The price is rounded to four decimals before the amount is rounded to two. For 2
            // pieces at 10.5 with factor 0.95 that gives 9.975 and then 19.95.
            const double newprice = std::round(l.price * l.disc * 10000) / 10000;
            const double amt = std::round(l.qty * newprice * 100) / 100;
            // Goods id, name and unit are copied from the goods table, so the test line matches a
            // real article.
            q.prepare(
                QStringLiteral("insert into ss_saledetail (saleid, goodsid, tablecode, name, unit_name, "
                               "qty, price, disc, newprice, amt) select ?, goodsid, tablecode, name, "
                               "unit_name, ?, ?, ?, ?, ? from aa_goods where tablecode = ?"));
            // The values are bound by position: they must follow the order of the placeholders,
            // with the goods code last for the where clause.
            for (const QVariant &v :
                 QVariantList{saleid, l.qty, l.price, l.disc, newprice, amt, QLatin1String(l.code)})
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << l.code;
            // An unknown code would insert nothing and a duplicated one several rows, both without
            // an SQL error, so the row count is checked too.
            EXPECT_EQ(q.numRowsAffected(), 1) << l.code;
            total += amt;
        }
        return total;
    }

    // The bill PrintBill loaded, prepared and exported as a PDF under Tmp/, as pdftotext
    // reads it (empty, with a failure, when a step fails).
    QString exportedPdfText(const QString &pdf, const QStringList &options = {})
    {
        // Callers look for the tool first and skip their test when it is absent, so the path is
        // not checked again here.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        ReportEngine &engine = dm->frxReport1;
        // PrintBill was called without output and has prepared no pages, so they are built here
        // before the export.
        if (!engine.prepare(true)) {
            ADD_FAILURE() << "the report was not prepared";
            return {};
        }
        // The export writes into this folder, so it is made first; mkpath also succeeds when the
        // folder already exists.
        QDir().mkpath(path("Tmp"));
        ReportExportFilter *filter = engine.exportFilter(ReportExportFilter::Format::Pdf);
        if (filter == nullptr) {
            ADD_FAILURE() << "no PDF export filter";
            return {};
        }
        engine.exportTo(*filter, path(pdf));
        QProcess p;
        // Extra options go ahead of the file name, and the closing dash sends the text to standard
        // output, where it is read below.
        p.start(pdftotext, options + QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8"), path(pdf),
                                                 QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(30000)) << "pdftotext did not end";
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

// The style's qty sets how many datasets are requested, held between 1 and 5: 0 still sends one
// request and 7 sends five. The keys shift by one place: the style's flag1 travels as flag, its
// flag2 as flag1, and the request's flag2 carries the dataset index.
TEST_F(PrintEngine, SendsOneRequestPerDatasetWithTheShiftedKeys)
{
    struct Case
    {
        int qty;
        int requests;
    };
    for (const Case c : {Case{0, 1}, Case{1, 1}, Case{2, 2}, Case{7, 5}}) {
        // Emptied per case so that the count below covers this case's requests alone.
        server.journal().clear();
        const int style =
            addStyle(2, c.qty, QStringLiteral("label%1.fr3").arg(c.qty), QStringLiteral("标签"), 3);
        ASSERT_GT(style, 0);
        // The arguments are the design switch, bill id, condition, key field, list, count flag,
        // style id and the no-output switch. With the last one true the data is fetched but
        // nothing is printed.
        EXPECT_TRUE(PrintBill(0, 4, QString(), QString(), nullptr, 0, style, true));
        const QList<JsonValue> requests = printRequests();
        ASSERT_EQ(requests.size(), c.requests) << "qty " << c.qty;
        for (int i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(whole(requests[i], "flag"), 3) << "the style's family";
            EXPECT_EQ(whole(requests[i], "flag1"), 2) << "the style's bill kind";
            EXPECT_EQ(whole(requests[i], "flag2"), i) << "the dataset index";
            EXPECT_EQ(whole(requests[i], "tbid"), 4);
            EXPECT_EQ(requests[i].find(QStringLiteral("condition"))->text(), QString());
        }
    }
}

// Bill 4, its list row and the count flag are all passed, yet design mode must ignore them: the
// requests ask for bill 0, the title keeps the template's text, and the row's count stays null.
TEST_F(PrintEngine, DesigningSendsBillZeroAndOpensTheDesignerOnly)
{
    const int style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QStringLiteral("送货单"));
    MemTable list;
    makeList(list, {4});
    EXPECT_TRUE(PrintBill(1, 4, QString(), QStringLiteral("saleid"), &list, 1, style, false));
    const QList<JsonValue> requests = printRequests();
    ASSERT_EQ(requests.size(), 2);
    for (const JsonValue &r : requests)
        EXPECT_EQ(whole(r, "tbid"), 0);
    EXPECT_EQ(designs, 1);
    EXPECT_EQ(designedFile, PrintCfgTable::templatePath(QStringLiteral("ss_sale1.fr3")));
    EXPECT_EQ(titleText(), QString::fromUtf16(u"送货单")) << "the template's own text";
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(sink->printed.isEmpty());
    EXPECT_TRUE(list.value(0, 1).isNull()) << "no print counted";
}

// Title text is a name joined directly to the style's heading. The useaccountname setting chooses
// between the account set's name, here A, and the company name.
TEST_F(PrintEngine, TitleIsTheAccountSetOrCompanyNameFollowedByTheHeading)
{
    const int style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    struct Case
    {
        bool useAccountName;
        QString title;
    };
    for (const Case &c : {Case{true, QString::fromUtf16(u"A送货单")},
                          Case{false, QString::fromUtf16(u"北京华商配送有限公司送货单")}}) {
        accountSettings().useaccountname = c.useAccountName;
        sink->printed.clear();
        EXPECT_TRUE(PrintBill(0, 2, QString(), QString(), nullptr, 0, style, false));
        EXPECT_EQ(titleText(), c.title);
        // Looks at the printed pages as well, since the title object alone would not show that the
        // new text was set before the pages were prepared.
        EXPECT_TRUE(printedTexts().contains(c.title)) << printedTexts().join(u'|').toStdString();
    }
}

TEST_F(PrintEngine, WithoutPreviewThePagesGoToThePrinterWithoutADialog)
{
    const int style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    EXPECT_TRUE(PrintBill(0, 2, QString(), QString(), nullptr, 0, style, false));
    ASSERT_EQ(sink->printed.size(), 1);
    EXPECT_GT(sink->printed[0].pageCount(), 0);
    EXPECT_EQ(sink->dialogs, 0);
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(printedTexts().join(u'|').contains(billCode(2)));

    // The same style and bill again, with only the setting changed, so the difference in output
    // comes from printpreview.
    accountSettings().printpreview = true;
    EXPECT_TRUE(PrintBill(0, 2, QString(), QString(), nullptr, 0, style, false));
    EXPECT_EQ(previews, 1);
    EXPECT_GT(previewPages, 0);
    EXPECT_EQ(sink->printed.size(), 1) << "the preview prints nothing by itself";
}

// The bill is found in the list through the key field, and column 1 of its row holds the print
// count. A preview counts like a print.
TEST_F(PrintEngine, PrintCountRisesAndTheRowBecomesCurrentAlsoWhenOnlyPreviewed)
{
    accountSettings().printpreview = true;
    const int style = addStyle(0, 1, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    MemTable list;
    makeList(list, {1, 2, 3});
    EXPECT_TRUE(PrintBill(0, 2, QString(), QStringLiteral("saleid"), &list, 1, style, false));
    EXPECT_EQ(list.value(1, 1).toInt(), 4);
    // recNo counts from 1 while value() counts rows from 0, so bill 2 is record 2 and row 1.
    EXPECT_EQ(list.recNo(), 2);
    EXPECT_TRUE(PrintBill(0, 1, QString(), QStringLiteral("saleid"), &list, 1, style, false));
    EXPECT_EQ(list.value(0, 1).toInt(), 1) << "an empty count is 0";
    EXPECT_TRUE(PrintBill(0, 3, QString(), QStringLiteral("saleid"), &list, 0, style, false));
    EXPECT_EQ(list.value(2, 1).toInt(), 3) << "no bump flag, no count";
    // Bill 99 is not in the list: the call still succeeds, and the counts keep their sum of 1 + 4
    // + 3 = 8.
    EXPECT_TRUE(PrintBill(0, 99, QString(), QStringLiteral("saleid"), &list, 1, style, false));
    EXPECT_EQ(list.value(0, 1).toInt() + list.value(1, 1).toInt() + list.value(2, 1).toInt(), 8);
}

TEST_F(PrintEngine, NoOutputLoadsAndFillsButPreparesNothing)
{
    const int style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    // Compared with an earlier reading because the counter belongs to the shared report object and
    // need not start at zero.
    const int before = dm->frxReport1.preparationCount();
    EXPECT_TRUE(PrintBill(0, 2, QString(), QString(), nullptr, 0, style, true));
    EXPECT_EQ(dm->frxReport1.preparationCount(), before);
    // The first dataset holds the single bill row and the second its lines.
    EXPECT_EQ(dm->FDM_Print1.rowCount(), 1);
    EXPECT_GT(dm->FDM_Print2.rowCount(), 0);
    EXPECT_FALSE(dm->FDM_Print3.isActive()) << "qty 2 reads two datasets";
    EXPECT_TRUE(sink->printed.isEmpty());
    EXPECT_EQ(previews, 0);
}

// Each kind of failure is tried with preview off and on, because both ways must stop before any
// output and leave the print count alone.
TEST_F(PrintEngine, UnreadablePrintDataPrintsNothingAndTellsTheOperator)
{
    const int style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    MemTable list;
    makeList(list, {2});
    struct Case
    {
        const char *name;
        bool deadServer;
        QByteArray canned;
        int status;
    };
    // The refused reply is valid JSON with status 200 behind a UTF-8 byte order mark, so the mark
    // has to be skipped for the server's reason to reach the operator. The last case is no JSON at
    // all.
    for (const Case &c : {Case{"server down", true, {}, 0},
                          Case{"refused", false,
                               "\xEF\xBB\xBF"
                               R"({"result":[{"datacontent":"","msg":"没有此单据！"}]})",
                               200},
                          Case{"wrong shape", false, "<html>busy</html>", 503}}) {
        messages.clear();
        sink->printed.clear();
        if (c.deadServer)
            session().SrvBaseUrl = deadServerUrl();
        for (bool preview : {false, true}) {
            if (!c.deadServer)
                server.setCannedReply(QStringLiteral("PR_Print"), c.canned, c.status);
            accountSettings().printpreview = preview;
            EXPECT_FALSE(PrintBill(0, 2, QString(), QStringLiteral("saleid"), &list, 1, style, false))
                << c.name;
        }
        EXPECT_TRUE(sink->printed.isEmpty()) << c.name;
        EXPECT_EQ(previews, 0) << c.name;
        // One message for each of the two calls, with preview off and with preview on.
        ASSERT_EQ(messages.count(), 2) << c.name;
        EXPECT_TRUE(messages.last().text.startsWith(PrintDataFailedText)) << c.name;
        // Only this case has a readable reply, so only here can the message end with the server's
        // own words.
        if (c.status == 200) {
            EXPECT_TRUE(messages.last().text.endsWith(QString::fromUtf16(u"没有此单据！")))
                << "the server's reason";
        }
        EXPECT_TRUE(list.value(0, 1).isNull()) << c.name << ": nothing printed, nothing counted";
        // The address is put back after each case; otherwise the cases after the dead server would
        // never reach the canned replies.
        session().SrvBaseUrl = server.baseUrl();
    }
    const QStringList lines = ErrorLogLines(Clock::today());
    EXPECT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.join(u'\n').contains(QStringLiteral("[P_10000]")));
}

// Function names are matched without regard to case, and an unknown name gives an invalid QVariant
// rather than a text.
TEST_F(PrintEngine, ReportFunctionsAnswerInAnyCase)
{
    EXPECT_EQ(TClt_DM1::frxReport1UserFunction(QStringLiteral("amttocn"), {101.01}).toString(),
              QString::fromUtf16(u"壹佰零壹元零壹分"));
    EXPECT_EQ(TClt_DM1::frxReport1UserFunction(QStringLiteral("NUMTOCN"), {QStringLiteral("7")}).toString(),
              QString::fromUtf16(u"柒"));
    EXPECT_EQ(TClt_DM1::frxReport1UserFunction(QStringLiteral("AmtToNum"), {2, 123.45}).toString(),
              QStringLiteral("3"));
    EXPECT_FALSE(TClt_DM1::frxReport1UserFunction(QStringLiteral("Other"), {1}).isValid());
    QVariant result;
    // The same function is called through the engine's own table, which shows that it is
    // registered there and not merely reachable as a static method.
    EXPECT_TRUE(dm->frxReport1.functions().call(QStringLiteral("amtTocn"), {12.3}, &result));
    EXPECT_EQ(result.toString(), QString::fromUtf16(u"壹拾贰元叁角"));
}

// The print objects are claimed on another thread, so PrintBill meets a holder other than its own
// thread. It must refuse before it sends a request.
TEST_F(PrintEngine, SecondPrintIsRefusedWhileTheObjectsAreHeld)
{
    const int style = addStyle(0, 1, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    bool held = false;
    std::thread other([&] { held = TClt_DM1::tryBeginPrintUse(); });
    // Joining first makes the thread's write to held visible and ends the race on it.
    other.join();
    ASSERT_TRUE(held);
    EXPECT_FALSE(PrintBill(0, 2, QString(), QString(), nullptr, 0, style, false));
    EXPECT_EQ(messages.last().text, PrintBusyText);
    EXPECT_TRUE(printRequests().isEmpty());
    // Released from a different thread than the one that claimed it, so the claim is not tied to
    // its thread.
    std::thread release([] { TClt_DM1::endPrintUse(); });
    release.join();
    EXPECT_FALSE(TClt_DM1::printInUse());
    // The identical call now succeeds, which shows that the claim alone caused the refusal.
    EXPECT_TRUE(PrintBill(0, 2, QString(), QString(), nullptr, 0, style, false));
}

TEST_F(PrintEngine, SampleDeliveryNoteOfADemoBillExportsToPdf)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const int style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    const int saleid = 3;
    ASSERT_TRUE(PrintBill(0, saleid, QString(), QString(), nullptr, 0, style, true));
    // Text extraction may put blanks between characters, so blanks are removed here and from the
    // goods names compared below.
    const QString text = exportedPdfText(QStringLiteral("Tmp/bill.pdf")).remove(u' ');
    ASSERT_FALSE(HasFailure());
    EXPECT_TRUE(text.contains(billCode(saleid))) << text.toStdString();
    const QString customer =
        scalar(QStringLiteral("select by_companyname from v_ss_sale where saleid = ?"), {saleid}).toString();
    EXPECT_TRUE(text.contains(customer)) << customer.toStdString();
    const QStringList lines =
        rows(QStringLiteral("select name from ss_saledetail where saleid = ?"), {saleid});
    // Without lines the loop below would check nothing and the test would pass empty.
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &name : lines)
        EXPECT_TRUE(text.contains(QString(name).remove(u' '))) << name.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf16(u"北京华商配送有限公司送货单")));
}

// Takes a bill with billstate 0, gives it three known lines and follows them to the PDF: line
// order, discount, amount due and paper size.
TEST_F(PrintEngine, TheSampleNotePrintsItsLinesInTheirOrderAndItsDiscount)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdftotext.isEmpty() || pdfinfo.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    // A note of three lines stored out of code order, with a discount.
    const int saleid = scalar(QStringLiteral("select min(saleid) from ss_sale where billstate = 0")).toInt();
    ASSERT_GT(saleid, 0);
    // The lines come to 21 + 36 + 12.5 = 69.5, so with the discount of 0.5 the note must print
    // 69.00 as the actual amount.
    const double total =
        replaceLines(saleid, {{"SP0004", 2, 10.5, 1}, {"SP0002", 3, 12, 1}, {"SP0010", 1, 12.5, 1}});
    ASSERT_FALSE(HasFailure());
    QSqlQuery q(db->database());
    // The head is updated by hand because replaceLines changes only the detail rows. Each %2
    // receives the same value, as arg() replaces every occurrence of a marker.
    ASSERT_TRUE(
        q.exec(QStringLiteral("update ss_sale set totalamt = %1, discamt = 0.5, factamt = %2, d_rveamt = %2 "
                              "where saleid = %3")
                   .arg(total)
                   .arg(total - 0.5)
                   .arg(saleid)));
    // Confirms that the stored order really differs from the code order; otherwise the position
    // check below could not tell the two apart.
    ASSERT_EQ(
        rows(QStringLiteral("select tablecode from ss_saledetail where saleid = ? order by saledetailid"),
             {saleid}),
        (QStringList{"SP0004", "SP0002", "SP0010"}));
    const int style = addStyle(0, 2, QStringLiteral("order.fr3"), QString::fromUtf16(u"送货单"));
    ASSERT_TRUE(PrintBill(0, saleid, QString(), QString(), nullptr, 0, style, true));
    const QString text = exportedPdfText(QStringLiteral("Tmp/order.pdf")).remove(u' ');
    ASSERT_FALSE(HasFailure());
    const qsizetype a = text.indexOf(QStringLiteral("SP0004"));
    const qsizetype b = text.indexOf(QStringLiteral("SP0002"));
    const qsizetype c = text.indexOf(QStringLiteral("SP0010"));
    // indexOf gives -1 for a missing code, and -1 would pass as the smallest position, so presence
    // is checked before order.
    ASSERT_TRUE(a >= 0 && b >= 0 && c >= 0) << text.toStdString();
    EXPECT_TRUE(a < b && b < c) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("优惠金额：0.50"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("实际金额：￥%1").arg(total - 0.5, 0, 'f', 2)))
        << text.toStdString();
    // The form's own paper: 241 x 140 mm.
    QProcess info;
    info.start(pdfinfo, {path(QStringLiteral("Tmp/order.pdf"))});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(infoText);
    ASSERT_TRUE(size.hasMatch()) << infoText.toStdString();
    // Millimetres become points through 25.4 mm and 72 points to the inch: 241 mm is about 683.1
    // and 140 mm about 396.9. One point of tolerance absorbs rounding.
    EXPECT_NEAR(size.captured(1).toDouble(), 241 / 25.4 * 72, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 140 / 25.4 * 72, 1.0);
}

// Each line the sample delivery note and statement print adds up: its 数量 × 单价 is its
// 金额, also where the line's discount made the amount less than quantity times list price.
TEST_F(PrintEngine, EachPrintedLineOfTheSamplesAddsUp)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    const int saleid = scalar(QStringLiteral("select min(saleid) from ss_sale where billstate = 0")).toInt();
    ASSERT_GT(saleid, 0);
    // The first two lines carry a discount, so printing the list price beside the discounted
    // amount would not add up. The third has none and serves as the plain case.
    const std::initializer_list<Line> lines = {
        {"SP0004", 2, 10.5, 0.95}, {"SP0002", 3, 12, 0.9}, {"SP0010", 1, 12.5, 1.0}};
    // The stored amounts are 19.95, 32.40 and 12.50, together 64.85.
    const double total = replaceLines(saleid, lines);
    ASSERT_FALSE(HasFailure());
    QSqlQuery q(db->database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("update ss_sale set totalamt = %1, discamt = 0, factamt = %1, d_rveamt = %1 "
                              "where saleid = %2")
                   .arg(total)
                   .arg(saleid)));
    // The delivery note selects its bill by id. The statement passes bill 0 and names the same
    // bill in its condition, so both print the same three lines.
    struct Case
    {
        int kind;
        const char *file;
        int billId;
        QString condition;
    } cases[] = {
        {0, "note.fr3", saleid, QString()},
        {1, "statement.fr3", 0, QStringLiteral(" b.saleid=%1").arg(saleid)},
    };
    for (const Case &c : cases) {
        // Adds the template's name to any failure below, since both cases share the same checks.
        SCOPED_TRACE(c.file);
        const int style = addStyle(c.kind, 3, QLatin1String(c.file), QString::fromUtf16(u"单据"));
        ASSERT_TRUE(PrintBill(0, c.billId, c.condition, QString(), nullptr, 0, style, true));
        // The -layout option keeps the columns of a printed row on one text line, which the search
        // by goods name relies on.
        const QStringList printed =
            exportedPdfText(QStringLiteral("Tmp/") + QLatin1String(c.file) + QStringLiteral(".pdf"),
                            {QStringLiteral("-layout")})
                .split(u'\n');
        // HasFailure() covers the whole test so far, so a failed line of the note also ends the
        // test here in the statement's turn.
        ASSERT_FALSE(HasFailure());
        // Accepts thousands commas, which are removed before conversion: 1,234.50 is read as
        // 1234.5.
        const QRegularExpression number(QStringLiteral("-?[0-9][0-9,]*(?:\\.[0-9]+)?"));
        for (const auto &l : lines) {
            const QString name = scalar(QStringLiteral("select name from aa_goods where tablecode = ?"),
                                        {QLatin1String(l.code)})
                                     .toString();
            const auto row = std::find_if(printed.cbegin(), printed.cend(),
                                          [&name](const QString &t) { return t.contains(name); });
            // Checked before the iterator is dereferenced, because a name that was not printed
            // leaves it at the end.
            ASSERT_NE(row, printed.cend()) << name.toStdString();
            QList<double> numbers;
            for (auto it = number.globalMatch(*row); it.hasNext();)
                numbers << it.next().captured().remove(u',').toDouble();
            // Repeats the rounding in replaceLines, and the two must change together or the
            // expected amount no longer matches the stored one.
            const double amt = std::round(l.qty * std::round(l.price * l.disc * 10000) / 10000 * 100) / 100;
            bool addsUp = false;
            // Slides over three neighbouring numbers, because digits in a code or name may come
            // before the quantity. A triple counts when it starts with the quantity and ends with
            // the amount; then its first two numbers must multiply to the third. For SP0002, 3 ×
            // 10.8 = 32.4 passes, while the list price 12 would give 36 and fail.
            for (int i = 0; i + 2 < numbers.size(); ++i)
                if (numbers[i] == l.qty && std::abs(numbers[i + 2] - amt) < 0.005)
                    addsUp = std::abs(numbers[i] * numbers[i + 1] - numbers[i + 2]) < 0.005;
            EXPECT_TRUE(addsUp) << row->toStdString();
        }
    }
}

} // namespace
