// The import wizard driven as an operator drives it: pages, messages, the mapping editor.
#include "core/runtime/WindowFactoryRegistry.h"
#include "import/ImportMapping.h"
#include "import/ImportTemplates.h"
#include "import/ImportWindowFactories.h"
#include "import/InputFields.h"
#include "import/MappingValueDelegate.h"
#include "tests/import/ImportFixture.h"
#include "tests/support/LargeWorkbook.h"
#include "tests/support/RegressionSet.h"
#include "tests/support/ResourceCap.h"
#include "tests/support/WaitWindowCancel.h"

#include <QAbstractItemView>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QTreeWidget>

namespace {

class InputWizardTest : public ImportFixture
{
};

TEST_F(InputWizardTest, OpensOnPageOneWithTheTypesOfItsCommand)
{
    struct Case
    {
        int flag;
        QStringList items;
        QString caption;
    };
    for (const Case &c :
         {Case{0, {"产品资料1", "产品资料2"}, "导入产品资料"}, Case{2, {"客户资料"}, "导入客户资料"},
          Case{3, {"送货单资料1", "送货单资料2"}, "导入送货单资料"}}) {
        open(c.flag);
        QStringList items;
        for (int i = 0; i < window->Box_Type->count(); ++i)
            items << window->Box_Type->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(window->Box_Type->currentData().toInt(), c.flag);
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(page(), 0);
        EXPECT_FALSE(window->Btn_Prior->isEnabled());
        EXPECT_TRUE(window->Btn_Next->isEnabled());
        EXPECT_FALSE(window->ProgressBar1->isVisible());
        EXPECT_GE(window->width(), 835);
        EXPECT_GE(window->height(), 500);
    }
}

TEST_F(InputWizardTest, PageOneMessages)
{
    open(0);
    next();
    EXPECT_EQ(messages.last().text, QStringLiteral("请选择您要导入的文件！"));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));

    choose(path("gone.xls"));
    EXPECT_EQ(messages.last().text, QStringLiteral("您要导入的文件不存在，请重新选择！"));
    EXPECT_TRUE(window->Edit_File->text().isEmpty());

    QFile text(path("list.xls"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("code,name\n");
    text.close();
    choose(path("list.xls"));
    EXPECT_EQ(messages.last().text,
              QStringLiteral("您要导入的文件错误，请重新选择！详细信息：不是Excel工作簿（.xls或.xlsx）。"));
    next();
    EXPECT_EQ(messages.last().text, QStringLiteral("请选择您要导入的工作表！"));

    // A sheet name with "`" shows without it; the chosen file gone by "下一步(&N)" is told.
    const QString file =
        writeSheet(QStringLiteral("goods.xls"), {"产品编号"}, {{"A"}}, QStringLiteral("产品`清单"));
    choose(file);
    EXPECT_EQ(window->Edit_File->text(), file);
    EXPECT_EQ(window->Box_Sheet->itemText(1), QStringLiteral("产品清单"));
    EXPECT_EQ(window->Box_Sheet->currentIndex(), 0);
    ASSERT_TRUE(QFile::remove(file));
    next();
    EXPECT_EQ(messages.last().text, QStringLiteral("您要导入的文件不存在，请重新选择！"));
    EXPECT_EQ(page(), 0);
}

TEST_F(InputWizardTest, TemplatesOpenThroughTheDesktop)
{
    open(0);
    QTest::mouseClick(window->Btn_Template, Qt::LeftButton);
    EXPECT_EQ(messages.last().text, QStringLiteral("导入模板不存在！"));
    EXPECT_TRUE(opened.isEmpty());
    QString error;
    ASSERT_TRUE(ImportTemplates::writeAll(path("Template"), &error)) << error.toStdString();
    // Both goods types open one template; the delivery-note types one each.
    window->Box_Type->setCurrentIndex(1);
    Q_EMIT window->Box_Type->activated(1);
    QTest::mouseClick(window->Btn_Template, Qt::LeftButton);
    open(3);
    QTest::mouseClick(window->Btn_Template, Qt::LeftButton);
    window->Box_Type->setCurrentIndex(1);
    Q_EMIT window->Box_Type->activated(1);
    QTest::mouseClick(window->Btn_Template, Qt::LeftButton);
    EXPECT_EQ(opened,
              (QStringList{path("Template/产品资料导入模板.xls"), path("Template/送货单资料导入模板1-1.xls"),
                           path("Template/送货单资料导入模板2-1.xls")}));

    // A template's first row is its type's keys, so a filled-in template maps itself.
    SpreadsheetReader reader;
    for (const int type : {0, 2, 3, 4}) {
        ASSERT_TRUE(reader.open(path("Template/") + InputFields::templateFile(type)));
        EXPECT_EQ(reader.readSheet(0)->columnNames(), InputFields::keys(type));
    }
}

TEST_F(InputWizardTest, KeyListsOfTheFiveTypes)
{
    EXPECT_EQ(InputFields::keys(0).size(), 36);
    EXPECT_EQ(InputFields::keys(1), InputFields::keys(0));
    EXPECT_EQ(InputFields::keys(2).size(), 19);
    EXPECT_EQ(InputFields::keys(3).size(), 54);
    EXPECT_EQ(InputFields::keys(4).size(), 26);
    EXPECT_EQ(InputFields::keys(3).first(), QStringLiteral("*明细行数"));
    EXPECT_EQ(InputFields::keys(4).first(), QStringLiteral("*明细行数"));
    EXPECT_EQ(InputFields::keys(3).mid(0, 17), InputFields::keys(4).mid(0, 17));
    EXPECT_EQ(InputFields::keys(4).mid(17, 2), (QStringList{"*项目1", "项目2"}));
}

struct MatchCase
{
    const char *key;
    QStringList columns;
    int expected;
};

class AutoMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(AutoMatchTest, FirstColumnOfTheKeysName)
{
    EXPECT_EQ(ImportMapping::autoMatch(QString::fromUtf8(GetParam().key), GetParam().columns),
              GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoMatchTest,
                         ::testing::Values(MatchCase{"*产品名称", {"产品编号", "产品名称"}, 1},
                                           MatchCase{"*产品名称", {"*产品名称"}, 0},
                                           MatchCase{"*产品名称", {"F1", "*产品名称", "产品名称"}, 1},
                                           MatchCase{"*产品名称", {"产品名称", "*产品名称"}, 0},
                                           MatchCase{"单位", {"单位", "单位"}, 0},
                                           MatchCase{"单位", {"*单位"}, -1}, MatchCase{"单位", {"单位 "}, -1},
                                           MatchCase{"QQ", {"qq"}, -1}, MatchCase{"规格型号", {}, -1}));

TEST_F(InputWizardTest, MappingMatchesPicksAndChecksTheRequiredKeys)
{
    open(0);
    choose(writeSheet(QStringLiteral("goods.xls"), {"编码", "产品名称", "*产品名称", "单位", "", "规格型号"},
                      {{"P1", "螺丝", "x", "个", "", "M6"}}));
    next();
    ASSERT_EQ(page(), 1);
    EXPECT_TRUE(window->Btn_Prior->isEnabled());
    EXPECT_TRUE(window->Btn_Next->isEnabled());
    ASSERT_EQ(window->ValueListEditor1->rowCount(), 36);
    EXPECT_EQ(window->ValueListEditor1->horizontalHeaderItem(0)->text(), QStringLiteral("系统字段"));
    EXPECT_EQ(window->ValueListEditor1->horizontalHeaderItem(1)->text(), QStringLiteral("文件字段"));
    EXPECT_EQ(mapped(QStringLiteral("*产品编号")), QString());
    EXPECT_EQ(mapped(QStringLiteral("*产品名称")), QStringLiteral("产品名称")); // the earlier column wins
    EXPECT_EQ(mapped(QStringLiteral("单位")), QStringLiteral("单位"));
    EXPECT_EQ(mapped(QStringLiteral("规格型号")), QStringLiteral("规格型号"));

    // "*产品编号" has no column: the run is refused.
    next();
    EXPECT_EQ(messages.last().text, QStringLiteral("带*号的为必选字段，请重新选择！"));
    EXPECT_EQ(page(), 1);

    // The drop-down offers the sheet's columns (an empty entry first, "F5" for the empty
    // name); picking is the only way in.
    window->ValueListEditor1->setCurrentCell(0, 1);
    window->ValueListEditor1->setFocus();
    QTest::keyClick(window->ValueListEditor1, Qt::Key_F2);
    auto *box = window->ValueListEditor1->findChild<QComboBox *>(QStringLiteral("MappingValueBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    QStringList choices;
    for (int i = 0; i < box->count(); ++i)
        choices << box->itemText(i);
    EXPECT_EQ(choices, (QStringList{"", "编码", "产品名称", "*产品名称", "单位", "F5", "规格型号"}));
    // By keyboard: the list is down; Down to "编码", Enter takes it and ends the editing.
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->view()->isVisible());
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(mapped(QStringLiteral("*产品编号")), QStringLiteral("编码"));
    EXPECT_TRUE(window->ValueListEditor1->findChildren<QComboBox *>().isEmpty());

    // Delete empties the current row's value.
    window->ValueListEditor1->setCurrentCell(7, 1); // 单位
    window->ValueListEditor1->setFocus();
    QTest::keyClick(window->ValueListEditor1, Qt::Key_Delete);
    EXPECT_EQ(mapped(QStringLiteral("单位")), QString());

    // Back to page 1 and forward again: the mapping is made afresh, the pick is gone.
    prior();
    EXPECT_EQ(page(), 0);
    EXPECT_FALSE(window->Btn_Prior->isEnabled());
    next();
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(mapped(QStringLiteral("*产品编号")), QString());
    EXPECT_EQ(mapped(QStringLiteral("单位")), QStringLiteral("单位"));
}

} // namespace

namespace {

// The main window opens the wizard by its class name with InputFlag as a member.
TEST(ImportWindowFactoriesTest, MakesTheWizardWithTheOpenersFlag)
{
    WindowFactoryRegistry registry;
    RegisterImportWindows(registry);
    std::unique_ptr<QDialog> dialog(
        registry.create(QStringLiteral("TFrm_Clt_InputData1"), nullptr, {{QStringLiteral("InputFlag"), 3}}));
    auto *wizard = qobject_cast<TFrm_Clt_InputData1 *>(dialog.get());
    ASSERT_NE(wizard, nullptr);
    EXPECT_EQ(wizard->InputFlag, 3);
    EXPECT_EQ(wizard->property("InputFlag").toInt(), 3);
}

} // namespace

namespace {

// An OpenDocument sheet, as a zip with its stored mimetype first, whatever its name says:
// told at once that it is not read, nothing else changes.
TEST_F(InputWizardTest, AnOpenDocumentSheetIsRefusedUpFront)
{
    open(0);
    const char *script = R"PY(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
z.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.spreadsheet", zipfile.ZIP_STORED)
z.writestr("META-INF/manifest.xml", '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest '
           'xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">'
           '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.'
           'opendocument.spreadsheet"/><manifest:file-entry manifest:full-path="content.xml" '
           'manifest:media-type="text/xml"/></manifest:manifest>')
z.writestr("content.xml", '<?xml version="1.0" encoding="UTF-8"?><office:document-content '
           'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
           'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2"><office:body>'
           '<office:spreadsheet><table:table table:name="Sheet1"><table:table-row><table:table-cell '
           'office:value-type="string"><text:p>产品编号</text:p></table:table-cell></table:table-row>'
           '</table:table></office:spreadsheet></office:body></office:document-content>')
z.close()
)PY";
    for (const char *name : {"goods.ods", "goods-saved-as.xlsx"}) {
        const QString file = path(QLatin1String(name));
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), file});
        ASSERT_TRUE(p.waitForFinished(30000) && p.exitCode() == 0) << p.readAllStandardError().constData();
        messages.clear();
        choose(file);
        ASSERT_EQ(messages.texts().size(), 1) << name;
        EXPECT_EQ(messages.last().text,
                  QStringLiteral("您要导入的文件错误，请重新选择！详细信息：不能读取OpenDocument表格"
                                 "（.ods），请在表格程序中另存为.xls或.xlsx后再选择。"))
            << name;
        EXPECT_EQ(window->Box_Sheet->count(), 0) << name;
        EXPECT_EQ(page(), 0);
    }
}

