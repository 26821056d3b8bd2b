// Notes and receipts with work not yet saved, closed by the operator's keys and buttons
// against the reference server: the question, and what each answer leaves in the database.
#include "tests/documents/ChargeFixture.h"

#include "core/grid/TFrm_Clt_GridCfg.h"
#include "core/lookup/TFrm_AA_TwoQuery.h"
#include "tests/support/ModalDriver.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTabBar>

namespace {

// The tests compare this with the whole text of the first box, for new notes, saved notes and
// receipts alike, so the three editors must word the question identically.
const QString kSaveQuestion = QStringLiteral("当前数据已更改，是否保存？");

enum class CloseBy
{
    ExitButton, // 退出(&C)
    Escape,     // Esc in the line grid
    TabClose    // the close button of the main window's tab (new notes only)
};

// Filled by position in the table below, so the field order matters. `closed` and `stored` are
// separate because No closes the window and still stores nothing.
struct UnsavedCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters and digits.
    const char *name;
    CloseBy by;
    MessageSink::Answer answer;
    bool closed; // the window is gone
    bool stored; // the note or receipt reached the database
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// struct. Without it a failure prints the bytes of the case.
void PrintTo(const UnsavedCase &c, std::ostream *os)
{
    *os << c.name;
}

// The helpers work through focus, keys and clicks. An ASSERT that fails inside one of them ends
// that helper, not the test that called it.
class UnsavedBill : public ChargeFixture
{
protected:
    // Counts the whole table, so a test compares it with a count taken earlier and not with a
    // fixed number.
    int notes() const { return scalar(QStringLiteral("select count(*) from ss_sale")).toInt(); }
    int receipts() const { return scalar(QStringLiteral("select count(*) from ss_charge")).toInt(); }

    // The customer picked by keyboard from the lookup, by his initials.
    void pickCustomer(TFrm_SS_SaleInfo1 *f)
    {
        f->Box_Company->setFocus();
        // The keys go to whichever widget has the focus at that moment, so they follow the focus
        // if the lookup moves it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        ASSERT_TRUE(f->Frm_TwoQuery->isVisible());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("jjfcs"));
        settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        ASSERT_EQ(f->Box_Company->text(), QStringLiteral("家家福超市"));
    }

    // Down in the grid makes a line with its goods cell open; the code typed and Enter.
    // `clickFirstLine`: the cell is left by a click on the first line's quantity instead.
    void typeGoodsLine(TFrm_SS_SaleInfo1 *f, const QString &code, bool clickFirstLine = false)
    {
        f->cxGrid2->setFocus();
        // Down has to start from the last line to add one below it. With one line the row is 0, on
        // an empty note it is -1.
        f->cxGrid2->setCurrentTableRow(f->FDM_Detail1.rowCount() - 1);
        QTest::keyClick(f->cxGrid2, Qt::Key_Down);
        // Down must have moved the focus into the new line's editor. Were it still on the grid,
        // the code would be typed into the grid's own key handling.
        QWidget *cell = QApplication::focusWidget();
        ASSERT_NE(cell, nullptr);
        ASSERT_NE(cell, f->cxGrid2);
        QTest::keyClicks(cell, code);
        if (clickFirstLine) {
            DataGrid *grid = f->cxGrid2;
            // The column is found by its field name, so its position may change. `visualRect`
            // gives viewport coordinates, which is why the click goes to the viewport and not to
            // the grid.
            const QModelIndex qty = grid->model()->index(0, grid->columnIndex(QStringLiteral("qty")));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(qty).center());
        } else {
            QTest::keyClick(cell, Qt::Key_Return);
        }
        // The editor closes on a later turn of the event loop, and the code is looked up on
        // the turn after.
        settle();
        settle();
        settle();
    }

