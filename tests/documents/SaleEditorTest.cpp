/*
 * Drives the delivery-note editor through its own widgets in both hosts, the tab of the main
 * window for a new note and the edit window for a saved one, and compares what it shows with
 * values read straight from the database. The main window comes first in each test, and settings
 * are put in place before the step that reads them. Notes are usually opened through the fixture,
 * whose settle() lets the workers end, so the checks see loaded data. Answers to questions are
 * queued before the click that asks.
 */
#include "tests/documents/SaleEditorFixture.h"

#include "core/sales/BillPricing.h"
#include "documents/TFrm_AA_ModalAdd1.h"
#include "platform/widgets/CurrencyEdit.h"
#include "platform/widgets/PopupEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

// The delivery-note editor in its two hosts, against the reference server.
namespace {

// Adds nothing to the fixture; the class gives these tests a suite name of their own, so they can
// be run apart from the other suites on the same fixture.
class SaleEditor : public SaleEditorFixture
{
};

// The supervisor, the print setting and the print style are all set before openNewNote(), because
// the checks look at the state the tab has right after opening and nothing refreshes it later.
TEST_F(SaleEditor, TheNewNoteTabStartsWithTheDefaults)
{
    openMain();
    session().DefSupervisor = QStringLiteral("主管甲");
    accountSettings().defaultprint = true;
    // The editor is never handed this style. The style box can show its name further down only if
    // it was read from the print-style table.
    PrintStyle style;
    style.stylename = QStringLiteral("送货单样式一");
    style.PrintFile = QStringLiteral("ss_sale1.fr3");
    style.flag2 = PrintCfgTable::Sale;
    ASSERT_GT(PrintCfgTable().append(style), 0);
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(tabTexts().contains(QStringLiteral("送货开单")));
    EXPECT_EQ(f->Edit1->text(), QStringLiteral("系统默认单号"));
    EXPECT_EQ(f->DateTimePicker1->date(), startTime().date());
    EXPECT_EQ(f->EditOP->text(), session().OpName);
    EXPECT_EQ(f->Box_YWY->text(), session().OpName);
    // Checked for content first: if both the session value and the box were empty, the comparison
    // after it would hold and prove nothing. The same goes for the batch number below.
    EXPECT_FALSE(session().DeptName.isEmpty());
    EXPECT_EQ(f->Box_Department->text(), session().DeptName);
    EXPECT_FALSE(session().DefBatchNo.isEmpty());
    EXPECT_EQ(f->Box_Batchno->text(), session().DefBatchNo);
    EXPECT_EQ(f->Box_Deliverytype->text(), session().DefDeliveryType);
    EXPECT_EQ(f->Box_Carno->text(), session().DefCarNo);
    EXPECT_EQ(f->Box_ZG->text(), QStringLiteral("主管甲"));
    EXPECT_TRUE(f->Box_Company->text().isEmpty());
    // The tag carries the customer's key beside the shown name. Empty text with tag 0 is the state
    // without a customer, and it goes with a discount of 1.0, which leaves prices as they are.
    EXPECT_EQ(f->Box_Company->tag(), 0);
    EXPECT_EQ(f->SaleID, 0);
    EXPECT_DOUBLE_EQ(f->Pricing()->CurDisc, 1.0);
    // The administrator may print: the box follows defaultprint; the style box lists the style.
    EXPECT_TRUE(f->CheckBox1->isEnabled());
    EXPECT_TRUE(f->CheckBox1->isChecked());
    EXPECT_EQ(f->BoxPrintStyle->currentText(), QStringLiteral("送货单样式一"));
    EXPECT_TRUE(f->BitBtn1->isEnabled());
    EXPECT_FALSE(f->BitBtn4->isHidden());
    // The line grid from the default settings, with the count label under its first column.
    EXPECT_EQ(columnFields(f->cxGrid2), (QStringList{"tablecode", "name", "goodsmodal", "unit_name", "qty",
                                                     "price", "amt", "d_remark"}));
    EXPECT_EQ(f->cxGrid2->gridModel()->footerText(0), QStringLiteral("合计"));
    EXPECT_TRUE(f->FDM_Detail1.isActive());
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 0);
    // The labels keep their default captions; the frame is enabled with the customer box focused.
    EXPECT_EQ(f->LB_Company->text(), QStringLiteral("客户名称："));
    EXPECT_TRUE(f->isEnabled());
    EXPECT_TRUE(f->Box_Company->lineEdit()->hasFocus());
    // The header remarks are the remark box's items.
    EXPECT_EQ(
        f->Edit2->count(),
        scalar(QStringLiteral("select count(*) from aa_remark where useflag=0 and typeflag=0")).toInt());
    // The tab is activated, not made twice.
    EXPECT_TRUE(main->runMainCommand(QStringLiteral("B_S_NewShd")));
    settle();
    EXPECT_EQ(childCaptions().count(QStringLiteral("送货开单")), 1);
}

