// Scans that a barcode scanner sends into the scan window while the read of an earlier scan
// runs, against the reference server: each one lands on the note as if scanned alone.
#include "tests/documents/SaleEditorFixture.h"

#include "tests/documents/KeysDuringReads.h"

#include "core/runtime/SharedWaitWindow.h"
#include "documents/TFrm_Clt_ScanBarcode1.h"
#include "shell/TFrm_WaitLoading1.h"
#include "tests/support/ModalDriver.h"

#include <QLineEdit>
#include <QMap>

namespace {

// In the texts of a case, A, B and C stand for the barcodes of the goods 5, 6 and 7, a, b
// and c for their codes, and ? for a code no goods has.
struct ScanKeysCase
{
    const char *name;
    const char *first;   // typed and entered before the first read
    const char *pieces;  // "|" between the pieces, each typed while the next read runs
    const char *lines;   // the note's lines afterwards: goods letters, one per line and unit
    int notFound;        // the times the window said a code has no goods
    const char *boxText; // what the code box holds in the end
};

void PrintTo(const ScanKeysCase &c, std::ostream *os)
{
    *os << c.name;
}

class SaleScanKeys : public SaleEditorFixture, public ::testing::WithParamInterface<ScanKeysCase>
{
protected:
    void TearDown() override
    {
        SetSharedWaitHandlers({}, {});
        delete Frm_WaitLoading1;
        Frm_WaitLoading1 = nullptr;
        SaleEditorFixture::TearDown();
    }

    QString expand(const char *text) const
    {
        QString out;
        for (const char *p = text; *p; ++p) {
            const char ch = *p;
            if (ch == '?')
                out += QStringLiteral("NO-SUCH-CODE");
            else if (ch >= 'A' && ch <= 'C')
                out += goods(ch - 'A', "barcode");
            else if (ch >= 'a' && ch <= 'c')
                out += goods(ch - 'a', "tablecode");
            else
                out += QLatin1Char(ch);
        }
        return out;
    }

    QString goods(int letter, const char *column) const
    {
        return scalar(QStringLiteral("select %1 from aa_goods where goodsid=%2")
                          .arg(QLatin1String(column))
                          .arg(5 + letter))
            .toString();
    }
};

TEST_P(SaleScanKeys, ScansThatComeWhileAReadRunsAreEachAddedInTurn)
{
    const ScanKeysCase &c = GetParam();
    for (int letter = 0; letter < 3; ++letter) {
        ASSERT_FALSE(goods(letter, "barcode").isEmpty());
        ASSERT_EQ(
            scalar(QStringLiteral("select useflag from aa_goods where goodsid=%1").arg(5 + letter)).toInt(),
            0);
    }
    QStringList pieces;
    for (const QString &piece : QString::fromLatin1(c.pieces).split(u'|'))
        pieces << expand(piece.toLatin1().constData());

    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    // The wait window of an installation, shown during each read.
    Frm_WaitLoading1 = new TFrm_WaitLoading1(main.get());
    SetSharedWaitHandlers(&TFrm_WaitLoading1::showShared, &TFrm_WaitLoading1::hideShared);

    // F3 in the line grid opens the scan window modally; the scanner types into it.
    QStringList targets;
    int typedWhileWaiting = 0;
    bool done = false;
    QString boxText;
    bool boxFocused = false;
    ModalDriver<TFrm_Clt_ScanBarcode1> driver([&](TFrm_Clt_ScanBarcode1 *scan) {
        KeysDuringReads keys(scan, scan->NHP_Barcode, pieces);
        keys.beforePiece = [&typedWhileWaiting] { typedWhileWaiting += Frm_WaitLoading1->isVisible(); };
        QTest::keyClicks(scan->Edit1, expand(c.first));
        QTest::keyClick(scan->Edit1, Qt::Key_Return);
        for (int i = 0; i < 100 && !keys.done(); ++i)
            settle();
        settle();
        done = keys.done();
        targets = keys.targets;
        boxText = scan->Edit1->text();
        boxFocused = scan->Edit1->hasFocus() && scan->isEnabled();
        QTest::keyClick(scan->Edit1, Qt::Key_Escape);
    });
    f->cxGrid2->setFocus();
    QTest::keyClick(f->cxGrid2, Qt::Key_F3);
    ASSERT_EQ(driver.runs(), 1);
    settle();

    EXPECT_TRUE(done);
    EXPECT_EQ(targets, QStringList(pieces.size(), QStringLiteral("Edit1")));
    EXPECT_EQ(typedWhileWaiting, pieces.size());
    EXPECT_FALSE(Frm_WaitLoading1->isVisible());
    // The lines in the order their goods were first scanned, each unit a scan.
    QStringList order;
    QMap<QString, int> units;
    for (const char *p = c.lines; *p; ++p) {
        const QString id = QString::number(5 + (*p - 'a'));
        if (!units.contains(id))
            order << id;
        ++units[id];
    }
    ASSERT_EQ(f->FDM_Detail1.rowCount(), order.size());
    for (int r = 0; r < order.size(); ++r) {
        const QString id = order.at(r);
        EXPECT_EQ(f->FDM_Detail1.value(r, f->FDM_Detail1.fieldIndex(QStringLiteral("goodsid"))).toString(),
                  id)
            << "line " << r;
        EXPECT_DOUBLE_EQ(lineValue(f, r, "qty"), units.value(id)) << "line " << r;
        const double price =
            scalar(QStringLiteral("select price from aa_goods where goodsid=") + id).toDouble();
        EXPECT_NEAR(lineValue(f, r, "amt"), units.value(id) * price, 0.005) << "line " << r;
    }
    EXPECT_EQ(messages.texts(),
              QStringList(c.notFound, QStringLiteral("该编号/条码的产品不存在，请在产品目录增加！")));
    EXPECT_EQ(boxText, expand(c.boxText));
    EXPECT_TRUE(boxFocused);
}

INSTANTIATE_TEST_SUITE_P(
    Scan, SaleScanKeys,
    ::testing::Values(ScanKeysCase{"ASecondCodeDuringTheFirstRead", "A", "B\n", "ab", 0, ""},
                      ScanKeysCase{"TheSameBarcodeAgainDuringItsRead", "A", "A\n", "aa", 0, ""},
                      ScanKeysCase{"EachScanDuringThePreviousRead", "A", "b\n|A\n", "aba", 0, ""},
                      ScanKeysCase{"ThreeScansDuringTheFirstRead", "a", "B\nC\nb\n", "abcb", 0, ""},
                      ScanKeysCase{"AnUnknownCodeBetweenIsReportedInItsTurn", "A", "?\nC\n", "ac", 1, ""},
                      ScanKeysCase{"AnUnknownCodeLastStaysInTheBox", "A", "B\n?\n", "ab", 1, "?"},
                      ScanKeysCase{"TheFirstUnknownAndTheNextAdded", "?", "B\n", "b", 1, ""},
                      // Digits without their Enter yet are the start of the next scan: a hit keeps them.
                      ScanKeysCase{"DigitsOfTheNextScanOutliveTheHit", "A", "B\n690", "ab", 0, "690"},
                      // A bare Enter during a read, as a scanner that sends two, is no scan.
                      ScanKeysCase{"AnEnterWithoutDigitsIsNoScan", "A", "\nB\n\n", "ab", 0, ""}),
    [](const ::testing::TestParamInfo<ScanKeysCase> &info) { return std::string(info.param.name); });

} // namespace