    // Types into the quantity cell of a line and stores it with Enter.
    static void typeQuantity(TFrm_SS_SaleInfo1 *f, int row, const QString &digits)
    {
        DataGrid *grid = f->cxGrid2;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, grid->columnIndex(QStringLiteral("qty"))));
        // The first key opens the cell's editor and replaces what it held.
        for (const QChar ch : digits)
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        // The focus widget is asked for again with each key. Of "47" the 4 goes to the grid and
        // opens the editor, then the 7 and this Enter go to the editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }

    // Queue the answers before calling this: the question comes up and is answered while it runs,
    // and the callers read the boxes and the database as soon as it returns.
    void closeNewNote(TFrm_SS_SaleInfo1 *f, CloseBy by)
    {
        switch (by) {
        case CloseBy::ExitButton:
            QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
            break;
        case CloseBy::Escape:
            f->cxGrid2->setFocus();
            QTest::keyClick(f->cxGrid2, Qt::Key_Escape);
            break;
        case CloseBy::TabClose: {
            // The tab is found by its text. `indexOf` gives -1 when no such tab is open, which the
            // check stops before `tabButton` is asked.
            QTabBar *tabs = main->cxPageControl1();
            const int index = tabTexts().indexOf(QStringLiteral("送货开单"));
            ASSERT_GE(index, 0);
            QWidget *button = tabs->tabButton(index, QTabBar::RightSide);
            ASSERT_NE(button, nullptr);
            QTest::mouseClick(button, Qt::LeftButton);
            break;
        }
        }
        settle();
        settle();
    }
};

// GoogleTest does not allow TEST_F and TEST_P in one suite, so the table runs on a class of its
// own and `UnsavedBill` stays free for the plain tests.
class UnsavedNewNote : public UnsavedBill, public ::testing::WithParamInterface<UnsavedCase>
{
};

TEST_P(UnsavedNewNote, ClosingAsksAndTheAnswerDecides)
{
    const UnsavedCase c = GetParam();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    f->CheckBox1->setChecked(false);
    pickCustomer(f);
    typeGoodsLine(f, QStringLiteral("SP0004"));
    // Counted after the customer and the line are typed, so the difference found later comes from
    // the closing alone.
    const int before = notes();
    messages.clear();
    messages.answerNext(c.answer);
    messages.answerNext(MessageSink::Answer::No); // the audit question of a save
    closeNewNote(f, c.by);
    // At least one box, not exactly one, because a Yes can bring the audit question after it. The
    // check also keeps `first()` off an empty list.
    ASSERT_GE(messages.count(), 1);
    EXPECT_EQ(messages.boxes().first().text, kSaveQuestion);
    EXPECT_EQ(messages.boxes().first().buttons, MessageSink::Buttons::YesNoCancel);
    // A closed note is no longer in the main window. From here `f` may be used only where the case
    // expects the window to stay, as the last block does.
    EXPECT_EQ(main->findChildWindow(QStringLiteral("送货开单")) == nullptr, c.closed);
    EXPECT_EQ(notes(), before + (c.stored ? 1 : 0));
    if (c.stored) {
        // The new note is taken as the one with the highest saleid. The join through goodsid shows
        // that the typed code became a real goods, and the count of 1 rules out a line sent twice.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_saledetail d join aa_goods g on "
                                        "g.goodsid=d.goodsid where g.tablecode='SP0004' and d.saleid=(select "
                                        "max(saleid) from ss_sale)"))
                      .toInt(),
                  1);
    }
    if (!c.closed) {
        // Cancel keeps everything as it was typed.
        EXPECT_EQ(f->Box_Company->text(), QStringLiteral("家家福超市"));
        EXPECT_EQ(f->FDM_Detail1.rowCount(), 1);
    }
}

