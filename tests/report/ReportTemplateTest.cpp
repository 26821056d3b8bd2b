/*
 * Checks the template side of the reports: default page settings, properties set by name, writing
 * to XML and reading back, and how loading copes with missing or damaged files. Templates are
 * built in code, written as text or taken from the samples, then passed through the reader or the
 * engine. A logger that collects lines into a list lets the tests tell a silent outcome from a
 * reported one. That difference is part of what is checked: a missing file is silent, while broken
 * content leaves a message.
 */
#include "ReportTestData.h"

#include "platform/report/PageRenderer.h"
#include "platform/report/ReportBarcode.h"
#include "platform/report/ReportCheckBox.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportObjectFactory.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportRichText.h"
#include "platform/report/ReportShape.h"
#include "platform/report/ReportXmlReader.h"
#include "platform/report/ReportXmlWriter.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ReportTemplate, NewPageHasTheDesignerDefaults)
{
    const ReportPage page;
    EXPECT_EQ(page.paper, QStringLiteral("A4"));
    EXPECT_EQ(page.sizeMm(), QSizeF(210, 297));
    EXPECT_EQ(page.orientation, ReportPage::Orientation::Portrait);
    EXPECT_EQ(page.leftMargin, 10);
    EXPECT_EQ(page.topMargin, 10);
    EXPECT_EQ(page.rightMargin, 10);
    EXPECT_EQ(page.bottomMargin, 10);
    EXPECT_EQ(page.fontSize, 13);
    ReportPage landscape;
    ASSERT_TRUE(landscape.setProperty(QStringLiteral("paper"), QStringLiteral("A5")));
    // Turning the page swaps the sides that sizeMm() reports, so A5 at 148 x 210 becomes 210 x
    // 148.
    ASSERT_TRUE(landscape.setProperty(QStringLiteral("orientation"), QStringLiteral("landscape")));
    EXPECT_EQ(landscape.sizeMm(), QSizeF(210, 148));
    // An unknown paper name is refused with false.
    EXPECT_FALSE(landscape.setProperty(QStringLiteral("paper"), QStringLiteral("A9")));
}

TEST(ReportTemplate, EveryObjectKindSurvivesWritingAndReading)
{
    ReportTemplate t;
    t.name = QStringLiteral("往返");
    auto page = std::make_unique<ReportPage>();
    page->setPaper(QStringLiteral("Custom"));
    page->paperWidth = 100;
    page->paperHeight = 60;
    // Landscape swaps the sides whichever is longer: this 100 x 60 page is expected back as 60
    // wide and 100 high.
    page->orientation = ReportPage::Orientation::Landscape;
    auto band = std::make_unique<ReportBand>();
    band->name = QStringLiteral("Labels");
    band->dataset = QStringLiteral("frxDBDataset2");
    band->columns = 2;
    band->copiesField = QStringLiteral("barcodecnt");
    band->stretch = true;
    // Goes through whatever types the factory knows, so a newly registered type joins the round
    // trip by itself. Each object is named after its type with a 1 added.
    for (const QString &type : ReportObjectFactory::typeNames()) {
        auto o = ReportObjectFactory::create(type);
        o->name = type + u'1';
        o->left = 1.5;
        band->objects.push_back(std::move(o));
    }
    // The indexes 0, 4 and 6 rely on the order of typeNames(), and static_cast does not check
    // them; reordering the factory's types means adjusting these lines. The pointer stays usable
    // after the band and page are moved, because the memo itself remains on the heap.
    auto *memo = static_cast<ReportMemo *>(band->objects[0].get());
    // Has a line break, quotes, an ampersand and angle brackets, which must all come back
    // unchanged after XML escaping.
    memo->text = QStringLiteral("第一行\n第二行 [frxDBDataset1.\"单据编号\"] & <tag>");
    memo->font.family = QStringLiteral("WenQuanYi Micro Hei");
    memo->font.bold = true;
    memo->frame.width[ReportFrame::Left] = 1;
    memo->frame.width[ReportFrame::Bottom] = 2.5;
    memo->hAlign = ReportMemo::HAlign::Right;
    memo->stretch = ReportMemo::Stretch::Grow;
    memo->background = QColor(QStringLiteral("#ffeeaa"));
    memo->format = QStringLiteral("#,##0.00");
    static_cast<ReportBarcode *>(band->objects[4].get())->symbology = ReportBarcode::Symbology::QrCode;
    static_cast<ReportCheckBox *>(band->objects[6].get())->expression = QStringLiteral("[x] = 1");
    page->bands.push_back(std::move(band));
    t.pages.push_back(std::move(page));

    const QByteArray xml = ReportXmlWriter::write(t);
    QStringList log;
    ReportTemplate back;
    ASSERT_TRUE(ReportXmlReader([&](const QString &l) { log << l; }).read(xml, back));
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    // Comparing the two written forms covers each property the writer puts out without listing
    // them here. The checks that follow look at the objects themselves, which would reveal a value
    // missing from both texts.
    EXPECT_EQ(ReportXmlWriter::write(back), xml);
    const auto *m = dynamic_cast<const ReportMemo *>(back.findObject(QStringLiteral("memo1")));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text, memo->text);
    EXPECT_EQ(m->frame, memo->frame);
    EXPECT_EQ(m->background, memo->background);
    EXPECT_EQ(back.pages[0]->sizeMm(), QSizeF(60, 100));
    EXPECT_EQ(back.pages[0]->bands[0]->copiesField, QStringLiteral("barcodecnt"));
    EXPECT_EQ(back.pages[0]->bands[0]->objects.size(), ReportObjectFactory::typeNames().size());
}