// The damaged workbooks of the regression set chosen in the wizard: each is refused with
// the wizard's message and the reader's reason, when the file is opened or when its damaged
// sheet is read, or its first sheet is read and mapped; the reading keeps the process
// within 200 MB of what it held before.
TEST_F(InputWizardTest, DamagedWorkbooksOfTheRegressionSetAreRefusedWithTheirReasonOrRead)
{
    const struct
    {
        const char *file;
        const char *reason; // empty: the first sheet is read, its first column named
        const char *column = "";
    } cases[] = {
        {"xls-library-crash-1.xls", "文件已损坏：找不到工作表的数据。"},
        {"xls-library-crash-2.xls", "文件已损坏：共享字符串表无效。"},
        {"xls-library-overread.xls", "文件已损坏：共享字符串表无效。"},
        {"xls-library-overlap.xls", "文件已损坏：共享字符串表无效。"},
        {"xls-library-leak.xls", "文件已损坏：找不到工作表的数据。"},
        {"xls-dimension-4M-cells.xls", "文件已损坏：找不到工作表的数据。"},
        {"xlsx-row-int-min.xlsx", "文件已损坏：行号“-2147483648”无效。"},
        {"xlsx-format-code-1M-letters.xlsx", "", "1"},
        {"xlsx-format-code-1M-100k-cells.xlsx", "", "1"},
        {"xls-format-code-8k-100k-cells.xls", "", "0"},
        {"xlsx-16-sheets-one-part.xlsx", "", "x"},
        {"xlsx-1024-sheets-one-part.xlsx", "", "x"},
    };
    open(0);
    const qint64 before = ResourceCap::peakResidentBytes();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString copy = path(QLatin1String(c.file));
        QFile::remove(copy);
        ASSERT_TRUE(
            QFile::copy(RegressionSet::file(QStringLiteral("damaged-files"), QLatin1String(c.file)), copy));
        messages.clear();
        choose(copy);
        if (!*c.reason) {
            ASSERT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
            next();
            ASSERT_EQ(page(), 1);
            EXPECT_TRUE(messages.texts().isEmpty());
            // The choices of the mapping: the first row's texts as column names.
            auto *choices =
                qobject_cast<MappingValueDelegate *>(window->ValueListEditor1->itemDelegateForColumn(1));
            ASSERT_NE(choices, nullptr);
            EXPECT_EQ(choices->choices().value(0), QLatin1String(c.column));
            prior();
            continue;
        }
        // Opened: the damage is in a sheet; each is read in turn, as an operator would try.
        for (int i = 0; messages.texts().isEmpty() && i < window->Box_Sheet->count(); ++i) {
            window->Box_Sheet->setCurrentIndex(i);
            next();
            if (page() == 1)
                prior();
        }
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_EQ(messages.last().text,
                  QStringLiteral("您要导入的文件错误，请重新选择！详细信息：") + QString::fromUtf8(c.reason));
        EXPECT_EQ(page(), 0);
    }
    if (!ResourceCap::sanitized()) {
        EXPECT_LT(ResourceCap::peakResidentBytes() - before, 200ll << 20);
    }
}

} // namespace