// The outcome follows from the answer and not from the way of closing: Yes gives closed and
// stored, No gives closed only, Cancel gives neither.
INSTANTIATE_TEST_SUITE_P(
    Answers, UnsavedNewNote,
    ::testing::Values(UnsavedCase{"ExitYes", CloseBy::ExitButton, MessageSink::Answer::Yes, true, true},
                      UnsavedCase{"ExitNo", CloseBy::ExitButton, MessageSink::Answer::No, true, false},
                      UnsavedCase{"ExitCancel", CloseBy::ExitButton, MessageSink::Answer::Cancel, false,
                                  false},
                      UnsavedCase{"EscapeNo", CloseBy::Escape, MessageSink::Answer::No, true, false},
                      UnsavedCase{"EscapeCancel", CloseBy::Escape, MessageSink::Answer::Cancel, false, false},
                      UnsavedCase{"TabYes", CloseBy::TabClose, MessageSink::Answer::Yes, true, true},
                      UnsavedCase{"TabCancel", CloseBy::TabClose, MessageSink::Answer::Cancel, false, false}),
    [](const ::testing::TestParamInfo<UnsavedCase> &info) { return std::string(info.param.name); });

TEST_F(UnsavedBill, ANoteAsItWasStartedClosesWithoutAQuestion)
{
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    // A line added and left empty is no work either.
    f->cxGrid2->setFocus();
    QTest::keyClick(f->cxGrid2, Qt::Key_Down);
    // Esc goes to the editor only if one was opened. Sent to the grid itself it would already
    // close the note, before the exit button is tried.
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != f->cxGrid2)
        QTest::keyClick(editor, Qt::Key_Escape);
    messages.clear();
    closeNewNote(f, CloseBy::ExitButton);
    EXPECT_EQ(messages.count(), 0) << messages.texts().join(u'|').toStdString();
    EXPECT_EQ(main->findChildWindow(QStringLiteral("送货开单")), nullptr);
}

// Closing the main window asks before it quits, and No keeps it running. The same call is made on
// an untouched note and again after a customer is picked, and the two texts are compared.
TEST_F(UnsavedBill, TheStopNamesTheNoteNotYetSaved)
{
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    messages.clear();
    messages.answerNext(MessageSink::Answer::No);
    main->close();
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定退出系统？"));

    // The customer alone, without a line, is enough to make the note count as unsaved.
    pickCustomer(f);
    messages.clear();
    messages.answerNext(MessageSink::Answer::No);
    main->close();
    settle();
    // The title of the unsaved note stands on a line of its own between the warning and the usual
    // question.
    EXPECT_EQ(messages.last().text,
              QStringLiteral("以下窗口的数据尚未保存：\r\n送货开单\r\n是否确定退出系统？"));
    EXPECT_FALSE(main->exiting());
    EXPECT_NE(main->findChildWindow(QStringLiteral("送货开单")), nullptr);
}

struct SavedNoteCase
{
    const char *name;
    bool escape; // Esc, else 退出(&C)
    MessageSink::Answer answer;
    bool closed;
    // -1 is a marker, not a quantity: it tells the test to expect the value read before the note
    // was opened, and `SavedFlag` still 0.
    double storedQty; // the first line's quantity in the database afterwards (-1: as before)
};

void PrintTo(const SavedNoteCase &c, std::ostream *os)
{
    *os << c.name;
}

class UnsavedSavedNote : public UnsavedBill, public ::testing::WithParamInterface<SavedNoteCase>
{
};

