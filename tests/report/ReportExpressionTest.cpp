/*
 * Checks how bracketed expressions in memo texts are evaluated, formatted and printed. Most tests
 * go through a probe that builds a one-memo template, prepares it with a real engine and returns
 * the printed text, so parser, datasets, functions and formats are covered together. Messages from
 * the engine are collected, which separates expressions that quietly yield nothing from those
 * reported as malformed. The last two tests call the number formatter and the function registry
 * directly.
 */
#include "ReportTestData.h"

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportFormat.h"
#include "platform/report/ReportMemo.h"

#include <gtest/gtest.h>

namespace {

// One memo on a title band, prepared for real over a header row; returns what it printed.
struct MemoProbe
{
    std::unique_ptr<MemTable> header =
        ReportTestData::saleHeader(QStringLiteral("XS001"), QStringLiteral("华东建材"), 12345.67);
    std::unique_ptr<MemTable> lines = ReportTestData::saleLines(ReportTestData::numberedLines(4));
    ReportEngine engine;
    QStringList logged;

    MemoProbe()
    {
        ReportTestData::registerAmountFunctions(engine);
        ReportTestData::bindDatasets(engine, header.get(), lines.get());
        engine.setClock(&ReportTestData::fixedNow);
        // The logger keeps a pointer to this probe, so a probe must stay where it was built for as
        // long as its engine is used.
        engine.setLogger([this](const QString &l) { logged << l; });
    }