// The right wins over the setting: defaultprint is on, so a box that is off and unchecked can only
// come from the operator's missing right. The operator is switched before the note opens, as the
// box is set up while opening.
TEST_F(SaleEditor, WithoutThePrintRightThePrintBoxIsOff)
{
    openMain();
    actAsOperator(QStringLiteral("0101302,0101502"));
    accountSettings().defaultprint = true;
    accountSettings().editbilldate = false;
    accountSettings().editbillcode = false;
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->CheckBox1->isEnabled());
    EXPECT_FALSE(f->CheckBox1->isChecked());
    // A new note's number and date follow the settings: both locked here.
    EXPECT_FALSE(f->DateTimePicker1->isEnabled());
    // The two fields are locked in different ways, the date by being disabled and the number by
    // being read-only, so each is checked through its own property.
    EXPECT_TRUE(f->Edit1->isReadOnly());
}

// With input_companyname on, the customer box is a plain text field: no popup is attached and the
// text may be typed. Such a name has no customer behind it, so the tag stays 0 while the text is
// kept.
TEST_F(SaleEditor, TheNumberAndDateOpenWithTheirSettingsAndTheCustomerIsTypedWhenAsked)
{
    openMain();
    accountSettings().editbillcode = true;
    accountSettings().editbilldate = true;
    accountSettings().input_companyname = true;
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->DateTimePicker1->isEnabled());
    EXPECT_FALSE(f->Edit1->isReadOnly());
    EXPECT_FALSE(f->Box_Company->isTextReadOnly());
    EXPECT_EQ(f->Box_Company->popupControl(), nullptr);
    EXPECT_EQ(f->Box_Company->lineEdit()->placeholderText(), QStringLiteral("请输入客户名称"));
    // The name is not ASCII, so it goes through typeText(): three characters become three pairs of
    // key press and release sent to the inner line edit, which holds the text of the box.
    typeText(f->Box_Company->lineEdit(), QStringLiteral("散客张"));
    EXPECT_EQ(f->Box_Company->text(), QStringLiteral("散客张"));
    EXPECT_EQ(f->Box_Company->tag(), 0);
}

