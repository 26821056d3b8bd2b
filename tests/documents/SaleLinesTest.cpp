// The line area of the delivery-note editor: the line menu and its keys, the barcode scan,
// and the delivery text, against the reference server.
#include "tests/documents/SaleEditorFixture.h"

#include "core/sales/BillPricing.h"
#include "documents/TFrm_Clt_ScanBarcode1.h"
#include "platform/json/JsonReader.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>

namespace {

// Adds the scan window and small readers for goods, line texts and requests. openScan() must come
// before scanText(), which uses the window without checking that there is one.
class SaleLines : public SaleEditorFixture
{
protected:
    // The scan window was built on the editor and holds pointers to its grid and line table, so it
    // is destroyed first, while the editor still exists. The base then closes the windows.
    void TearDown() override
    {
        scan.reset();
        SaleEditorFixture::TearDown();
    }

    QString goods(int goodsId, const char *column) const
    {
        return scalar(QStringLiteral("select %1 from aa_goods where goodsid=%2")
                          .arg(QLatin1String(column))
                          .arg(goodsId))
            .toString();
    }

    // Wires the window to the editor's own grid and table, so a scan changes the note directly.
    // The customer's key is copied once, here; a customer picked later does not reach the scan
    // window's CompanyID.
    TFrm_Clt_ScanBarcode1 *openScan(TFrm_SS_SaleInfo1 *f)
    {
        scan = std::make_unique<TFrm_Clt_ScanBarcode1>(f);
        scan->CompanyID = f->Box_Company->tag();
        scan->LineGrid = f->cxGrid2;
        scan->LineTable = &f->FDM_Detail1;
        scan->show();
        return scan.get();
    }

    // Replaces the code and presses Enter in one of the two boxes, both of which start the scan.
    // settle() then lets the goods lookup end, so callers can check the lines at once.
    void scanText(const QString &text, bool fromQuantityBox = false)
    {
        scan->Edit1->setText(text);
        QWidget *box = fromQuantityBox ? static_cast<QWidget *>(scan->Edit2) : scan->Edit1;
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        settle();
    }

    // The conditions of the goods reads the server has received, in journal order. Entries whose
    // body is no JSON or has no condition are passed over. The journal keeps growing, so a test
    // clears it before the step it wants to count.
    QStringList goodsReads()
    {
        QStringList out;
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(QStringLiteral("AA_GetPackData")))
            if (std::optional<JsonValue> v = JsonReader::parseUtf8(e.body))
                if (const JsonValue *c = v->find(QStringLiteral("condition")))
                    out << c->text();
        return out;
    }

    static QString text(const TFrm_SS_SaleInfo1 *f, int row, const char *field)
    {
        return f->FDM_Detail1.value(row, f->FDM_Detail1.fieldIndex(QLatin1String(field))).toString();
    }

    std::unique_ptr<TFrm_Clt_ScanBarcode1> scan;
};

TEST_F(SaleLines, ScanningACodeTwiceGivesOneLineOfTwo)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    openScan(f);
    EXPECT_EQ(scan->windowTitle(), QStringLiteral("扫描编号条码"));
    EXPECT_EQ(scan->Edit2->value(), 1.0);
    const QString code = goods(5, "tablecode");
    scanText(code);
    // Checked before the lines: if the lookup fails, the output shows the message the user would
    // have seen instead of just a missing line.
    EXPECT_EQ(messages.texts(), QStringList());
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    EXPECT_EQ(text(f, 0, "tablecode"), code);
    EXPECT_EQ(text(f, 0, "name"), goods(5, "name"));
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "price"), goods(5, "price").toDouble());
    // One piece at the full price: the quantity box starts at 1 and no customer means discount
    // 1.0, so the amount equals the price.
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "amt"), goods(5, "price").toDouble());
    EXPECT_TRUE(scan->Edit1->text().isEmpty());
    EXPECT_TRUE(scan->Edit1->hasFocus());
    // The same goods again, by its code in other letters, from the quantity box.
    scanText(code.toLower(), true);
    // Still one line: the match is on the goods, not on the letters as typed, so the lower-case
    // code raises the quantity from 1 to 2 and the amount to twice the price.
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "qty"), 2);
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "amt"), 2 * goods(5, "price").toDouble());
    // Its barcode adds to the same line as well; other goods start their own line at the end.
    const QString barcode = goods(5, "barcode");
    // Skipped for goods without a barcode, because an empty scan brings up a message instead of
    // adding to the line.
    if (!barcode.isEmpty()) {
        scanText(barcode);
        EXPECT_DOUBLE_EQ(lineValue(f, 0, "qty"), 3);
    }
    scanText(goods(6, "tablecode"));
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    EXPECT_EQ(text(f, 1, "tablecode"), goods(6, "tablecode"));
    // The total box covers both lines, so it has to follow a quantity added to an old line as well
    // as a newly started line.
    EXPECT_EQ(f->Edit12->value(), lineValue(f, 0, "amt") + lineValue(f, 1, "amt"));
}