namespace {

// The operator cancels the reading of a large workbook from the wait window: first while
// it opens (Esc), then while its sheet is read on "下一步(&N)" (a click). Each time the
// wizard stays on page 1 as it was before, with no box, and reads the same file whole
// when he goes on.
TEST_F(InputWizardTest, ACancelledReadLeavesTheFilePageAsItWas)
{
    WaitWindowCancel wait;
    open(0);
    window->setWindowModality(Qt::ApplicationModal); // as the main window opens it
    const QString small = writeSheet(QStringLiteral("goods.xls"), {"产品编号", "产品名称"}, {{"A", "螺丝"}});
    choose(small);
    ASSERT_EQ(window->Box_Sheet->count(), 1);

    for (const char *suffix : {".xlsx", ".xls"}) {
        SCOPED_TRACE(suffix);
        const QString large = LargeWorkbook::path(QLatin1String(suffix));
        ASSERT_FALSE(large.isEmpty());
        wait.reset();
        wait.pressAtFirstProgress(WaitWindowCancel::Press::Esc);
        choose(large);
        EXPECT_EQ(wait.presses, 1);
        EXPECT_TRUE(wait.hadKeyboard);
        EXPECT_EQ(wait.shownAfterPress, 0);
        EXPECT_EQ(window->Edit_File->text(), small);
        ASSERT_EQ(window->Box_Sheet->count(), 1);
        EXPECT_EQ(window->Box_Sheet->itemText(0), QStringLiteral("Sheet1"));
        EXPECT_EQ(page(), 0);
        EXPECT_TRUE(window->isEnabled());
        EXPECT_FALSE(Frm_WaitLoading1->isVisible());
        EXPECT_TRUE(messages.texts().isEmpty());

        wait.reset();
        choose(large);
        EXPECT_EQ(window->Edit_File->text(), large);
        EXPECT_EQ(window->Box_Sheet->itemText(0), QStringLiteral("大表"));
        wait.pressAtFirstProgress(WaitWindowCancel::Press::Click);
        next();
        EXPECT_EQ(wait.presses, 1);
        EXPECT_TRUE(wait.offered);
        EXPECT_EQ(page(), 0);
        EXPECT_FALSE(window->Btn_Prior->isEnabled());
        EXPECT_TRUE(messages.texts().isEmpty());

        wait.reset();
        next();
        ASSERT_EQ(page(), 1);
        EXPECT_EQ(mapped(QStringLiteral("*产品名称")), QStringLiteral("产品名称"));
        EXPECT_TRUE(messages.texts().isEmpty());
        prior();
        choose(small);
    }
}

} // namespace