    // Builds the template anew on each call, so one probe can print many texts, but logged keeps
    // growing across calls. A failed preparation returns a marker text, because an empty string is
    // a valid result for a memo that printed nothing.
    QString print(const QString &text, const QString &format = {}, bool hideZeros = false)
    {
        ReportTemplate &t = engine.report();
        t.clear();
        t.pages.push_back(std::make_unique<ReportPage>());
        auto band = std::make_unique<ReportBand>();
        band->kind = ReportBand::Kind::ReportTitle;
        auto memo = std::make_unique<ReportMemo>();
        memo->name = QStringLiteral("Probe");
        memo->width = 150;
        memo->text = text;
        memo->format = format;
        memo->hideZeros = hideZeros;
        // The memo now belongs to the band and the band next to the page, so all properties have
        // to be set before these moves.
        band->objects.push_back(std::move(memo));
        t.pages[0]->bands.push_back(std::move(band));
        if (!engine.prepare() || engine.preparedReport().isEmpty())
            return QStringLiteral("<not prepared>");
        const QStringList texts = engine.preparedReport().pageTexts(0);
        return texts.isEmpty() ? QString() : texts.first();
    }
};

struct Case
{
    const char *text;
    const char *expected;
};

TEST(ReportExpression, MemoTextsPrintTheirValues)
{
    // An unknown column, dataset or function and a division by zero all print as nothing while the
    // text around them stays: "x[NoSuchFunction(1, 2)]y" gives "xy". An opening bracket without a
    // closing one is plain text, and brackets inside quotes do not end the expression.
    const Case cases[] = {
        {"[1 + 2 * 3]", "7"},
        {"[(1 + 2) * 3]", "9"},
        {"[10 / 4]", "2.5"},
        {"[7 div 2]-[7 mod 2]", "3-1"},
        {"[-frxDBDataset1.\"factamt\" + 0.33]", "-12345.34"},
        {"单号：[frxDBDataset1.\"单据编号\"]", "单号：XS001"},
        {"['No.' + frxDBDataset1.\"单据编号\" + '/' + 3]", "No.XS001/3"},
        {"[<frxDBDataset1.\"客户名称\">]", "华东建材"},
        {"[frxdbdataset1.\"LINKMAN\"]", "王经理"},
        {"[frxDBDataset2.\"qty\" * frxDBDataset2.\"price\"]", "10"},
        {"[frxDBDataset1.\"没有的列\"]|[frxDBDataset9.\"x\"]", "|"},
        {"[IIF(frxDBDataset1.\"billstate\" = 1, '已审核', '待审核')]", "已审核"},
        {"[IIF(frxDBDataset1.\"factamt\" > 20000 or frxDBDataset1.\"billstate\" <> 1, 'A', 'B')]", "B"},
        {"[not (1 > 2) and (3 >= 3)]", "True"},
        {"[amttocn(12345.67)]", "壹万贰仟叁佰肆拾伍元陆角柒分"},
        {"[AMTTOCN(frxDBDataset1.\"factamt\")]", "壹万贰仟叁佰肆拾伍元陆角柒分"},
        {"[NumToCN(AmtToNum(2, frxDBDataset1.\"factamt\"))][numtocn('-')]", "伍负"},
        {"[AmtToNum(9, 12345678.9)]", "1"},
        {"x[NoSuchFunction(1, 2)]y", "xy"},
        {"[FormatFloat('#,##0.00', 1234567.891)]", "1,234,567.89"},
        {"[FormatFloat('0.##', 2.5)]|[FormatFloat('0.00;(0.00)', -3)]", "2.5|(3.00)"},
        {"[Date]", "2024-03-15"},
        {"[FormatDateTime('yyyy年mm月dd日 hh:nn', Now)]", "2024年03月15日 09:30"},
        {"[FormatDateTime('yyyy/m/d', frxDBDataset1.\"送货日期\")]", "2024/3/15"},
        {"[Copy('ABCDEF', 2, 3)][Length('中文')][UpperCase('ab')]", "BCD2AB"},
        {"[Page#]/[TotalPages#]", "1/1"},
        {"[1/0]", ""},
        {"a[ b", "a[ b"},
        {"['[x]' + ']']", "[x]]"},
    };
    MemoProbe probe;
    for (const Case &c : cases)
        EXPECT_EQ(probe.print(QString::fromUtf8(c.text)).toStdString(), c.expected) << c.text;
    // The probe is shared by all cases, so this one check shows that none of them logged anything,
    // including those that yield nothing.
    EXPECT_TRUE(probe.logged.isEmpty()) << probe.logged.join(u'\n').toStdString();
}

TEST(ReportExpression, BadExpressionsPrintNothingAndAreLogged)
{
    const char *bad[] = {"[1 +]", "[IIF(1, 2]", "[1 2]", "[frxDBDataset1.]", "[3 $ 4]", "[)(]"};
    for (const char *text : bad) {
        // A new probe for each text, so that the count of one message below belongs to this text
        // alone.
        MemoProbe probe;
        // The characters on both sides show that only the bracketed part is lost, not the whole
        // memo.
        EXPECT_EQ(
            probe.print(QStringLiteral("前") + QString::fromUtf8(text) + QStringLiteral("后")).toStdString(),
            "前后")
            << text;
        ASSERT_EQ(probe.logged.size(), 1) << text;
        EXPECT_TRUE(probe.logged.first().contains(QStringLiteral("bad expression"))) << text;
    }
}

TEST(ReportExpression, DeepNestingIsRefusedNotOverflowed)
{
    MemoProbe probe;
    // 5,000 nested parentheses would take a recursive parser equally deep, so the expression has
    // to be given up with one message instead of exhausting the stack.
    const QString deep = u'[' + QString(5000, u'(') + u'1' + QString(5000, u')') + u']';
    EXPECT_EQ(probe.print(deep), QString());
    EXPECT_EQ(probe.logged.size(), 1);
    // Signs nest without any parentheses, so they need the limit too. Evaluated, an even number of
    // minus signs would print 1, so the empty result shows the refusal.
    const QString deepNot = u'[' + QString(3000, u'-') + u'1' + u']';
    EXPECT_EQ(probe.print(deepNot), QString());
}

TEST(ReportExpression, DisplayFormatsApplyToNumbersAndDates)
{
    // A number format also applies to text that reads as a number, '12.5', but leaves "XS001"
    // alone. Hiding zeros removes just the value, so "元" stays. The format "0%" multiplies by 100
    // and adds its own sign, so 0.1 before a literal "%" prints "10%%".
    const struct
    {
        const char *text;
        const char *format;
        bool hideZeros;
        const char *expected;
    } cases[] = {
        {"[frxDBDataset1.\"factamt\"]", "#,##0.00", false, "12,345.67"},
        {"￥[frxDBDataset1.\"factamt\"]", "0", false, "￥12346"},
        {"[frxDBDataset1.\"送货日期\"]", "yyyy-mm-dd", false, "2024-03-15"},
        {"[frxDBDataset1.\"送货日期\"]", "dd/mm/yy", false, "15/03/24"},
        {"[frxDBDataset1.\"单据编号\"]", "#,##0.00", false, "XS001"},
        {"['12.5']", "0.00", false, "12.50"},
        {"[0]", "0.00", true, ""},
        {"[0.5 - 0.5]元", "", true, "元"},
        {"[0.1]%", "0%", false, "10%%"},
    };
    MemoProbe probe;
    for (const auto &c : cases)
        EXPECT_EQ(
            probe.print(QString::fromUtf8(c.text), QString::fromUtf8(c.format), c.hideZeros).toStdString(),
            c.expected)
            << c.text << " " << c.format;
}

TEST(ReportExpression, NumberPatternsRoundLikeTheForms)
{
    EXPECT_EQ(ReportFormat::formatNumber(QStringLiteral("#,##0.00"), -1234.5), QStringLiteral("-1,234.50"));
    // A value that rounds to zero loses its minus sign. In the next two patterns "#" omits a
    // leading zero, giving ".5", while "000" pads 7 to "007".
    EXPECT_EQ(ReportFormat::formatNumber(QStringLiteral("0.00"), -0.001), QStringLiteral("0.00"));
    EXPECT_EQ(ReportFormat::formatNumber(QStringLiteral("#.##"), 0.5), QStringLiteral(".5"));
    EXPECT_EQ(ReportFormat::formatNumber(QStringLiteral("000"), 7), QStringLiteral("007"));
    EXPECT_EQ(ReportFormat::formatNumber(QStringLiteral("'¥'#,##0"), 1000000), QStringLiteral("¥1,000,000"));
}

TEST(ReportFunctions, RegistryMatchesNamesWithoutRegardToCase)
{
    ReportEngine engine;
    ReportTestData::registerAmountFunctions(engine);
    const ReportFunctionRegistry &f = engine.functions();
    // The declaration and category below are read by index, so they depend on the order of these
    // three entries.
    ASSERT_EQ(f.functions().size(), 3);
    EXPECT_EQ(f.functions()[0].declaration, QStringLiteral("function AmtToCN(dAmt: Double): String;"));
    EXPECT_EQ(f.functions()[2].category, QStringLiteral("金额转数字"));
    QVariant v;
    // Position 2 of 12345.67 is 5, counting the digits from the right and from 0, cents included:
    // 7, 6, 5.
    ASSERT_TRUE(f.call(QStringLiteral("AMTTONUM"), {2, 12345.67}, &v));
    EXPECT_EQ(v.toString(), QStringLiteral("5"));
    // The whole name has to match; a registered name with one more letter is not found, and call()
    // returns false.
    EXPECT_FALSE(f.call(QStringLiteral("AmtToCNX"), {1}, &v));
}

} // namespace