// Failed scans leave the note without lines and keep the code in its box for correction, unlike a
// successful scan, which empties the box. The messages are cleared between the steps so that each
// list holds just its own.
TEST_F(SaleLines, AnUnknownOrStoppedCodeIsReportedAndTheTextStays)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    openScan(f);
    scanText(QString());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("请扫描或输入编号/条码！")});
    messages.clear();
    server.journal().clear();
    // The apostrophe would end the text literal in the condition. It must arrive doubled, so
    // NO'SUCH is sent as 'NO''SUCH' in both comparisons.
    scanText(QStringLiteral("NO'SUCH"));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("该编号/条码的产品不存在，请在产品目录增加！")});
    EXPECT_EQ(scan->Edit1->text(), QStringLiteral("NO'SUCH"));
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 0);
    // A single request looks for the code and the barcode together and leaves out goods no longer
    // in use. The text is compared exactly, including the leading blank.
    EXPECT_EQ(goodsReads(), QStringList{QStringLiteral(
                                " (a.tablecode='NO''SUCH' or a.barcode='NO''SUCH') and a.useflag=0")});
    // Goods out of use do not count.
    const QString stopped =
        scalar(QStringLiteral("select tablecode from aa_goods where useflag<>0 order by goodsid limit 1"))
            .toString();
    // Depends on the data: without any stopped goods there is nothing to scan, and the step is
    // left out.
    if (!stopped.isEmpty()) {
        messages.clear();
        scanText(stopped);
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("该编号/条码的产品不存在，请在产品目录增加！")});
    }
}

// Price level and discount are applied when a line is made. Changing them afterwards affects the
// next scan and leaves the lines already there untouched.
TEST_F(SaleLines, TheNextGoodsArePricedAtTheNewLevelAndEarlierLinesKeepTheirs)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    openScan(f);
    scanText(goods(5, "tablecode"));
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    // What a pick of a customer with level 2 and discount 0.9 sets.
    f->Pricing()->CurUsePrice = 2;
    f->Pricing()->CurDisc = 0.9;
    scanText(goods(6, "tablecode"));
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "price"), goods(5, "price").toDouble());
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "disc"), 1.0);
    // Levels count from 0 while the columns count from 1: the first line, made at the starting
    // level, took the column price, and level 2 takes price3.
    const double price3 = goods(6, "price3").toDouble();
    EXPECT_DOUBLE_EQ(lineValue(f, 1, "price"), price3);
    EXPECT_DOUBLE_EQ(lineValue(f, 1, "disc"), 0.9);
    // The tolerance of half a cent leaves room for a discounted price rounded to two places.
    EXPECT_NEAR(lineValue(f, 1, "newprice"), 0.9 * price3, 0.005);
    // Level 9 is 0, without a request; level 6 of goods never sold leaves the price empty.
    f->Pricing()->CurUsePrice = 9;
    server.journal().clear();
    scanText(goods(7, "tablecode"));
    EXPECT_EQ(goodsReads().size(), 1); // the lookup alone
    EXPECT_DOUBLE_EQ(lineValue(f, 2, "price"), 0.0);
}