TEST(ReportTemplate, PropertiesAreEditableByName)
{
    ReportMemo memo;
    EXPECT_TRUE(memo.propertyNames().contains(QStringLiteral("wordWrap")));
    // Property names are matched without regard to case.
    EXPECT_TRUE(memo.setProperty(QStringLiteral("FONTSIZE"), 18));
    EXPECT_EQ(memo.font.size, 18);
    EXPECT_TRUE(memo.setProperty(QStringLiteral("frame"), QStringLiteral("top,bottom")));
    // The width applies to the sides switched on just before: top takes 2, while left stays at 0.
    EXPECT_TRUE(memo.setProperty(QStringLiteral("frameWidth"), 2));
    EXPECT_EQ(memo.property(QStringLiteral("frame")).toString(), QStringLiteral("top,bottom"));
    EXPECT_EQ(memo.frame.width[ReportFrame::Top], 2);
    EXPECT_EQ(memo.frame.width[ReportFrame::Left], 0);
    // A value outside the known choices, a text where a number is needed and an unknown name are
    // each refused with false.
    EXPECT_FALSE(memo.setProperty(QStringLiteral("hAlign"), QStringLiteral("sideways")));
    EXPECT_FALSE(memo.setProperty(QStringLiteral("width"), QStringLiteral("wide")));
    EXPECT_FALSE(memo.setProperty(QStringLiteral("noSuchProperty"), 1));
    // The refused "sideways" must leave the earlier alignment in place.
    EXPECT_EQ(memo.hAlign, ReportMemo::HAlign::Left);
}

TEST(ReportTemplate, MissingFileIsAnEmptyReportWithoutAnError)
{
    ReportEngine engine;
    QStringList log;
    engine.setLogger([&](const QString &l) { log << l; });
    // A real template is loaded first, so the checks after the failed load show that it was
    // dropped and not left over for the next print.
    engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")));
    ASSERT_FALSE(engine.report().isEmpty());
    EXPECT_FALSE(engine.loadFromFile(QStringLiteral("/nonexistent/Print/ss_sale1.fr3")));
    EXPECT_TRUE(engine.report().isEmpty());
    EXPECT_TRUE(log.isEmpty());
    // With no template there is nothing to prepare: the call returns false and leaves no pages.
    EXPECT_FALSE(engine.prepare());
    EXPECT_TRUE(engine.preparedReport().isEmpty());
}