TEST_P(UnsavedSavedNote, AChangedQuantityIsNotLostInSilence)
{
    const SavedNoteCase c = GetParam();
    const int open = saleWhere(QStringLiteral("billstate=0 and companyid is not null"));
    ASSERT_GT(open, 0);
    // Grid row 0 is compared with the line of the lowest saledetailid, so the order here has to
    // match the order in which the editor shows the lines.
    const QString firstLine =
        QStringLiteral("select qty from ss_saledetail where saleid=%1 order by saledetailid limit 1")
            .arg(open);
    const double before = scalar(firstLine).toDouble();
    TFrm_AA_ModalEdit1 *w = openSaved(open);
    TFrm_SS_SaleInfo1 *f = w->Frame();
    ASSERT_NE(f, nullptr);
    typeQuantity(f, 0, QStringLiteral("47"));
    messages.clear();
    messages.answerNext(c.answer);
    messages.answerNext(MessageSink::Answer::No); // audit
    if (c.escape) {
        f->cxGrid2->setFocus();
        QTest::keyClick(f->cxGrid2, Qt::Key_Escape);
    } else {
        QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
    }
    settle();
    settle();
    ASSERT_GE(messages.count(), 1);
    EXPECT_EQ(messages.boxes().first().text, kSaveQuestion);
    // `w` is read after closing, here and for its flag, so closing may only hide the window and
    // not delete it.
    EXPECT_EQ(!w->isVisible(), c.closed);
    EXPECT_DOUBLE_EQ(scalar(firstLine).toDouble(), c.storedQty < 0 ? before : c.storedQty);
    EXPECT_EQ(w->SavedFlag, c.storedQty < 0 ? 0 : 1);
}

// The 47 is the number typed in the test body, so the two must be changed together. The rows with
// -1 cover both No and Cancel.
INSTANTIATE_TEST_SUITE_P(
    Answers, UnsavedSavedNote,
    ::testing::Values(SavedNoteCase{"EscapeYes", true, MessageSink::Answer::Yes, true, 47},
                      SavedNoteCase{"EscapeNo", true, MessageSink::Answer::No, true, -1},
                      SavedNoteCase{"EscapeCancel", true, MessageSink::Answer::Cancel, false, -1},
                      SavedNoteCase{"ExitCancel", false, MessageSink::Answer::Cancel, false, -1}),
    [](const ::testing::TestParamInfo<SavedNoteCase> &info) { return std::string(info.param.name); });