// The expected header values and the line count are read from the database with the same id, not
// written as literals, so the test holds for whichever audited note comes first.
TEST_F(SaleEditor, AnAuditedNoteIsLocked)
{
    openMain();
    const int audited = saleWhere(QStringLiteral("billstate=1"));
    // Stops here when no audited note is found, since the checks below would otherwise describe a
    // note that does not exist.
    ASSERT_GT(audited, 0);
    TFrm_AA_ModalEdit1 *w = openSaved(audited);
    TFrm_SS_SaleInfo1 *f = w->Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("修改单据"));
    EXPECT_EQ(f->SaleID, audited);
    // The right side is a QVariant, so the left one is converted to a QVariant as well: text is
    // compared with text here, and key with key for the tag below.
    EXPECT_EQ(f->Edit1->text(),
              scalar(QStringLiteral("select billcode from ss_sale where saleid=%1").arg(audited)));
    EXPECT_EQ(f->Box_Company->text(),
              scalar(QStringLiteral("select by_companyname from v_ss_sale where saleid=%1").arg(audited)));
    EXPECT_EQ(f->Box_Company->tag(),
              scalar(QStringLiteral("select companyid from ss_sale where saleid=%1").arg(audited)));
    EXPECT_DOUBLE_EQ(
        f->Edit11->value(),
        scalar(QStringLiteral("select factamt from ss_sale where saleid=%1").arg(audited)).toDouble());
    EXPECT_EQ(
        f->FDM_Detail1.rowCount(),
        scalar(QStringLiteral("select count(*) from ss_saledetail where saleid=%1").arg(audited)).toInt());
    // Save and the seven line commands off; looking and exporting stay.
    EXPECT_FALSE(f->BitBtn1->isEnabled());
    // The caption is streamed into the message because a failure inside the loop would not tell
    // which command it was.
    for (QAction *item : {f->N1, f->N3, f->N4, f->N5, f->N13, f->N11, f->N10})
        EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
    for (QAction *item : {f->N12, f->N7, f->N8})
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
    EXPECT_FALSE(f->SpBtAdd->isEnabled());
    EXPECT_FALSE(f->SpBtDelete->isEnabled());
    EXPECT_TRUE(f->SpdOperator->isEnabled());
    EXPECT_TRUE(f->BitBtn3->isEnabled());
    // No cell takes an edit; no line can be appended.
    const QModelIndex qty = f->cxGrid2->model()->index(0, f->cxGrid2->columnIndex(QStringLiteral("qty")));
    // Qt's item views open no editor on a cell without this flag. The quantity is a telling column
    // to ask, as it does take typing in a note that is not locked.
    EXPECT_FALSE(f->cxGrid2->model()->flags(qty) & Qt::ItemIsEditable);
    f->cxGrid2->setFocus();
    // Down at the end of the grid is what appends a line in an editable note. The last line must
    // be the current one, or the key would merely move down and the unchanged count would prove
    // nothing.
    f->cxGrid2->setCurrentIndex(f->cxGrid2->model()->index(f->FDM_Detail1.rowCount() - 1, 0));
    const int lines = f->FDM_Detail1.rowCount();
    QTest::keyClick(f->cxGrid2, Qt::Key_Down);
    EXPECT_EQ(f->FDM_Detail1.rowCount(), lines);
    // Editing a saved note hides what only new notes have.
    EXPECT_TRUE(f->BoxPrintStyle->isHidden());
    EXPECT_TRUE(f->CheckBox1->isHidden());
    EXPECT_TRUE(f->BitBtn4->isHidden());
    // Enter in the actual amount goes to 退出.
    f->Edit11->setFocus();
    // Where Enter leads from here depends on the lock: to the close button in a locked note, whose
    // save button is off, and to the save button in an open one, as the next test shows.
    QTest::keyClick(f->Edit11, Qt::Key_Return);
    EXPECT_TRUE(f->BitBtn3->hasFocus());
    // 退出 closes the window, which hands back nothing saved.
    QTest::mouseClick(f->BitBtn3, Qt::LeftButton);
    // The fixture's list still owns the window after it is closed, so w may be asked for its state
    // and its SavedFlag here.
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->SavedFlag, 0);
}

// Opens one and the same note twice, first without and then with the read-only flag. As the row is
// the same both times, the lock and the other title can only come from the flag.
TEST_F(SaleEditor, AnOpenNoteIsEditableUnlessShownReadOnly)
{
    openMain();
    const int open = saleWhere(QStringLiteral("billstate=0"));
    ASSERT_GT(open, 0);
    TFrm_SS_SaleInfo1 *f = openSaved(open)->Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->BitBtn1->isEnabled());
    EXPECT_TRUE(f->N3->isEnabled());
    f->Edit11->setFocus();
    QTest::keyClick(f->Edit11, Qt::Key_Return);
    EXPECT_TRUE(f->BitBtn1->hasFocus());

    // The first window stays open meanwhile. Growing the fixture's list moves the owning pointers,
    // not the windows, so earlier window and frame pointers stay valid.
    TFrm_AA_ModalEdit1 *shown = openSaved(open, 1);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("单据明细"));
    EXPECT_FALSE(shown->Frame()->BitBtn1->isEnabled());
    EXPECT_TRUE(shown->Frame()->isLocked());
}