TEST(ReportTemplate, DamagedTemplatesNeverCrash)
{
    // A template with a single band; each case puts its own objects in place of %1.
    const QString ok =
        QStringLiteral(R"(<Report><Page><Band kind="ReportTitle" height="10">%1</Band></Page></Report>)");
    // There are two kinds of damage. Content that cannot be read as a report is rejected whole,
    // leaving an empty report and a log line. A readable template with a faulty part is kept, and
    // the fault is logged where the table says so. The huge row count and the zero-sized page log
    // nothing; what matters there is that preparation comes to an end.
    const struct
    {
        const char *name;
        // Held as bytes because one case begins with a zero byte. That case gives its length of 12
        // explicitly, since a plain literal would be cut off at the zero.
        QByteArray content;
        bool loads;  // the template is kept
        bool logs;   // an error line is written on load or prepare
        // For the unknown object this is 1: the Script element is skipped and the memo after it is
        // kept.
        int objects; // objects left on the band when loaded
    } cases[] = {
        {"broken xml", "<Report><Page><Band kind=\"ReportTitle\"><Memo>", false, true, 0},
        {"not xml", QByteArray("\x00\x01\xff\xfe garbage", 12), false, true, 0},
        {"empty file", "", false, true, 0},
        {"other root", "<html><body/></html>", false, true, 0},
        {"entity bomb",
         "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\"><!ENTITY b "
         "\"&a;&a;&a;&a;\">]><Report>&b;</Report>",
         false, true, 0},
        {"unknown object",
         ok
             .arg(QStringLiteral(
                 R"(<Script language="PascalScript">ShowMessage(1)</Script><Memo name="M"><text>x</text></Memo>)"))
             .toUtf8(),
         true, true, 1},
        {"unknown band kind",
         R"(<Report><Page><Band kind="Overlay" height="5"><Memo name="M"/></Band></Page></Report>)", true,
         true, 1},
        {"bad numbers",
         ok.arg(QStringLiteral(
                    R"(<Memo name="M" width="wide" height="-" fontSize="NaN"><text>[1+1]</text></Memo>)"))
             .toUtf8(),
         true, true, 1},
        {"bad expression",
         ok.arg(QStringLiteral(R"(<Memo name="M"><text>[frxDBDataset1."x" +* ]</text></Memo>)")).toUtf8(),
         true, true, 1},
        {"bad barcode data",
         ok.arg(QStringLiteral(R"(<Barcode name="B" symbology="EAN13"><text>not digits</text></Barcode>)"))
             .toUtf8(),
         true, true, 1},
        {"huge copies",
         R"(<Report><Page><Band kind="MasterData" rowCount="2000000000" height="0"/></Page></Report>)", true,
         false, 0},
        {"missing picture", ok.arg(QStringLiteral(R"(<Picture name="P" file="no/such.png"/>)")).toUtf8(),
         true, true, 1},
        {"zero-sized page",
         R"(<Report><Page paper="Custom" paperWidth="0" paperHeight="0"><Band kind="PageHeader" height="10"/>)"
         R"(<Band kind="ColumnHeader" height="10"/><Band kind="MasterData" rowCount="5" height="10"/>)"
         R"(<Band kind="PageFooter" height="30"/></Page></Report>)",
         true, false, 0},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("case.fr3"));
        QFile f(path);
        // The same path serves all the cases, so the file is truncated to leave nothing of a
        // longer case behind a shorter one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        // Closed before loading, so that the buffered content is on disk when the engine opens the
        // file.
        f.close();
        // A new engine and log for each case, so that neither a template nor a message carries
        // over to the next.
        ReportEngine engine;
        QStringList log;
        engine.setLogger([&](const QString &l) { log << l; });
        const bool loaded = engine.loadFromFile(path);
        EXPECT_EQ(loaded, c.loads) << c.name;
        EXPECT_EQ(engine.report().isEmpty(), !c.loads) << c.name;
        // Rejected content leaves no page to index, so the objects are counted only for templates
        // that load and have a band.
        if (c.loads && !engine.report().pages[0]->bands.empty()) {
            EXPECT_EQ(int(engine.report().pages[0]->bands[0]->objects.size()), c.objects) << c.name;
        }
        // The result is left unchecked because it varies with the case. The call has to come
        // before the log is examined, since some faults may show only when expressions and
        // pictures are evaluated.
        engine.prepare();
        EXPECT_EQ(!log.isEmpty(), c.logs) << c.name << ": " << log.join(u'\n').toStdString();
    }
}

} // namespace

namespace {

TEST(ReportTemplate, SamplesLoadCleanlyAndPrepare)
{
    // One pair of tables serves all four samples; they outlive each engine, which is created and
    // destroyed within its own pass of the loop.
    auto header = ReportTestData::saleHeader(QStringLiteral("SK-1"), QStringLiteral("华东建材"), 88);
    auto lines = ReportTestData::saleLines(ReportTestData::numberedLines(5));
    for (const char *name :
         {"Sample_Sale.fr3", "Sample_Account.fr3", "Sample_Barcode.fr3", "Sample_Receipt.fr3"}) {
        ReportEngine engine;
        QStringList log;
        engine.setLogger([&](const QString &l) { log << l; });
        ReportTestData::registerAmountFunctions(engine);
        ReportTestData::bindDatasets(engine, header.get(), lines.get());
        ASSERT_TRUE(engine.loadFromFile(ReportTestData::sampleFile(QString::fromLatin1(name)))) << name;
        // Both sides are booleans that must differ, so a title must exist in each sample except
        // the barcode one. For Sample_Sale that is true against false, for Sample_Barcode false
        // against true. QByteArray makes the comparison one of text and not of pointers.
        ASSERT_NE(engine.findObject(QStringLiteral("Title")) != nullptr,
                  QByteArray(name) == "Sample_Barcode.fr3")
            << name;
        EXPECT_TRUE(engine.prepare()) << name;
        EXPECT_GE(engine.preparedReport().pageCount(), 1) << name;
        // Checked after prepare(), so the log covers loading and preparation alike: a sample must
        // raise no message in either.
        EXPECT_TRUE(log.isEmpty()) << name << ": " << log.join(u'\n').toStdString();
        // An aid for looking at the samples: when the variable is set, to any value, the first
        // page of each is saved as an image at 96 dots per inch. It has no effect on whether the
        // test passes.
        if (qEnvironmentVariableIsSet("DELIVERY_DUMP_SAMPLES"))
            PageRenderer::toImage(engine.preparedReport().page(0), 96)
                .save(QStringLiteral("/tmp/") + QString::fromLatin1(name) + QStringLiteral(".png"));
    }
}

} // namespace
