/*
 * Runs the print-image export and its options dialog against a test server, then checks what lands
 * on disk, what was requested and what the user is told. Two fixtures share the work through the
 * session. The first fills the session's export values and the export fields of dm itself, selects
 * rows, runs the export on its worker and reads back the files, the request journal and the print
 * counts. The second opens the dialog and checks that it leaves those same session values behind
 * when its choice is confirmed. Between them stand tests of file name cleaning and of splitting
 * tall JPEG pictures.
 */
#include "core/runtime/Clock.h"
#include "core/runtime/WindowFactoryRegistry.h"
#include "platform/grid/DataGrid.h"
#include "platform/report/ImageExportFilter.h"
#include "printing/ExportFileName.h"
#include "printing/ExportPrintImages.h"
#include "printing/TFrm_Clt_FrxExport1.h"
#include "tests/printing/StyleWindowsFixture.h"

#include <QComboBox>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>

#include <cmath>

// The print-image export: one file per bill or one for all, named from the bill's data.
namespace {

// Holds a grid over six bills whose saleid equals their row number counted from 1, so "row 3" and
// "bill 3" mean the same here. Column 0 of the list is the id, column 1 the print count.
class PrintImageExport : public StyleWindowsFixture
{
protected:
    void SetUp() override
    {
        StyleWindowsFixture::SetUp();
        makeList(list, {1, 2, 3, 4, 5, 6});
        grid.setTable(&list);
        grid.setSelectionBehavior(QAbstractItemView::SelectRows);
        grid.setSelectionMode(QAbstractItemView::MultiSelection);
        // The 2 is the style's quantity: every bill is requested twice, which is why the tests
        // below expect ids such as 5, 5, 3, 3.
        style = addStyle(0, 2, QStringLiteral("ss_sale1.fr3"), QStringLiteral("送货单"));
        Session &s = session();
        s.ExportStyleRecID = style;
        s.ExportFormat = 2; // PNG
        s.ExportFolder = folder();
        dm->ExportGrid = &grid;
        dm->ExportView = &grid;
        dm->ExportDataSet = &list;
        dm->ExportKeyField = QStringLiteral("saleid");
        // This number opens the file names: 2_5_... for bill 5, 2_1_... for the merged file.
        dm->ExportPageNo = 2;
    }
    void TearDown() override
    {
        // The fixed time is static, so without this it would still be set when the next test runs.
        Clock::clearFixed();
        grid.setTable(nullptr);
        StyleWindowsFixture::TearDown();
    }
    QString folder() const { return path(QStringLiteral("导出打印图片/")); }
    void selectRows(const QList<int> &numbers) // as the indicator numbers them, from 1
    {
        // The select calls add rows one at a time, and their order matters: {3, 5} makes row 5 the
        // last selected and so the first exported.
        grid.selectionModel()->clearSelection();
        for (int n : numbers)
            grid.selectionModel()->select(grid.model()->index(n - 1, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    void runExport()
    {
        // Journal and messages are emptied first so that the checks see this run alone. The wait
        // at the end is needed because the files are written on a worker.
        server.journal().clear();
        messages.clear();
        ExportPrintImages(nullptr);
        waitWorkers();
    }
    // Every file under the program folder, relative to it, except the fixture's own.
    QStringList filesUnder(const QString &dir) const
    {
        QStringList out;
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(dir).relativeFilePath(it.next());
        // QDirIterator promises no order, so the names are sorted; 2_3_... then comes before
        // 2_5_..., whichever was written first.
        out.sort();
        return out;
    }
    // 单据编号_送货日期_客户名称 as the server has them.
    QString billPart(int saleid) const
    {
        const QStringList r =
            rows(QStringLiteral("select billcode, billdate, by_companyname from v_ss_sale where saleid = ?"),
                 {saleid});
        // The record comes as one string with its fields parted by |, so the replacement yields
        // code_date_customer. An unknown id gives an empty string.
        return r.value(0).replace(u'|', u'_');
    }
    int printQty(int saleid) const
    {
        // Looks the bill up by id instead of by row; -1 for an unknown one cannot be mistaken for
        // a count.
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.value(r, 0).toInt() == saleid)
                return list.value(r, 1).toInt();
        return -1;
    }
    QList<qint64> sentBillIds()
    {
        // Keeps the order and the repeats of the requests, so one comparison proves both the
        // sequence of the bills and the number of requests for each.
        QList<qint64> ids;
        for (const JsonValue &r : printRequests())
            ids << whole(r, "tbid");
        return ids;
    }

    // Declared before the grid that points to it, so it is destroyed after the grid.
    MemTable list;
    DataGrid grid;
    int style = 0;
};

TEST_F(PrintImageExport, OneFilePerBillLastSelectedFirstEachCountedOnce)
{
    // Makes sure that the export creates the folder itself.
    ASSERT_FALSE(QFileInfo::exists(folder()));
    selectRows({3, 5});
    runExport();

    const QString first = QStringLiteral("2_5_") + billPart(5) + QStringLiteral(".png");
    const QString second = QStringLiteral("2_3_") + billPart(3) + QStringLiteral(".png");
    EXPECT_EQ(filesUnder(folder()), (QStringList{second, first}));
    EXPECT_EQ(sentBillIds(), (QList<qint64>{5, 5, 3, 3}));
    // Bill 4, not selected, still has 3. The exported bills stand at 4, so the count rises by one
    // per bill and not by one per request, of which there were two each.
    EXPECT_EQ(printQty(5), 4);
    EXPECT_EQ(printQty(3), 4);
    EXPECT_EQ(printQty(4), 3);
    EXPECT_FALSE(QImage(folder() + first).isNull());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("导出成功！共导出2个文件，保存在：") + folder()});
    EXPECT_TRUE(grid.isEnabled());
    EXPECT_FALSE(grid.isUpdating());
    // The preview's exports ask again afterwards.
    for (ReportExportFilter *f : dm->frxReport1.exportFilters())
        EXPECT_TRUE(f->showDialog) << f->caption().toStdString();
    // The filters belong to the report that the preview uses too, so a singleFile left on here
    // would change how later exports are written.
    EXPECT_FALSE(
        dynamic_cast<ImageExportFilter *>(dm->frxReport1.exportFilter(ReportExportFilter::Format::Png))
            ->singleFile);
}

TEST_F(PrintImageExport, MergedExportIsOneTimeStampedFileWithEveryBillsPages)
{
    // With this setting on, the selected bills go into one picture instead of one file each.
    accountSettings().printfixed = true;
    // The merged name carries the current time, so the clock is stopped: 2024-01-05 12:30:45
    // becomes 20240105123045.
    Clock::setFixed(QDateTime(QDate(2024, 1, 5), QTime(12, 30, 45)));
    selectRows({3, 5});
    runExport();

    const QString name = QStringLiteral("2_1_20240105123045.png");
    EXPECT_EQ(filesUnder(folder()), QStringList{name});
    const QImage image(folder() + name);
    ASSERT_FALSE(image.isNull());
    // A page is rounded up to whole pixel rows before the pages are stacked: a height of 100.4
    // would count as 101, and two pages as 202, not 201.
    const int pageHeight = int(std::ceil(dm->frxReport1.preparedReport().page(0).size.height()));
    EXPECT_EQ(dm->frxReport1.preparedReport().pageCount(), 2);
    EXPECT_EQ(image.height(), 2 * pageHeight);
    EXPECT_EQ(sentBillIds(), (QList<qint64>{5, 5, 3, 3}));
    EXPECT_EQ(printQty(5), 4);
    EXPECT_EQ(printQty(3), 4);
}

TEST_F(PrintImageExport, ACustomersNameNeverLeadsOutOfTheFolder)
{
    const QStringList names = {QStringLiteral("../x"), QStringLiteral("/../../x"), QStringLiteral("a\\..\\b"),
                               QStringLiteral("tab\tnew\nline")};
    for (const QString &customer : names) {
        // Emptied for each name, so that the listing afterwards holds this round's file alone and
        // the snapshot taken before holds none of an earlier round.
        QDir(folder()).removeRecursively();
        QSqlQuery q(db->database());
        // Without a companyid the view takes the customer name from kh_name. The query after the
        // update confirms that the raw name really reaches the export.
        q.prepare(QStringLiteral("update ss_sale set companyid = null, kh_name = ? where saleid = 3"));
        q.addBindValue(customer);
        ASSERT_TRUE(q.exec());
        ASSERT_EQ(rows(QStringLiteral("select by_companyname from v_ss_sale where saleid = 3")).value(0),
                  customer);
        const QStringList before = filesUnder(appDir.path());
        selectRows({3});
        runExport();
        const QStringList written = filesUnder(folder());
        // Has to stop the test here, since the checks below read written[0].
        ASSERT_EQ(written.size(), 1) << customer.toStdString();
        EXPECT_FALSE(written[0].contains(u'/')) << written[0].toStdString();
        EXPECT_FALSE(written[0].contains(QLatin1String(".."))) << written[0].toStdString();
        EXPECT_TRUE(written[0].startsWith(QStringLiteral("2_3_"))) << written[0].toStdString();
        // Once the one expected file is taken out, the program folder must list exactly what it
        // did before, so a file written elsewhere below it would show up.
        QStringList after = filesUnder(appDir.path());
        after.removeAll(QStringLiteral("导出打印图片/") + written[0]);
        EXPECT_EQ(after, before) << customer.toStdString();
    }
}

TEST_F(PrintImageExport, CleaningKeepsPlainNamesAndTakesOutWhatLeavesTheFolder)
{
    // Slashes, backslashes, colons and control characters each become one underscore, and a run of
    // dots shrinks to a single dot. So "../x" turns into "._x", and the last four characters of
    // "t\tn\r\n\x7f" give n and three underscores. The single dot of "v1.2" and the hyphens of a
    // date stay.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("SH20230801-001_2023-08-01_甲公司"),
         QStringLiteral("SH20230801-001_2023-08-01_甲公司")},
        {QStringLiteral("../x"), QStringLiteral("._x")},
        {QStringLiteral("a/b\\c:d"), QStringLiteral("a_b_c_d")},
        {QStringLiteral("...."), QStringLiteral(".")},
        {QStringLiteral("t\tn\r\n\x7f"), QStringLiteral("t_n___")},
        {QStringLiteral("v1.2"), QStringLiteral("v1.2")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(CleanFileNamePart(in), out) << in.toStdString();
}

TEST_F(PrintImageExport, AFailedBillIsReportedAndTheOthersAreWritten)
{
    selectRows({2, 4});
    // The print data of the first bill exported (row 4) cannot be read.
    server.setCannedReply(QStringLiteral("PR_Print"),
                          "{\"result\":[{\"datacontent\":\"\",\"msg\":\"busy\"}]}");
    // The canned reply spoils bill 4 only; bill 2 is then answered with real data. A failure must
    // therefore skip its own bill and let the loop go on.
    runExport();
    EXPECT_EQ(filesUnder(folder()),
              QStringList{QStringLiteral("2_2_") + billPart(2) + QStringLiteral(".png")});
    ASSERT_EQ(messages.count(), 1);
    const QString text = messages.last().text;
    // The opening words differ from those of a run without failures (导出成功), and the failed bill is
    // named by its row number counted from 1.
    EXPECT_TRUE(text.startsWith(QStringLiteral("导出完成！共导出1个文件"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("第4行：读取打印数据失败！"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("第2行"))) << text.toStdString();
}

TEST_F(PrintImageExport, AJpegTallerThanTheFormatAllowsIsWrittenInParts)
{
    PreparedReport report;
    PreparedPage page;
    // JPEG stores a height in 16 bits, 65535 at most. Three pages of 30000 need 90000 rows, so two
    // pages (60000) fill the first part and the third goes to a second one; a page is not cut in
    // two.
    page.size = QSizeF(200, 30000);
    report.append({page, page, page});
    ImageExportFilter filter(ReportExportFilter::Format::Jpeg);
    filter.singleFile = true;
    QString error;
    const QStringList files = WriteExportFile(filter, report, path("big.jpg"), &error);
    ASSERT_EQ(files, (QStringList{path("big_1.jpg"), path("big_2.jpg")})) << error.toStdString();
    // QImageReader takes the size from the file's header, without decoding the tall picture.
    EXPECT_EQ(QImageReader(files[0]).size(), QSize(200, 60000));
    EXPECT_EQ(QImageReader(files[1]).size(), QSize(200, 30000));

    PreparedReport small;
    // Two pages fit into one picture, and then the name keeps its plain form without _1.
    small.append({page, page});
    EXPECT_EQ(WriteExportFile(filter, small, path("small.jpg"), &error), QStringList{path("small.jpg")});
    EXPECT_EQ(QImageReader(path("small.jpg")).size(), QSize(200, 60000));
}

class ExportDialog : public StyleWindowsFixture
{
protected:
    void SetUp() override
    {
        StyleWindowsFixture::SetUp();
        // Registered under its name so that open() can have the registry build the window from
        // that string.
        WindowFactoryRegistry::instance().add(
            QStringLiteral("TFrm_Clt_FrxExport1"),
            [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_FrxExport1(owner); });
    }
    void TearDown() override
    {
        dialog.reset();
        // The chooser is static, and the one a test sets refers to that test's local variables, so
        // it must not stay for the next test.
        TFrm_Clt_FrxExport1::setFolderChooser({});
        WindowFactoryRegistry::instance().remove(QStringLiteral("TFrm_Clt_FrxExport1"));
        StyleWindowsFixture::TearDown();
    }
    TFrm_Clt_FrxExport1 &open()
    {
        // Opening replaces the dialog of an earlier call, so references from that call become
        // invalid. The flag is set beforehand to prove that creating the dialog clears it, before
        // anything is shown or clicked.
        session().ExportConfirmed = true; // a choice of an earlier export
        dialog.reset(qobject_cast<TFrm_Clt_FrxExport1 *>(
            WindowFactoryRegistry::instance().create(QStringLiteral("TFrm_Clt_FrxExport1"), nullptr)));
        EXPECT_FALSE(session().ExportConfirmed);
        dialog->show();
        waitWorkers();
        return *dialog;
    }
    std::unique_ptr<TFrm_Clt_FrxExport1> dialog;
};

TEST_F(ExportDialog, OffersDeliveryNoteStylesDefaultFirstAndConfirmsTheChoice)
{
    // The first argument is the group: 0 for delivery notes, 2 for labels. Two of the three styles
    // may therefore appear, and the default one leads although its number is higher.
    addNumbered(0, 1, QStringLiteral("普通"));
    addNumbered(0, 2, QStringLiteral("默认"), true);
    addNumbered(2, 1, QStringLiteral("标签"));
    TFrm_Clt_FrxExport1 &d = open();
    ASSERT_EQ(d.BoxPrintStyle->count(), 2);
    EXPECT_EQ(d.BoxPrintStyle->itemText(0), QStringLiteral("默认"));
    EXPECT_EQ(d.BoxPrintStyle->itemText(1), QStringLiteral("普通"));
    EXPECT_EQ(d.BoxExportStyle->count(), 8);
    EXPECT_EQ(d.BoxExportStyle->currentText(), QStringLiteral("JPG"));
    EXPECT_EQ(d.Edit_OldPath->text(), session().AppDir + QStringLiteral("/导出打印图片/"));

    d.BoxPrintStyle->setCurrentIndex(1);
    // The formats have indexes 0 to 7, and the index itself is what the session receives as
    // ExportFormat.
    d.BoxExportStyle->setCurrentIndex(7);
    d.Btn_OK->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(session().ExportConfirmed);
    EXPECT_EQ(session().ExportStyleRecID, d.BoxPrintStyle->itemData(1).toInt());
    EXPECT_EQ(session().ExportFormat, 7);
    EXPECT_EQ(session().ExportFolder, session().AppDir + QStringLiteral("/导出打印图片/"));
}

TEST_F(ExportDialog, WithoutDeliveryNoteStylesItClosesWithoutConfirming)
{
    // With a label style alone the box stays empty, so OK has no style id to hand on and the
    // session must stay unconfirmed.
    addNumbered(2, 1, QStringLiteral("标签"));
    TFrm_Clt_FrxExport1 &d = open();
    EXPECT_EQ(d.BoxPrintStyle->count(), 0);
    d.Btn_OK->click();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_FALSE(session().ExportConfirmed);
}

TEST_F(ExportDialog, TheFolderMustBeChosenAndNotTooLongHoweverItCame)
{
    addNumbered(0, 1, QStringLiteral("普通"));
    TFrm_Clt_FrxExport1 &d = open();
    const QString before = d.Edit_OldPath->text();
    struct Case
    {
        QString chosen;
        QString message;
        QString field;
    };
    // Exactly kMaxExportFolderLength characters, the slash in front included. It is accepted, and
    // the closing slash added to the field does not count towards the limit; one more character is
    // refused.
    const QString longest = QStringLiteral("/") + QString(kMaxExportFolderLength - 1, u'a');
    // The refused choices must come first: they expect the field to keep its opening value, which
    // holds only until a folder is accepted. An empty message stands for an accepted choice.
    const QList<Case> cases = {
        {QString(), QStringLiteral("导出路径不能为空，请重新选择！"), before},
        {longest + u'b', QStringLiteral("导出路径太长，请重新选择！"), before},
        {longest, QString(), longest + u'/'},
        {path("出口"), QString(), path("出口") + u'/'},
    };
    for (const Case &c : cases) {
        // Takes the place of the system's folder dialog. It refers to the current case, so it is
        // set anew in each round.
        TFrm_Clt_FrxExport1::setFolderChooser([&](QWidget *, const QString &title) {
            EXPECT_EQ(title, QStringLiteral("请选择导出路径："));
            return c.chosen;
        });
        messages.clear();
        d.Btn_OldPath->click();
        EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(d.Edit_OldPath->text(), c.field);
    }

    // A program folder so deep that the default folder is too long is refused as well.
    dialog.reset();
    const QString appDirBefore = session().AppDir;
    // Set before open(), because the dialog builds its default folder from it. Nobody picks a
    // folder here, so the length has to be checked on OK as well as after choosing.
    session().AppDir = QStringLiteral("/") + QString(kMaxExportFolderLength, u'd');
    TFrm_Clt_FrxExport1 &deep = open();
    messages.clear();
    deep.Btn_OK->click();
    // Put back before the checks, so that a failing one cannot leave the session with the made-up
    // folder.
    session().AppDir = appDirBefore;
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("导出路径太长，请重新选择！")});
    EXPECT_FALSE(session().ExportConfirmed);
}

} // namespace