// Asks for an id that is expected to have no row. The frame is still made, but it is locked and
// cannot save, so a half-loaded note is never written back.
TEST_F(SaleEditor, AHeaderThatCannotBeReadLeavesTheNoteUnsavable)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openSaved(987654)->Frame();
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->BitBtn1->isEnabled());
    EXPECT_TRUE(f->isLocked());
    // Comparing the whole list also requires this to be the one message shown; a second one would
    // fail the test.
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("读取单据失败，当前单据不能保存！")});
}

TEST_F(SaleEditor, EnterWalksTheHeaderInItsOrder)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    // The order Enter is expected to follow, from the date to the save button. The loop below uses
    // neighbouring entries as "from" and "to", so a field added to the header belongs here at its
    // place in the walk.
    const QList<QWidget *> order = {f->DateTimePicker1,
                                    f->Edit1,
                                    f->EditOP,
                                    f->Box_Company,
                                    f->Edit5,
                                    f->Edit3,
                                    f->Edit4,
                                    f->Edit8,
                                    f->Edit9,
                                    f->Box_Batchno,
                                    f->Box_Deliverytype,
                                    f->Box_Carno,
                                    f->Box_ZG,
                                    f->Box_YWY,
                                    f->Box_Department,
                                    f->Edit2,
                                    f->Edit7,
                                    f->Edit11,
                                    f->BitBtn1};
    f->Edit1->setFocus();
    // Starts at index 1, since Edit1 was given the focus. With 19 entries i runs from 1 to 17,
    // which makes 17 presses of Enter, the last one leading from Edit11 to the save button.
    for (qsizetype i = 1; i + 1 < order.size(); ++i) {
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key_Return);
        QWidget *now = QApplication::focusWidget();
        // A composite box may pass the focus to a line edit inside it, so the target counts as
        // reached when it has the focus itself, contains the focused widget or names it as its
        // focus proxy.
        EXPECT_TRUE(now == order[i + 1] || order[i + 1]->isAncestorOf(now) ||
                    order[i + 1]->focusProxy() == now)
            << "after " << order[i]->objectName().toStdString();
    }
    // Edit12 is not part of the walk, but Enter in it joins the walk again at Edit7.
    f->Edit12->setFocus();
    QTest::keyClick(f->Edit12, Qt::Key_Return);
    EXPECT_TRUE(f->Edit7->hasFocus());
}