// The order of the cases matters. `owed` is read once before the loop, and Cancel and No leave the
// debt as it was. Yes lowers it by 10, so a case placed after it would compare with an outdated
// figure.
TEST_F(UnsavedBill, AReceiptWithATypedAmountAsksAndYesCollects)
{
    const int note = 3;
    // More than 10 must be owed, so that the 10 typed below is a part payment and leaves a rest to
    // compare.
    const double owed = owedText(note).toDouble();
    ASSERT_GT(owed, 10);
    struct Case
    {
        MessageSink::Answer answer;
        bool closed;
        bool stored;
    } cases[] = {{MessageSink::Answer::Cancel, false, false},
                 {MessageSink::Answer::No, true, false},
                 {MessageSink::Answer::Yes, true, true}};
    for (const Case &c : cases) {
        TFrm_SS_ChargeEdit1 *f = newReceipt({note});
        f->CheckBox1->setChecked(false);
        // As opened nothing is asked: the notes' lines are the editor's own.
        messages.clear();
        QTest::keyClick(f->cxGrid2, Qt::Key_Escape);
        settle();
        EXPECT_EQ(messages.count(), 0);
        EXPECT_FALSE(f->isVisible());
        // The first receipt was closed by Esc, so the amount is typed into a fresh one.
        f = newReceipt({note});
        f->CheckBox1->setChecked(false);
        const int amt = f->cxGrid2->columnIndex(QStringLiteral("amt"));
        f->cxGrid2->setFocus();
        f->cxGrid2->setCurrentIndex(f->cxGrid2->model()->index(0, amt));
        // F2 opens the editor before any digit is typed, so both digits of the amount go to the
        // editor. In `typeQuantity` the first digit does the opening.
        QTest::keyClick(f->cxGrid2, Qt::Key_F2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
        const int before = receipts();
        messages.clear();
        messages.answerNext(c.answer);
        messages.answerNext(MessageSink::Answer::No); // audit
        QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
        settle();
        ASSERT_GE(messages.count(), 1);
        EXPECT_EQ(messages.boxes().first().text, kSaveQuestion);
        EXPECT_EQ(!f->isVisible(), c.closed);
        EXPECT_EQ(receipts(), before + (c.stored ? 1 : 0));
        // If 50 was owed, 40 is left after Yes. After No or Cancel it is still 50.
        EXPECT_DOUBLE_EQ(owedText(note).toDouble(), c.stored ? owed - 10 : owed);
        // After Cancel the receipt is still open with its amount unsaved. It is closed here, with
        // a No ready for the question, before the next case opens another.
        if (f->isVisible()) {
            messages.answerNext(MessageSink::Answer::No);
            f->reject();
        }
    }
}

// The column settings saved while a typed quantity waits: the quantity stays and is saved.
TEST_F(UnsavedBill, SavingTheColumnSettingsKeepsAQuantityTyped)
{
    const int open = saleWhere(QStringLiteral("billstate=0 and companyid is not null"));
    const QString firstLine =
        QStringLiteral("select qty from ss_saledetail where saleid=%1 order by saledetailid limit 1")
            .arg(open);
    TFrm_AA_ModalEdit1 *w = openSaved(open);
    TFrm_SS_SaleInfo1 *f = w->Frame();
    ASSERT_NE(f, nullptr);
    const int lines = f->FDM_Detail1.rowCount();
    typeQuantity(f, 0, QStringLiteral("58"));
    // Enter has put 58 into the line in memory, while the database still has the old quantity. A
    // reload of the lines would therefore show up as the old figure.
    ASSERT_DOUBLE_EQ(lineValue(f, 0, "qty"), 58);
    // The driver must exist before `trigger()`, since the dialog is worked from this function
    // while it is open and is closed by the `reject()` at its end.
    ModalDriver<TFrm_Clt_GridCfg> cfg([](TFrm_Clt_GridCfg *d) {
        QTest::mouseClick(d->BitBtn1, Qt::LeftButton);
        // The first wait covers the work begun by the click. `processEvents` then delivers its
        // results, and the second wait covers any work started by them.
        WorkerRegistry::instance().waitForAll(20000);
        QCoreApplication::processEvents();
        WorkerRegistry::instance().waitForAll(20000);
        d->reject();
    });
    f->N1->trigger();
    settle();
    // Without this the checks below would also pass if the dialog had never opened.
    ASSERT_EQ(cfg.runs(), 1);
    EXPECT_EQ(f->FDM_Detail1.rowCount(), lines);
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "qty"), 58);
    messages.answerNext(MessageSink::Answer::No); // audit
    QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
    settle();
    EXPECT_DOUBLE_EQ(scalar(firstLine).toDouble(), 58);
}

