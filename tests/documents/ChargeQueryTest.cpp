// The notes awaiting payment and the receipt query against the reference server, from the
// ribbon, as the operator uses them: the customer tree, the notes of a clicked customer,
// 收款开单 with the ticked notes, the rows read again after the receipt, and the receipt
// found again in 收款查询.
#include "tests/documents/ChargeFixture.h"

#include "core/protocol/BillRequests.h"
#include "core/frames/ListPager.h"
#include "documents/BillQueryWindow.h"
#include "documents/TFrm_SS_ChargeQuery1.h"
#include "platform/grid/DataGrid.h"
#include "tests/support/ModalDriver.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class ChargeQuery : public ChargeFixture
{
protected:
    TFrm_SS_ChargeQuery1 *openAwaiting()
    {
        server.journal().clear();
        EXPECT_TRUE(main->runMainCommand(QStringLiteral("B_S_Dskshd")));
        settle();
        auto *w = qobject_cast<TFrm_SS_ChargeQuery1 *>(main->findChildWindow(QStringLiteral("待收款送货单")));
        EXPECT_NE(w, nullptr);
        return w;
    }
    BillQueryWindow *openReceipts()
    {
        EXPECT_TRUE(main->runMainCommand(QStringLiteral("B_S_Skcx")));
        settle();
        auto *w = qobject_cast<BillQueryWindow *>(main->findChildWindow(QStringLiteral("收款查询")));
        EXPECT_NE(w, nullptr);
        return w;
    }
    static QStringList nodes(const TFrm_SS_ChargeQuery1 *w)
    {
        QStringList out;
        for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i)
            out << w->TreeView1->topLevelItem(i)->text(0) + u'|' +
                       w->TreeView1->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }
    void clickCustomer(TFrm_SS_ChargeQuery1 *w, qint64 companyId)
    {
        for (int i = 0; i < w->TreeView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem *node = w->TreeView1->topLevelItem(i);
            if (node->data(0, Qt::UserRole).toLongLong() != companyId)
                continue;
            const QRect r = w->TreeView1->visualItemRect(node);
            QTest::mouseClick(w->TreeView1->viewport(), Qt::LeftButton, {}, r.center());
            settle();
            return;
        }
        ADD_FAILURE() << "no node " << companyId;
    }
    static QStringList column(const MemTable &t, const char *field)
    {
        QStringList out;
        const int c = t.fieldIndex(QLatin1String(field));
        for (int r = 0; c >= 0 && r < t.rowCount(); ++r)
            out << t.value(r, c).toString();
        return out;
    }
    QString lastCondition(const QString &table)
    {
        QString condition = QStringLiteral("<none>");
        for (const RequestJournal::Entry &e : server.journal().forEndpoint(QStringLiteral("AA_GetPackData")))
            if (std::optional<JsonValue> v = JsonReader::parseUtf8(e.body);
                v && member(*v, "tablename") == table)
                condition = member(*v, "condition");
        return condition;
    }
    QString audit(int saleId)
    {
        HttpClient client;
        QString msg;
        return SrvYesNoDelBill(msg, client, 0, 0, 0, saleId);
    }
    static int rowOf(const MemTable &t, int saleId)
    {
        const int c = t.fieldIndex(QStringLiteral("saleid"));
        for (int r = 0; c >= 0 && r < t.rowCount(); ++r)
            if (t.value(r, c).toInt() == saleId)
                return r;
        return -1;
    }
    // Note 6 made one of 500 and audited, its customer clicked and the note ticked.
    void tickNoteOf500(TFrm_SS_ChargeQuery1 *&w)
    {
        QSqlQuery arrange(db->database());
        ASSERT_TRUE(arrange.exec(QStringLiteral("update ss_sale set factamt=500, d_rveamt=500 where saleid=6")));
        ASSERT_EQ(audit(6), QString());
        TFrm_SS_ChargeQuery1 *awaiting = openAwaiting();
        ASSERT_NE(awaiting, nullptr);
        clickCustomer(awaiting, 3);
        ASSERT_EQ(column(awaiting->FDM_Master1, "saleid"), QStringList{"6"});
        awaiting->cxGrid1->setRowChecked(0, true);
        w = awaiting;
    }
    // 收款开单 with the editor driven by `inEditor` (which saves or closes it).
    void payAmount(TFrm_SS_ChargeQuery1 *w, std::function<void(TFrm_SS_ChargeEdit1 *)> inEditor)
    {
        ModalDriver<TFrm_SS_ChargeEdit1> driver(std::move(inEditor));
        QTest::mouseClick(w->SpBtPayAmt, Qt::LeftButton);
        settle();
        EXPECT_EQ(driver.runs(), 1);
    }
};