// Follows a line from the customer's discount to the footer total: the discount is taken over when
// the customer is picked, the amounts are computed when a cell is left, and deleting the line
// takes its amount out again.
TEST_F(SaleEditor, ALineTypedInANewNoteIsComputedWhenItsCellIsLeft)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    // The customer, picked with the keyboard: his discount is the note's.
    const QString customer = QStringLiteral("城南第一中学食堂");
    f->Box_Company->setFocus();
    // Down opens the query panel and the focus moves into it, so the following keys go to whatever
    // widget has the focus. settle() stands between the steps so that Return meets the result of
    // the typed text and not an earlier list.
    QTest::keyClick(f->Box_Company->lineEdit(), Qt::Key_Down);
    settle();
    ASSERT_TRUE(f->PL_TwoQuery->isVisible());
    typeText(QApplication::focusWidget(), customer);
    settle();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    ASSERT_EQ(f->Box_Company->text(), customer);
    EXPECT_DOUBLE_EQ(f->Pricing()->CurDisc, 0.9);
    EXPECT_FALSE(f->Edit5->text().isEmpty());

    // A new line at the end of the grid, then quantity and price typed in their cells.
    f->cxGrid2->setFocus();
    QTest::keyClick(f->cxGrid2, Qt::Key_Down);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), 1);
    // Appending may open a cell editor that would swallow the keys meant for the grid. Escape
    // closes it; without an editor the grid keeps the focus and nothing is sent.
    if (QWidget *editor = QApplication::focusWidget(); editor && editor != f->cxGrid2)
        QTest::keyClick(editor, Qt::Key_Escape);
    auto type = [f](const char *field, const QString &text) {
        const QModelIndex cell = f->cxGrid2->model()->index(0, f->cxGrid2->columnIndex(QLatin1String(field)));
        f->cxGrid2->setFocus();
        f->cxGrid2->setCurrentIndex(cell);
        const QPoint at = f->cxGrid2->visualRect(cell).center();
        QTest::mouseClick(f->cxGrid2->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(f->cxGrid2->viewport(), Qt::LeftButton, {}, at);
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, f->cxGrid2);
        // Selects the old content so that the typed text replaces it. A new line starts with
        // quantity 1, and without this a typed 3 could end up as 13 or 31.
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab); // the cell is left
    };
    // The price is still 0 after the first call, so the amounts become final with the second: 10
    // times the discount 0.9 gives a new price of 9, and 3 times 9 gives the amount 27.
    type("qty", QStringLiteral("3"));
    type("price", QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "disc"), 0.9);
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "qty"), 3);
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "newprice"), 9);
    EXPECT_DOUBLE_EQ(lineValue(f, 0, "amt"), 27);
    EXPECT_EQ(f->FDM_Detail1.value(0, f->FDM_Detail1.fieldIndex(QStringLiteral("y1"))).toString(),
              QStringLiteral("7"));
    EXPECT_EQ(f->cxGrid2->gridModel()->footerText(f->cxGrid2->columnIndex(QStringLiteral("amt"))),
              QStringLiteral("27.00"));

    // 删除 asks, and No keeps the line.
    messages.answerNext(MessageSink::Answer::No);
    QTest::mouseClick(f->SpBtDelete, Qt::LeftButton);
    EXPECT_EQ(messages.last().text, QStringLiteral("是否确定删除数据？"));
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 1);
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::mouseClick(f->SpBtDelete, Qt::LeftButton);
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 0);
    // With no lines left, an empty footer and a sum of zero are equally right, so both are
    // accepted.
    EXPECT_TRUE(
        f->cxGrid2->gridModel()->footerText(f->cxGrid2->columnIndex(QStringLiteral("amt"))).isEmpty() ||
        f->cxGrid2->gridModel()->footerText(f->cxGrid2->columnIndex(QStringLiteral("amt"))) ==
            QStringLiteral("0.00"));
}

// The discount and price level belong to each editor. Both are open before anything is checked: if
// they shared these values, the first would now show 1.0 and 0 from the second.
TEST_F(SaleEditor, TwoOpenEditorsPriceTheirOwnLines)
{
    openMain();
    const int seven = saleWhere(QStringLiteral("companyid=7"));
    const int two = saleWhere(QStringLiteral("companyid=2"));
    TFrm_SS_SaleInfo1 *a = openSaved(seven)->Frame();
    TFrm_SS_SaleInfo1 *b = openSaved(two)->Frame();
    EXPECT_DOUBLE_EQ(a->Pricing()->CurDisc, 0.9);
    EXPECT_EQ(a->Pricing()->CurUsePrice, 2);
    EXPECT_DOUBLE_EQ(b->Pricing()->CurDisc, 1.0);
    EXPECT_EQ(b->Pricing()->CurUsePrice, 0);
}