// Runs the line commands by keyboard on one table that grows and shrinks, so each step builds on
// the lines left by the one before. The names "first" and "second" show which line moved or went.
TEST_F(SaleLines, TheLineMenuAddsInsertsAndDeletesByItsKeys)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    // Everything asked of an empty table: nothing to delete, nothing asked.
    f->N13->trigger();
    EXPECT_EQ(messages.count(), 0);
    // Ctrl+I on an empty table makes the first line; Ctrl+A in the grid appends, not selects.
    f->cxGrid2->setFocus();
    QTest::keyClick(f->cxGrid2, Qt::Key_I, Qt::ControlModifier);
    // A cell editor opened on the new line would take the next shortcut for itself, for example
    // Ctrl+A as "select all text", so it is closed before the test goes on.
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != f->cxGrid2)
        QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    // Record numbers start at 1, while the rows given to text() and lineValue() start at 0: record
    // 1 is row 0.
    f->FDM_Detail1.setRecNo(1);
    f->FDM_Detail1.edit();
    f->FDM_Detail1.setFieldValue(QStringLiteral("name"), QStringLiteral("first"));
    f->FDM_Detail1.post();
    f->cxGrid2->setFocus();
    QTest::keyClick(f->cxGrid2, Qt::Key_A, Qt::ControlModifier);
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != f->cxGrid2)
        QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    EXPECT_EQ(text(f, 0, "name"), QStringLiteral("first"));
    // What an appended line starts with: quantity 1, price 0 and the note's current discount.
    EXPECT_DOUBLE_EQ(lineValue(f, 1, "qty"), 1);
    EXPECT_DOUBLE_EQ(lineValue(f, 1, "price"), 0);
    EXPECT_DOUBLE_EQ(lineValue(f, 1, "disc"), f->Pricing()->CurDisc);
    // The new line gets a value, so it stays when left.
    f->FDM_Detail1.setRecNo(2);
    f->FDM_Detail1.edit();
    f->FDM_Detail1.setFieldValue(QStringLiteral("name"), QStringLiteral("second"));
    f->FDM_Detail1.post();
    // Insert goes before the current line.
    f->cxGrid2->setFocus();
    // Counts from 0, unlike setRecNo() above. With row 0 current, the inserted line becomes row 0,
    // "first" moves to row 1 and "second" to row 2.
    f->cxGrid2->setCurrentTableRow(0);
    QTest::keyClick(f->cxGrid2, Qt::Key_I, Qt::ControlModifier);
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != f->cxGrid2)
        QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 3);
    EXPECT_EQ(text(f, 1, "name"), QStringLiteral("first"));
    EXPECT_TRUE(text(f, 0, "name").isEmpty());
    // Ctrl+D asks for the current line: No keeps it, Yes takes only that one.
    f->cxGrid2->setFocus();
    f->cxGrid2->setCurrentTableRow(1);
    messages.answerNext(MessageSink::Answer::No);
    QTest::keyClick(f->cxGrid2, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定删除数据？"));
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 3);
    // The row is not set again: after No, row 1 is still the current line, so the second Ctrl+D
    // asks about "first" once more. Removing it moves "second" from row 2 to row 1.
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::keyClick(f->cxGrid2, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 2);
    EXPECT_TRUE(text(f, 0, "name").isEmpty());
    EXPECT_EQ(text(f, 1, "name"), QStringLiteral("second"));
    // Ctrl+Alt+D: No keeps every line, Yes leaves none.
    f->cxGrid2->setFocus();
    messages.answerNext(MessageSink::Answer::No);
    QTest::keyClick(f->cxGrid2, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定删除数据？"));
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 2);
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::keyClick(f->cxGrid2, Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 0);
    // The total must be worked out again after the last line is gone and not keep its old value.
    EXPECT_EQ(f->Edit12->value(), 0.0);
}