TEST_F(ChargeQuery, OpensWithTheCustomersOwingAndAnEmptyList)
{
    TFrm_SS_ChargeQuery1 *w = openAwaiting();
    ASSERT_NE(w, nullptr);
    QStringList expected;
    QSqlQuery q(db->database());
    ASSERT_TRUE(
        q.exec(QStringLiteral("select by_companyname, companyid from v_ss_sale where d_rveamt<>0 and "
                              "billstate=1 group by companyid, by_companyname order by by_companyname")));
    while (q.next())
        expected << q.value(0).toString() + u'|' + q.value(1).toString();
    EXPECT_EQ(expected.size(), 5);
    EXPECT_EQ(nodes(w), expected);
    EXPECT_EQ(w->TreeView1->currentItem(), nullptr);
    EXPECT_EQ(w->FDM_Master1.rowCount(), 0);
    EXPECT_EQ(lastCondition(QStringLiteral("v_ss_sale a")),
              QStringLiteral("saleid=0 and d_rveamt<>0 and billstate=1"));
    EXPECT_EQ(w->Pager->StatusPanel(0)->text(), QStringLiteral("总记录：0"));
    // 收款开单 on the empty list does nothing.
    messages.clear();
    QTest::mouseClick(w->SpBtPayAmt, Qt::LeftButton);
    EXPECT_EQ(messages.count(), 0);

    // A customer's audited notes that still owe, newest first.
    ASSERT_EQ(audit(13), QString()); // 好邻居便利店 now has notes 13 and 4 owing
    w->MenuItem13->trigger();
    settle();
    EXPECT_EQ(w->FDM_Master1.rowCount(), 0);
    clickCustomer(w, 2);
    EXPECT_EQ(lastCondition(QStringLiteral("v_ss_sale a")),
              QStringLiteral("1=1 and a.companyid=2 and d_rveamt<>0 and billstate=1"));
    EXPECT_EQ(column(w->FDM_Master1, "saleid"), (QStringList{"13", "4"}));
    EXPECT_TRUE(w->ListFields.startsWith(QStringLiteral("saleid,billtype,billcode")));
    // Rows but none ticked; then the condition walks the ticked rows from the last.
    QTest::mouseClick(w->SpBtPayAmt, Qt::LeftButton);
    EXPECT_EQ(messages.last().text, QStringLiteral("请先勾选单据！"));
    w->cxGrid1->setRowChecked(0, true);
    w->cxGrid1->setRowChecked(1, true);
    EXPECT_EQ(w->BuildSaleCondition(), QStringLiteral(" saleid=4 or saleid=13"));
    // The colours: money owed red, the amount received 0 grey.
    const int owed = w->cxGrid1->columnIndex(QStringLiteral("d_rveamt"));
    const int received = w->cxGrid1->columnIndex(QStringLiteral("d_rvdamt"));
    ASSERT_GE(owed, 0);
    ASSERT_GE(received, 0);
    EXPECT_EQ(w->cxGrid1->cellStyle(w->cxGrid1->model()->index(0, owed), false).text, QColor(Qt::red));
    EXPECT_EQ(w->cxGrid1->cellStyle(w->cxGrid1->model()->index(0, received), false).text,
              QColor(128, 128, 128));
}