TEST_F(SaleEditor, ACopyAsksForStartsOverTheOpenTabOnTheDefaults)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    // Text typed into the open tab and not saved. It must be gone after the copy, which the check
    // of Edit8 against the source note's own value shows.
    f->Edit8->setText(QStringLiteral("未保存的合同"));
    const int source = saleWhere(QStringLiteral("companyid=8 and billstate=0"));
    ASSERT_GT(source, 0);
    // Header and lines are asked for by separate ids; setting both to one note copies it whole.
    session().CopyHeadSaleID = source;
    session().CopyLineSaleID = source;
    main->NewSaleBillFromCopy();
    settle();
    // The copied header lies on the defaults: date, number and writer are the new note's.
    EXPECT_EQ(f->Box_Company->text(), QStringLiteral("星光科技有限公司"));
    EXPECT_EQ(f->Box_Company->tag(), 8);
    EXPECT_EQ(f->Edit8->text(),
              scalar(QStringLiteral("select pactno from ss_sale where saleid=%1").arg(source)));
    EXPECT_EQ(f->Edit1->text(), QStringLiteral("系统默认单号"));
    EXPECT_EQ(f->DateTimePicker1->date(), startTime().date());
    EXPECT_EQ(f->EditOP->text(), session().OpName);
    // Neither value is a default: a plain new note has discount 1.0. The copied customer therefore
    // brings his price terms along, and lines added later are priced by them.
    EXPECT_DOUBLE_EQ(f->Pricing()->CurDisc, 0.92);
    EXPECT_EQ(f->Pricing()->CurUsePrice, 3);
    EXPECT_EQ(f->SaleID, 0);
    const int lines =
        scalar(QStringLiteral("select count(*) from ss_saledetail where saleid=%1").arg(source)).toInt();
    // A source without lines would make the count check below hold with nothing copied, and row 0
    // would not exist.
    ASSERT_GT(lines, 0);
    ASSERT_EQ(f->FDM_Detail1.rowCount(), lines);
    // Copied lines are new lines, computed again as they are stored.
    EXPECT_EQ(f->FDM_Detail1.rowState(0), MemTable::RowState::Inserted);
    // Relies on the lines being copied in the order of saledetailid, so that row 0 belongs to the
    // source line with the lowest id.
    EXPECT_DOUBLE_EQ(
        lineValue(f, 0, "amt"),
        scalar(QStringLiteral("select amt from ss_saledetail where saleid=%1 order by saledetailid limit 1")
                   .arg(source))
            .toDouble());
    // The ids are used up by the copy. Left set, they would turn the next new note into a copy as
    // well, and the plain new note started below would not come out empty.
    EXPECT_EQ(session().CopyHeadSaleID, 0);
    EXPECT_EQ(session().CopyLineSaleID, 0);

    // "新单" after a question starts a plain new note.
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    settle();
    EXPECT_EQ(messages.last().text, QStringLiteral("是否重新开单？"));
    EXPECT_TRUE(f->Box_Company->text().isEmpty());
    EXPECT_EQ(f->FDM_Detail1.rowCount(), 0);
}

// Covers a copy that arrives while the restarted tab is still loading. The late results of the
// restart must not overwrite the copied header and lines with defaults.
TEST_F(SaleEditor, ACopyAskedForWhileTheTabsWorkersRunIsShownWhenTheyEnd)
{
    openMain();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    const int source = saleWhere(QStringLiteral("companyid=8 and billstate=0"));
    ASSERT_GT(source, 0);
    const int lines =
        scalar(QStringLiteral("select count(*) from ss_saledetail where saleid=%1").arg(source)).toInt();
    ASSERT_GT(lines, 0);
    // 新单 starts the tab's workers; the copy comes before they have ended.
    messages.answerNext(MessageSink::Answer::Yes);
    QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
    // Proves that the case really occurs. There is no settle() after the click for this reason;
    // with the workers already ended, the test would merely repeat the plain copy.
    ASSERT_TRUE(WorkerRegistry::instance().isBusy(f));
    session().CopyHeadSaleID = source;
    session().CopyLineSaleID = source;
    main->NewSaleBillFromCopy();
    // Two rounds are needed. The first waits for the restart's workers and then delivers their
    // events, during which the copy can start workers of its own; the second waits for those.
    settle();
    settle();
    EXPECT_EQ(f->Box_Company->tag(), 8);
    EXPECT_EQ(f->Box_Company->text(), QStringLiteral("星光科技有限公司"));
    EXPECT_EQ(f->FDM_Detail1.rowCount(), lines);
    EXPECT_EQ(f->SaleID, 0);
    EXPECT_EQ(session().CopyHeadSaleID, 0);
    EXPECT_EQ(session().CopyLineSaleID, 0);
}