// The expected text is built from the same pieces for both checks: first with no lines between the
// braces, then with two. Line ends are CR LF throughout.
TEST_F(SaleLines, TheDeliveryTextGoesToTheClipboard)
{
    openMain();
    session().CompanyLinkman = QStringLiteral("李四");
    session().CompanyTel = QStringLiteral("010-1234");
    session().CompanyAddr = QStringLiteral("北京");
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    const QString dashes(50, u'-');
    const QString stars(50, u'*');
    const QString head =
        dashes + "\r\n" + stars +
        "\r\n【发件人姓名】:李四\r\n【发件人电话】:010-1234\r\n【发件人地址】:北京\r\n" + stars +
        "\r\n【客户名称】：城南\r\n【收件人姓名】：王五\r\n【收件人电话】：\r\n【收件人地址】：某路1号\r\n" +
        stars + "\r\n【发货明细】：\r\n{\r\n";
    const QString tail = "}\r\n" + stars + "\r\n\r\n【备注】：急\r\n\r\n" + stars + "\r\n" + dashes;
    f->Box_Company->setText(QStringLiteral("城南"));
    f->Edit5->setText(QStringLiteral("王五"));
    // An empty phone number keeps its label in the text, with nothing after the colon.
    f->Edit3->setText(QString());
    f->Edit4->setText(QStringLiteral("某路1号"));
    f->Edit2->setCurrentText(QStringLiteral("急"));
    EXPECT_EQ(f->BuildDeliveryText(), head + tail);
    // Writes the line straight into the table, past the grid and its cell editors, since the text
    // needs just the name, model, quantity and unit.
    const auto line = [f](const char *name, const char *modal, double qty, const char *unit) {
        MemTable &t = f->FDM_Detail1;
        t.append();
        t.setFieldValue(QStringLiteral("name"), QString::fromUtf8(name));
        t.setFieldValue(QStringLiteral("goodsmodal"), QString::fromUtf8(modal));
        t.setFieldValue(QStringLiteral("qty"), qty);
        t.setFieldValue(QStringLiteral("unit_name"), QString::fromUtf8(unit));
        t.post();
    };
    line("可乐", "330ml", 1, "箱");
    // Covers the odd forms: an empty model leaves two blanks before the X, and the quantity is
    // written without needless decimals, so 2.5 stays 2.5 while the 1 above is not 1.0.
    line("雪碧", "", 2.5, "瓶");
    f->N8->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              head + "      #1、可乐 330ml X 1箱;\r\n      #2、雪碧  X 2.5瓶;\r\n" + tail);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("导出成功！")});
}

// Turns an open note into one whose customer was typed, directly in the database, and gives its
// first line a production date. Both have to be written before the copy, which reads the note from
// there.
TEST_F(SaleLines, ACopiedNoteOfATypedCustomerKeepsTheNameAndTheDays)
{
    openMain();
    const int source = saleWhere(QStringLiteral("billstate=0"));
    ASSERT_GT(source, 0);
    ASSERT_TRUE(exec(
        QStringLiteral("update ss_sale set companyid=null, kh_name='散客' where saleid=%1").arg(source)));
    ASSERT_TRUE(
        exec(QStringLiteral("update ss_saledetail set producdate='2026-03-04 10:11:12' where saleid=%1 and "
                            "saledetailid=(select min(saledetailid) from ss_saledetail where saleid=%1)")
                 .arg(source)));
    // With the ids set beforehand, the new-note command itself starts as a copy; no separate copy
    // call is needed.
    session().CopyHeadSaleID = source;
    session().CopyLineSaleID = source;
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    // A typed customer's key is v_ss_sale's own (below 0, never a customer id).
    EXPECT_EQ(
        f->Box_Company->tag(),
        scalar(QStringLiteral("select companyid from v_ss_sale where saleid=%1").arg(source)).toLongLong());
    // Being below 0 keeps a typed customer apart both from a real customer id and from 0, which
    // means that no customer is set.
    EXPECT_LT(f->Box_Company->tag(), 0);
    EXPECT_EQ(f->Box_Company->text(),
              scalar(QStringLiteral("select by_companyname from v_ss_sale where saleid=%1").arg(source))
                  .toString());
    EXPECT_EQ(f->SaleID, 0);
    EXPECT_EQ(f->Edit1->text(), QStringLiteral("系统默认单号"));
    // Two lines are needed, one with a date and one without: row 0 must keep its day, and row 1
    // must stay empty and not receive some default date.
    ASSERT_GT(f->FDM_Detail1.rowCount(), 1);
    EXPECT_EQ(f->FDM_Detail1.value(0, f->FDM_Detail1.fieldIndex(QStringLiteral("producdate"))).toDate(),
              QDate(2026, 3, 4));
    EXPECT_TRUE(f->FDM_Detail1.value(1, f->FDM_Detail1.fieldIndex(QStringLiteral("producdate")))
                    .toString()
                    .isEmpty());
    // The total box of the copy is compared with the total stored for the source, so the copied
    // lines must add up to the same sum.
    EXPECT_EQ(f->Edit12->value(),
              scalar(QStringLiteral("select totalamt from ss_sale where saleid=%1").arg(source)).toDouble());
    // Nothing was saved.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_sale where kh_name='散客'")).toInt(), 1);
}

} // namespace