TEST_F(ChargeQuery, WithoutTheRightNoReceiptIsStarted)
{
    TFrm_SS_ChargeQuery1 *w = openAwaiting();
    ASSERT_NE(w, nullptr);
    clickCustomer(w, 1);
    ASSERT_EQ(w->FDM_Master1.rowCount(), 1);
    w->cxGrid1->setRowChecked(0, true);
    actAsOperator(QStringLiteral("0101602"));
    QTest::mouseClick(w->SpBtPayAmt, Qt::LeftButton);
    EXPECT_EQ(messages.last().text,
              QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->"
                             "员工资料->待收款送货单中添加【新增】权限！"));
}

// The road of a receipt: a note of 500 audited, collected from 待收款送货单, found again in
// 收款查询, and its note held audited while the receipt names it.
TEST_F(ChargeQuery, ANoteOf500IsCollectedAndTheReceiptFoundAgain)
{
    ASSERT_TRUE(db->scalar(QStringLiteral("select 1")).isValid());
    TFrm_SS_ChargeQuery1 *w = nullptr;
    tickNoteOf500(w);
    ASSERT_NE(w, nullptr);
    payAmount(w, [this](TFrm_SS_ChargeEdit1 *f) {
        EXPECT_EQ(f->SaleCondition, QStringLiteral(" saleid=6"));
        EXPECT_EQ(f->FDM_Detail1.rowCount(), 1);
        EXPECT_EQ(f->Box_Company->text(), QStringLiteral("家家福超市"));
        f->CheckBox1->setChecked(false);
        QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
        EXPECT_EQ(lineAmount(f, 0), 500.0);
        EXPECT_EQ(f->Edit11->value(), 500.0);
        saveReceipt(f);
    });
    // The ticked row read again: nothing owed, in grey; the next query drops it.
    ASSERT_EQ(w->FDM_Master1.rowCount(), 1);
    EXPECT_EQ(column(w->FDM_Master1, "d_rveamt"), QStringList{"0"});
    EXPECT_EQ(column(w->FDM_Master1, "d_rvdamt"), QStringList{"500"});
    const int owed = w->cxGrid1->columnIndex(QStringLiteral("d_rveamt"));
    EXPECT_EQ(w->cxGrid1->cellStyle(w->cxGrid1->model()->index(0, owed), false).text, QColor(128, 128, 128));
    EXPECT_EQ(lastCondition(QStringLiteral("v_ss_sale a")), QStringLiteral("saleid=6"));
    w->Refresh1->trigger();
    settle();
    EXPECT_EQ(w->FDM_Master1.rowCount(), 0);
    EXPECT_EQ(scalar(QStringLiteral("select d_rveamt from ss_sale where saleid=6")).toDouble(), 0.0);
    EXPECT_EQ(owedText(6), QStringLiteral("0"));
    // The note stays audited while the receipt names it.
    HttpClient client;
    QString msg;
    EXPECT_FALSE(SrvYesNoDelBill(msg, client, 0, 1, 0, 6).isEmpty());
    EXPECT_EQ(scalar(QStringLiteral("select billstate from ss_sale where saleid=6")).toInt(), 1);

    // 收款查询 lists today's receipt and finds it by part of the note's number.
    const int charge = scalar(QStringLiteral("select max(chargeid) from ss_charge")).toInt();
    BillQueryWindow *q = openReceipts();
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->ComboBox1->count(), 16);
    EXPECT_EQ(q->TreeView1->findItems(QStringLiteral("已作废"), Qt::MatchExactly | Qt::MatchRecursive).size(),
              0);
    EXPECT_EQ(column(q->FDM_Master1, "chargeid"), QStringList{QString::number(charge)});
    q->TreeView1->setCurrentItem(q->TreeView1->topLevelItem(0)); // 全部
    q->ComboBox1->setCurrentIndex(14);
    q->Edit1->setText(QStringLiteral("0807-0006"));
    QTest::keyClick(q->Edit1, Qt::Key_Return);
    settle();
    EXPECT_EQ(q->SearchCond,
              QStringLiteral(" exists (select 1 from v_ss_chargedetail x where a.chargeid=x.chargeid "
                             "and x.by_billcode like '%0807-0006%')"));
    EXPECT_EQ(column(q->FDM_Master1, "chargeid"), QStringList{QString::number(charge)});
    ASSERT_EQ(q->FDM_Detail1.rowCount(), 1);
    // 查看送货单 shows the note read-only.
    QAction *showNote = nullptr;
    for (QAction *a : q->DetailPop1->actions())
        if (a->text() == QStringLiteral("查看送货单"))
            showNote = a;
    ASSERT_NE(showNote, nullptr);
    ModalDriver<TFrm_AA_ModalEdit1> viewer([](TFrm_AA_ModalEdit1 *note) {
        QDeadlineTimer deadline(20000);
        while (note->Frame() && WorkerRegistry::instance().isBusy(note->Frame()) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(note->BillID, 6);
        EXPECT_EQ(note->ReadOnlyFlag, 1);
        EXPECT_FALSE(note->Frame()->BitBtn1->isEnabledTo(note));
        note->reject();
    });
    showNote->trigger();
    settle();
    EXPECT_EQ(viewer.runs(), 1);
    // There is no void, copy or print-image export in its list menu.
    QStringList menu;
    for (QAction *a : q->AutoResfreshPop1->actions())
        if (!a->isSeparator() && a->isVisible())
            menu << a->text();
    EXPECT_EQ(menu, (QStringList{"刷新", "反审核", "修改单据", "操作日志", "表格列配置"}));
}