// Changes the column rows in the database while a saved note is open, then runs the lines worker
// again. Grid and lines are to be built anew, while header fields already edited are left alone.
TEST_F(SaleEditor, ANewColumnConfigurationRebuildsTheGridAndRereadsTheSavedLines)
{
    openMain();
    const int open = saleWhere(QStringLiteral("billstate=0"));
    TFrm_SS_SaleInfo1 *f = openSaved(open)->Frame();
    ASSERT_NE(f, nullptr);
    const int lines = f->FDM_Detail1.rowCount();
    ASSERT_GT(lines, 0);
    // The operator's own rows for the line grid: two columns, the first with a total.
    ASSERT_TRUE(
        exec(QStringLiteral(
                 "insert into aa_stafflvcfg (staffid, gridname, s_truecolname, d_colcaption, m_colcaption, "
                 "m_colwidth, "
                 "m_colno, m_showflag, d_colproperties, d_readonly, d_footer, d_totalfooterkind) values "
                 "(%1, '送货查询明细1', 'name', '产品名称', '品名', 150, 1, 1, 0, 1, 1, 1), "
                 "(%1, '送货查询明细1', 'amt', '金额', '金额', 90, 2, 1, 4, 1, 1, 5)")
                 .arg(session().OpID)));
    // A header change that is not saved: reading the header again would put the stored contact
    // back and lose it.
    f->Edit5->setText(QStringLiteral("改过的联系人"));
    f->SaleLinesWorker();
    settle();
    EXPECT_EQ(columnFields(f->cxGrid2), (QStringList{"name", "amt"}));
    // The row holds two captions for this column, 产品名称 and 品名. The grid shows the one from
    // m_colcaption.
    EXPECT_EQ(f->cxGrid2->gridColumn(0).caption, QStringLiteral("品名"));
    // The name column now has a footer of its own, so the label that the default layout puts under
    // the first column must give way.
    EXPECT_NE(f->cxGrid2->gridModel()->footerText(0), QStringLiteral("合计"));
    EXPECT_EQ(f->SaleID, open);
    EXPECT_EQ(f->FDM_Detail1.rowCount(), lines);
    EXPECT_EQ(f->Edit5->text(), QStringLiteral("改过的联系人")); // the header stays as it is
}

// Both hosts must cope with a bill kind they have no frame for: they open, Frame() stays null, and
// closing them works without it. The kind is set before show(), when the frame would be made.
TEST_F(SaleEditor, HostsOfOtherBillKindsEmbedNothing)
{
    openMain();
    session().NewBillKind = 3;
    TFrm_AA_ModalAdd1 add;
    add.show();
    EXPECT_EQ(add.Frame(), nullptr);
    // The copy command is still in the menu without a frame, so it must neither fail on the null
    // frame nor create one.
    add.N_CopyData->trigger();
    EXPECT_EQ(add.Frame(), nullptr);
    add.close();

    TFrm_AA_ModalEdit1 edit;
    edit.BillKind = 1;
    // An id is given too, so the absent frame follows from the kind and not from an id left unset.
    edit.BillID = 1;
    edit.show();
    EXPECT_EQ(edit.Frame(), nullptr);
    edit.reject();
    EXPECT_EQ(edit.SavedFlag, 0);
}

TEST_F(SaleEditor, TheEditorFitsAt1024By768)
{
    openMain();
    main->resize(1024, 768);
    QCoreApplication::processEvents();
    TFrm_SS_SaleInfo1 *f = openNewNote();
    ASSERT_NE(f, nullptr);
    QWidget *host = f->hostWindow();
    // The events are processed after the resize so that the layout has run before any position is
    // measured.
    host->resize(1000, 600);
    QCoreApplication::processEvents();
    for (QWidget *w : {static_cast<QWidget *>(f->Box_Company), static_cast<QWidget *>(f->Edit2),
                       static_cast<QWidget *>(f->cxGrid2), static_cast<QWidget *>(f->BitBtn1),
                       static_cast<QWidget *>(f->BitBtn3), static_cast<QWidget *>(f->Edit11)}) {
        // The position within the parent would not do, as the widgets may sit in nested panels;
        // mapped to the host, they can be compared with its area.
        const QRect r(w->mapTo(host, QPoint(0, 0)), w->size());
        EXPECT_TRUE(QRect(QPoint(0, 0), host->size()).contains(r)) << w->objectName().toStdString();
        // Being inside the window is not enough, since a widget squeezed to a few pixels would
        // pass that check.
        EXPECT_GT(w->width(), 20) << w->objectName().toStdString();
    }
}

} // namespace