// Codes typed into the goods cell, as a scanner or a typist sends them: the goods of the
// code or barcode fill the line; a code of no goods is refused and nothing is saved for it.
TEST_F(UnsavedBill, ATypedCodeOrBarcodeFindsItsGoods)
{
    const QString barcode =
        scalar(QStringLiteral("select barcode from aa_goods where useflag=0 and barcode<>'' order by goodsid "
                              "desc limit 1"))
            .toString();
    // An empty barcode would turn the condition below into barcode='' and match goods that have
    // none.
    ASSERT_FALSE(barcode.isEmpty());
    // The barcode is tried twice, once as the only line and once as the second line after SP0004.
    // The case with an empty `goodsCondition` takes the refusal branch of the loop.
    struct Case
    {
        QString typed;
        QString goodsCondition; // empty: nothing matches
        bool afterALine;        // a line of SP0004 first; the cell is left by a click on it
    } cases[] = {{QStringLiteral("SP0004"), QStringLiteral("tablecode='SP0004'"), false},
                 {barcode, QStringLiteral("barcode='%1'").arg(barcode), false},
                 {barcode, QStringLiteral("barcode='%1'").arg(barcode), true},
                 {QStringLiteral("NOSUCH9"), QString(), false}};
    for (const Case &c : cases) {
        TFrm_SS_SaleInfo1 *f = openNewNote();
        ASSERT_NE(f, nullptr);
        f->CheckBox1->setChecked(false);
        pickCustomer(f);
        messages.clear();
        if (c.afterALine)
            typeGoodsLine(f, QStringLiteral("SP0004"));
        // `afterALine` also chooses the click as the way out of the cell, because the click needs
        // an earlier line to land on.
        typeGoodsLine(f, c.typed, c.afterALine);
        const int before = notes();
        messages.answerNext(MessageSink::Answer::No); // audit
        QTest::mouseClick(f->BitBtn1, Qt::LeftButton);
        settle();
        if (c.goodsCondition.isEmpty()) {
            EXPECT_TRUE(
                messages.texts().contains(QStringLiteral("该编号/条码的产品不存在，请在产品目录增加！")))
                << messages.texts().join(u'|').toStdString();
            // The line stays as it was made, without the text; nothing is sent for it.
            const int code = f->FDM_Detail1.fieldIndex(QStringLiteral("tablecode"));
            for (int r = 0; r < f->FDM_Detail1.rowCount(); ++r)
                EXPECT_NE(f->FDM_Detail1.value(r, code).toString(), c.typed);
            EXPECT_EQ(notes(), before);
            // The picked customer is still unsaved work, so closing asks. No drops the note before
            // the next case opens its own.
            messages.answerNext(MessageSink::Answer::No);
            closeNewNote(f, CloseBy::ExitButton);
            continue;
        }
        // This has to hold before the queries on max(saleid), which would otherwise read an older
        // note.
        ASSERT_EQ(notes(), before + 1) << c.typed.toStdString() << messages.texts().join(u'|').toStdString();
        // The line typed last: its goods, and the first line's left as they were.
        const QString stored = QStringLiteral("select %1 from ss_saledetail where saleid=(select max(saleid) "
                                              "from ss_sale) order by saledetailid desc limit 1");
        const QString lines = QStringLiteral("select count(*) from ss_saledetail where saleid=(select "
                                             "max(saleid) from ss_sale)");
        EXPECT_EQ(scalar(lines).toInt(), c.afterALine ? 2 : 1);
        if (c.afterALine) {
            // The click makes the first line current while the code of the second is still to be
            // looked up. The goods found must go to the line where the code was typed.
            EXPECT_EQ(scalar(QStringLiteral("select b.tablecode from ss_saledetail a join aa_goods b on "
                                            "b.goodsid=a.goodsid where a.saleid=(select max(saleid) from "
                                            "ss_sale) order by a.saledetailid limit 1"))
                          .toString(),
                      QStringLiteral("SP0004"));
        }
        const QString goods = QStringLiteral("select %1 from aa_goods where ") + c.goodsCondition;
        EXPECT_EQ(scalar(stored.arg(QStringLiteral("goodsid"))).toInt(),
                  scalar(goods.arg(QStringLiteral("goodsid"))).toInt());
        EXPECT_EQ(scalar(stored.arg(QStringLiteral("name"))).toString(),
                  scalar(goods.arg(QStringLiteral("name"))).toString());
        // Priced at the customer's level, as a pick prices it.
        const int level =
            scalar(QStringLiteral("select useprice from aa_company where name='家家福超市'")).toInt();
        ASSERT_LE(level, 5);
        // Level 0 reads the column price, level 1 reads price2 and level 5 reads price6. There is
        // no price1 in this scheme, hence the + 1.
        const QString priceColumn = level == 0 ? QStringLiteral("price") : QStringLiteral("price%1").arg(level + 1);
        EXPECT_DOUBLE_EQ(scalar(stored.arg(QStringLiteral("price"))).toDouble(),
                         scalar(goods.arg(priceColumn)).toDouble());
        EXPECT_GT(scalar(stored.arg(QStringLiteral("amt"))).toDouble(), 0);
        closeNewNote(f, CloseBy::ExitButton);
    }
}

} // namespace