// A note of a typed customer (no customer record) is collected the same way, under a node
// of its own.
TEST_F(ChargeQuery, ATypedCustomerIsCollectedUnderItsOwnNode)
{
    ASSERT_EQ(audit(11), QString());
    TFrm_SS_ChargeQuery1 *w = openAwaiting();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(nodes(w).contains(QStringLiteral("散客（王先生）|-11")));
    clickCustomer(w, -11);
    EXPECT_EQ(lastCondition(QStringLiteral("v_ss_sale a")),
              QStringLiteral("1=1 and a.companyid=-11 and d_rveamt<>0 and billstate=1"));
    ASSERT_EQ(column(w->FDM_Master1, "saleid"), QStringList{"11"});
    w->cxGrid1->setRowChecked(0, true);
    payAmount(w, [this](TFrm_SS_ChargeEdit1 *f) {
        EXPECT_EQ(f->Box_Company->tag(), -11);
        EXPECT_EQ(f->Box_Company->text(), QStringLiteral("散客（王先生）"));
        f->CheckBox1->setChecked(false);
        QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
        saveReceipt(f);
    });
    EXPECT_EQ(column(w->FDM_Master1, "d_rveamt"), QStringList{"0"});
    EXPECT_EQ(
        scalar(QStringLiteral("select companyid || '|' || kh_name || '|' || factamt from ss_charge order by "
                              "chargeid desc limit 1"))
            .toString(),
        QStringLiteral("0|散客（王先生）|57.12"));
    w->MenuItem13->trigger();
    settle();
    EXPECT_FALSE(nodes(w).contains(QStringLiteral("散客（王先生）|-11")));
}

} // namespace

