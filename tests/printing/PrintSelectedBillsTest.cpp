/*
 * Checks how the rows selected in a list become one prepared report, and what happens to it
 * afterwards. The tests select rows in a known order, then compare the requests in the server's
 * journal, the bill codes on the pages and the print counts in the list. Some call
 * PrintSelectedBills directly, which only prepares; the others use StartPrintSelectedBills, which
 * does the work on a worker and then prints or previews, so they wait for the workers before
 * looking at anything.
 */
#include "core/runtime/WorkerRegistry.h"
#include "platform/data/MemTableModel.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/GridModel.h"
#include "printing/PrintEngine.h"
#include "tests/printing/PrintingFixture.h"

#include <QTableView>

// The bills selected in a list prepared into one report, last selected first.
namespace {

// The list holds bills 1 to 4 in rows 0 to 3, so row r shows saleid r + 1.
class PrintSelected : public PrintingFixture
{
protected:
    void SetUp() override
    {
        PrintingFixture::SetUp();
        makeList(list, {1, 2, 3, 4});
        model = std::make_unique<MemTableModel>(&list);
        view.setModel(model.get());
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
    }
    void TearDown() override
    {
        view.setModel(nullptr);
        PrintingFixture::TearDown();
    }
    // Takes row indexes counted from 0. The order of the numbers is the order of selection, which
    // the preparation later walks backwards.
    void select(const QList<int> &rows)
    {
        for (int r : rows)
            view.selectionModel()->select(model->index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The bill codes in page order, as the pages show them.
    QStringList codesOnPages(const PreparedReport &report) const
    {
        // The texts of a page are joined with | so that a code cannot appear by chance where two
        // texts meet. A page without a known code adds nothing.
        QStringList out;
        for (int p = 0; p < report.pageCount(); ++p)
            for (int id = 1; id <= 4; ++id)
                if (report.pageTexts(p).join(u'|').contains(billCode(id)))
                    out << billCode(id);
        return out;
    }

    MemTable list;
    std::unique_ptr<MemTableModel> model;
    QTableView view;
};

TEST_F(PrintSelected, ASortedGridGivesTheBillsOfTheRowsItShows)
{
    DataGrid grid;
    grid.setTable(&list);
    GridColumn id;
    id.fieldName = QStringLiteral("saleid");
    grid.setColumns({id});
    grid.gridModel()->sort(0, Qt::DescendingOrder); // shows 4, 3, 2, 1
    grid.setSelectionMode(QAbstractItemView::MultiSelection);
    grid.selectionModel()->clearSelection();
    for (int r : {0, 3})
        grid.selectionModel()->select(grid.model()->index(r, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Rows 0 and 3 as shown are bills 4 and 1. Reading the unsorted table at those indexes would
    // give 1 and 4 instead.
    EXPECT_EQ(SelectedBillIds(&grid, list, QStringLiteral("saleid")), (QList<int>{4, 1}));
}

TEST_F(PrintSelected, ThreeBillsOfTwoDatasetsSendSixRequestsAndStackLastSelectedFirst)
{
    const int style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    select({0, 2, 1}); // saleid 1, 3, 2
    ASSERT_EQ(SelectedBillIds(&view, list, QStringLiteral("saleid")), (QList<int>{1, 3, 2}));
    QString error;
    ASSERT_TRUE(PrintSelectedBills(&view, &list, QStringLiteral("saleid"), style, &error))
        << error.toStdString();

    const QList<JsonValue> requests = printRequests();
    ASSERT_EQ(requests.size(), 6);
    // The ids are collected in selection order (1, 3, 2) and prepared from the last one back: 2,
    // 3, 1. With quantity 2 each bill is asked for twice, flag2 being 0 and then 1.
    const int expectedIds[] = {2, 2, 3, 3, 1, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(whole(requests[i], "tbid"), expectedIds[i]) << i;
        EXPECT_EQ(whole(requests[i], "flag2"), i % 2) << i;
        EXPECT_EQ(whole(requests[i], "flag1"), 0) << i;
    }
    const PreparedReport &report = dm->frxReport1.preparedReport();
    EXPECT_EQ(codesOnPages(report), (QStringList{billCode(2), billCode(3), billCode(1)}));
    EXPECT_EQ(list.value(0, 1).toInt(), 1) << "an empty count is 0";
    EXPECT_EQ(list.value(1, 1).toInt(), 4);
    EXPECT_EQ(list.value(2, 1).toInt(), 4);
    EXPECT_EQ(list.value(3, 1).toInt(), 3) << "not selected";
    EXPECT_TRUE(sink->printed.isEmpty()) << "nothing is shown or printed here";
    EXPECT_EQ(previews, 0);
}

TEST_F(PrintSelected, NoSelectionSendsNothingAndLeavesNoPages)
{
    const int style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    ASSERT_TRUE(PrintBill(0, 2, QString(), QString(), nullptr, 0, style, false)); // pages of an earlier print
    server.journal().clear();
    // An empty selection counts as success, yet the pages of the earlier print must go, or they
    // could be taken for the result of this call.
    EXPECT_TRUE(PrintSelectedBills(&view, &list, QStringLiteral("saleid"), style));
    EXPECT_TRUE(printRequests().isEmpty());
    EXPECT_TRUE(dm->frxReport1.preparedReport().isEmpty());
}

TEST_F(PrintSelected, OnAWorkerThePreparedPagesArePrintedOnceWithoutADialog)
{
    const int style = addStyle(0, 1, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    QWidget window;
    // Rows 3 and 1 are bills 4 and 2; the last selected leads, so the pages show 2 and then 4.
    select({3, 1});
    StartPrintSelectedBills(&window, &view, &list, QStringLiteral("saleid"), style);
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
    EXPECT_EQ(printRequests().size(), 2) << "qty 1: one request per bill";
    ASSERT_EQ(sink->printed.size(), 1);
    EXPECT_EQ(sink->dialogs, 0);
    EXPECT_EQ(codesOnPages(sink->printed[0]), (QStringList{billCode(2), billCode(4)}));
    EXPECT_TRUE(window.isEnabled());
    EXPECT_EQ(list.value(3, 1).toInt(), 4);

    accountSettings().printpreview = true;
    const int preparations = dm->frxReport1.preparationCount();
    // The selection still stands, so the same two bills are prepared once more, one preparation
    // each. A preview that prepared again would push the count past + 2, and the print sink must
    // stay at its one earlier job.
    StartPrintSelectedBills(&window, &view, &list, QStringLiteral("saleid"), style);
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
    EXPECT_EQ(previews, 1);
    EXPECT_EQ(previewPages, dm->frxReport1.preparedReport().pageCount());
    EXPECT_EQ(dm->frxReport1.preparationCount(), preparations + 2) << "the preview prepares nothing again";
    EXPECT_EQ(sink->printed.size(), 1);
}

TEST_F(PrintSelected, AnUnreadableBillLeavesNoPagesAndIsShown)
{
    const int style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QString::fromUtf16(u"送货单"));
    QWidget window;
    // Row 2 was selected last, so bill 3 is requested first and meets the canned failure.
    select({0, 1, 2});
    // The reply starts with a UTF-8 byte order mark, which must not keep the message inside from
    // being read.
    server.setCannedReply(QStringLiteral("PR_Print"),
                          "\xEF\xBB\xBF"
                          R"({"result":[{"datacontent":"","msg":"数据库忙！"}]})");
    StartPrintSelectedBills(&window, &view, &list, QStringLiteral("saleid"), style);
    ASSERT_TRUE(WorkerRegistry::instance().waitForAll(30000));
    EXPECT_TRUE(sink->printed.isEmpty());
    EXPECT_EQ(previews, 0);
    EXPECT_TRUE(dm->frxReport1.preparedReport().isEmpty());
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, PrintDataFailedText + QString::fromUtf16(u"数据库忙！"));
    // One failure ends the whole run: the other bills keep their old counts too, row 0 its empty
    // one and row 1 its 3.
    EXPECT_TRUE(list.value(0, 1).isNull());
    EXPECT_EQ(list.value(1, 1).toInt(), 3);
}

} // namespace
