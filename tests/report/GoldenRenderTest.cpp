/*
 * Prepares two sample templates over fixed test data and checks the result in two ways: first the
 * page texts and draw commands, then the rendered pixels against stored pictures. Each test binds
 * its tables to an engine, loads a template, calls prepare() and reads the pages from
 * preparedReport(). The picture check allows small drawing differences by counting only clearly
 * different pixels. In update mode it writes the pictures instead, while the checks on texts and
 * commands still run.
 */
#include "ReportTestData.h"

#include "platform/report/PageRenderer.h"
#include "platform/report/ReportEngine.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Share of pixels that differ by more than a small amount in any channel.
double differingShare(const QImage &a, const QImage &b)
{
    // Different sizes count as wholly different, which also keeps the loops below from reading
    // past the end of the smaller image.
    if (a.size() != b.size())
        return 1.0;
    // Both images need 32 bits a pixel, because the scan lines are read as QRgb below.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // A pixel counts once however many channels differ, and 40 itself still passes: 100
            // against 140 is equal, 100 against 141 is not.
            if (qAbs(qRed(p[col]) - qRed(q[col])) > 40 || qAbs(qGreen(p[col]) - qGreen(q[col])) > 40 ||
                qAbs(qBlue(p[col]) - qBlue(q[col])) > 40)
                ++differing;
        }
    }
    return double(differing) / (double(x.width()) * x.height());
}

// Compares with the stored picture; DELIVERY_UPDATE_GOLDEN=1 writes it instead.
void expectMatchesGolden(const QImage &image, const QString &name)
{
    const QString path = ReportTestData::goldenFile(name);
    // An unset or non-numeric variable reads as 0, so a normal run always compares.
    if (qEnvironmentVariableIntValue("DELIVERY_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(image.save(path));
        return;
    }
    const QImage golden(path);
    // A failed ASSERT returns from this helper only; the calling test goes on to its next picture.
    ASSERT_FALSE(golden.isNull()) << "missing " << path.toStdString();
    // The limit is exclusive: in a picture of 1000 by 1000 pixels, 1,999 may differ and 2,000
    // fail.
    EXPECT_LT(differingShare(image, golden), 0.002) << name.toStdString();
}

struct SaleNote
{
    // The engine is bound to raw pointers to both tables. Members are destroyed in reverse order,
    // so the tables have to stay declared before it.
    std::unique_ptr<MemTable> header;
    std::unique_ptr<MemTable> lines;
    ReportEngine engine;

    explicit SaleNote(int lineCount)
    {
        header = ReportTestData::saleHeader(QStringLiteral("XS20240315-0007"),
                                            QStringLiteral("上海华东建材有限公司"), 12345.67);
        QVector<ReportTestData::Line> l = ReportTestData::numberedLines(lineCount);
        // Indexes 2 and 4 are written without a check, so lineCount must be at least 5.
        l[2].name = QStringLiteral("加厚防滑釉面抛光砖（客厅与阳台通用，含踢脚线配套）");
        l[4].remark = QStringLiteral("易碎轻放");
        lines = ReportTestData::saleLines(l);
        ReportTestData::registerAmountFunctions(engine);
        ReportTestData::bindDatasets(engine, header.get(), lines.get());
        // The clock is pinned before prepare(), since a printed date that moved would change the
        // texts and the stored pictures.
        engine.setClock(&ReportTestData::fixedNow);
        engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Sale.fr3")));
    }
};

TEST(GoldenRender, SampleDeliveryNoteMatchesStoredPages)
{
    SaleNote note(12);
    ASSERT_TRUE(note.engine.prepare());
    const PreparedReport &r = note.engine.preparedReport();
    ASSERT_EQ(r.pageCount(), 2);

    const QString first = r.pageTexts(0).join(u'\n');
    EXPECT_TRUE(first.contains(QStringLiteral("送货单")));
    EXPECT_TRUE(first.contains(QStringLiteral("单据编号：XS20240315-0007")));
    EXPECT_TRUE(first.contains(QStringLiteral("瓷砖 12 号")));
    EXPECT_TRUE(first.contains(QStringLiteral("第 1/2 页")));
    const QString second = r.pageTexts(1).join(u'\n');
    EXPECT_TRUE(second.contains(QStringLiteral("壹万贰仟叁佰肆拾伍元陆角柒分")));
    EXPECT_TRUE(second.contains(QStringLiteral("第 2/2 页")));

    bool barcode = false, ticked = false;
    // One match anywhere on the page is enough, as both flags are or-ed over all commands.
    for (const auto &c : r.page(0).commands) {
        if (const auto *b = std::get_if<BarsCommand>(&c))
            barcode = barcode || (b->data == u"XS20240315-0007" && b->bars.size() > 10);
        if (const auto *k = std::get_if<CheckCommand>(&c))
            ticked = ticked || k->checked;
    }
    EXPECT_TRUE(barcode);
    EXPECT_TRUE(ticked);

    expectMatchesGolden(PageRenderer::toImage(r.page(0), 96), QStringLiteral("sale_page1.png"));
    expectMatchesGolden(PageRenderer::toImage(r.page(1), 96), QStringLiteral("sale_page2.png"));
}

TEST(GoldenRender, LabelSheetPrintsEachLineItsCountOfTimes)
{
    auto header =
        ReportTestData::saleHeader(QStringLiteral("XS20240315-0008"), QStringLiteral("杭州明辉装饰"), 100);
    QVector<ReportTestData::Line> l = ReportTestData::numberedLines(9);
    const int counts[9] = {3, 0, 5, 1, 2, 4, 10, 1, 2}; // 28 labels, a line of 0 prints none
    int total = 0;
    for (int i = 0; i < 9; ++i) {
        l[i].barcodeCount = counts[i];
        total += counts[i];
    }
    auto lines = ReportTestData::saleLines(l);
    ReportEngine engine;
    ReportTestData::bindDatasets(engine, header.get(), lines.get());
    engine.loadFromFile(ReportTestData::sampleFile(QStringLiteral("Sample_Barcode.fr3")));
    ASSERT_TRUE(engine.prepare());
    const PreparedReport &r = engine.preparedReport();

    int labels = 0, qr = 0;
    QVector<double> lefts;
    for (const PreparedPage &p : r.pages()) {
        for (const auto &c : p.commands) {
            // Every shape command is taken for one label, so the template has to draw exactly one
            // shape per label for this count to hold.
            if (const auto *s = std::get_if<ShapeCommand>(&c)) {
                ++labels;
                // Left edges are compared exactly, so the list ends up with one entry per label
                // column.
                if (!lefts.contains(s->rect.left()))
                    lefts << s->rect.left();
            }
            if (const auto *b = std::get_if<BarsCommand>(&c); b && b->data.contains(u'/'))
                ++qr;
        }
    }
    EXPECT_EQ(labels, total);
    EXPECT_EQ(qr, total);
    EXPECT_EQ(lefts.size(), 3);  // three across
    // The 28 labels fill 24 places on the first page and leave 4 for the second.
    EXPECT_EQ(r.pageCount(), 2); // 8 rows of 3 on a page
    expectMatchesGolden(PageRenderer::toImage(r.page(0), 96), QStringLiteral("labels_page1.png"));
}

} // namespace