namespace {

// Each control lies whole inside its window and is wide enough to use.
void expectChargeControlsInside(QWidget *window, std::initializer_list<QWidget *> controls)
{
    for (QWidget *c : controls) {
        SCOPED_TRACE(c->objectName().toStdString());
        EXPECT_TRUE(c->isVisibleTo(window));
        EXPECT_TRUE(window->rect().contains(QRect(c->mapTo(window, QPoint(0, 0)), c->size())));
        EXPECT_GT(c->width(), 20);
    }
}

// On a 1024 by 768 screen: the notes awaiting payment, a receipt for two of them with every
// field and button on it, 全收 by keyboard, and 收款查询 with all its commands.
TEST_F(ChargeQuery, TheReceiptWindowsAt1024By768)
{
    main->resize(1024, 768);
    QCoreApplication::processEvents();
    session().MainClientWidth = main->mdiArea()->width();
    session().MainClientHeight = main->mdiArea()->height();
    ASSERT_EQ(audit(13), QString());
    TFrm_SS_ChargeQuery1 *w = openAwaiting();
    ASSERT_NE(w, nullptr);
    expectChargeControlsInside(w, {w->TreeView1, w->SpBtPayAmt, w->SpBtClose, w->cxGrid1});
    clickCustomer(w, 2);
    ASSERT_GE(w->FDM_Master1.rowCount(), 2);
    w->cxGrid1->setRowChecked(0, true);
    w->cxGrid1->setRowChecked(1, true);
    payAmount(w, [](TFrm_SS_ChargeEdit1 *f) {
        EXPECT_GE(f->width(), 835);
        EXPECT_GE(f->height(), 500);
        expectChargeControlsInside(
            f, {f->DateTimePicker1, f->Edit1,   f->EditOP, f->Box_Company,   f->Edit5,     f->Edit3,
                f->Edit4,           f->Box_ZG,  f->Box_KJ, f->Box_SKR,       f->Box_YWY,   f->Box_Department,
                f->Edit2,           f->cxGrid2, f->Edit12, f->Edit7,         f->Edit11,    f->Box_SKFS,
                f->Box_Invoice,     f->Edit14,  f->Edit6,  f->BoxPrintStyle, f->CheckBox1, f->BitBtn4,
                f->BitBtn1,         f->BitBtn3});
        // Both lines show at once.
        EXPECT_EQ(f->FDM_Detail1.rowCount(), 2);
        EXPECT_GE(f->cxGrid2->viewport()->height(), 2 * f->cxGrid2->rowHeight(0));
        f->BitBtn4->setFocus();
        QTest::keyClick(f->BitBtn4, Qt::Key_Space);
        EXPECT_GT(f->Edit11->value(), 0.0);
        EXPECT_EQ(f->Edit11->value(), f->Edit12->value());
        f->reject();
    });

    BillQueryWindow *q = openReceipts();
    ASSERT_NE(q, nullptr);
    expectChargeControlsInside(q, {q->TreeView1, q->ComboBox1, q->Edit1, q->SpBtPass, q->SpBtDelete,
                                   q->SpeedButton19, q->SpBtClose, q->Pager->SpBtAll, q->cxGDBTV_M,
                                   q->cxGDBTV_D1});

    // Esc closes 待收款送货单 and its tab.
    QTest::keyClick(w, Qt::Key_Escape);
    settle();
    EXPECT_EQ(main->findChildWindow(QStringLiteral("待收款送货单")), nullptr);
    EXPECT_FALSE(tabTexts().contains(QStringLiteral("待收款送货单")));
}

} // namespace

namespace {

// A note collected in full stays listed until the next query, as read again; 收款开单 on it
// opens no receipt of nothing.
TEST_F(ChargeQuery, ACollectedNoteStillListedOffersNoReceipt)
{
    TFrm_SS_ChargeQuery1 *w = nullptr;
    tickNoteOf500(w);
    ASSERT_NE(w, nullptr);
    payAmount(w, [this](TFrm_SS_ChargeEdit1 *f) {
        f->CheckBox1->setChecked(false);
        QTest::mouseClick(f->BitBtn4, Qt::LeftButton);
        saveReceipt(f);
    });
    ASSERT_EQ(column(w->FDM_Master1, "d_rveamt"), QStringList{"0"});
    const int receipts = scalar(QStringLiteral("select count(*) from ss_charge")).toInt();
    w->cxGrid1->setRowChecked(0, true);
    messages.clear();
    ModalDriver<TFrm_SS_ChargeEdit1> editor([](TFrm_SS_ChargeEdit1 *f) { f->reject(); });
    QTest::mouseClick(w->SpBtPayAmt, Qt::LeftButton);
    settle();
    EXPECT_EQ(editor.runs(), 0);
    EXPECT_EQ(messages.last().text, QStringLiteral("所选单据已全部收款！"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ss_charge")).toInt(), receipts);
}

} // namespace
