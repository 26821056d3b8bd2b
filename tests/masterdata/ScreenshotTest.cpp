#include "core/AccountSettings.h"
#include "masterdata/TFrm_AA_GoodsEdit1.h"
#include "masterdata/TFrm_AA_PatchEdit1.h"
#include "masterdata/TFrm_Clt_TreeEdit1.h"
#include "masterdata/TFrm_Clt_TreeList.h"
#include "tests/masterdata/MasterDataFixture.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

// Not a check: with DELIVERY_SCREENSHOT_DIR set it saves pictures of the master-data
// windows there (run under Xvfb to see them as a desktop shows them).
namespace {

class MasterDataScreenshots : public masterdatatest::Fixture
{
protected:
    static void save(QWidget *w, const QString &name)
    {
        QCoreApplication::processEvents();
        w->grab().save(QDir(qEnvironmentVariable("DELIVERY_SCREENSHOT_DIR")).filePath(name));
    }
};

TEST_F(MasterDataScreenshots, SavesTheWindows)
{
    if (qEnvironmentVariableIsEmpty("DELIVERY_SCREENSHOT_DIR"))
        GTEST_SKIP() << "set DELIVERY_SCREENSHOT_DIR to save the pictures";
    accountSettings().point_price = 2;
    accountSettings().point_weight = 3;
    MemTable rows;
    readRows(rows, QStringLiteral("v_aa_goodslist a"), QStringLiteral("goodsid asc"),
             QStringLiteral("goodsid=1"));
    DataGrid host;
    host.setTable(&rows);
    {
        TFrm_AA_GoodsEdit1 form;
        form.EditFlag = 1;
        form.HostView = &host;
        form.BitBtn1->hide();
        form.show();
        settle();
        save(&form, QStringLiteral("goods-edit.png"));
        form.PageControl1->setCurrentIndex(1);
        save(&form, QStringLiteral("goods-edit-prices.png"));
    }
    {
        TFrm_Clt_TreeList tree;
        tree.setWindowTitle(QStringLiteral("产品分类"));
        tree.PickMode = 0;
        tree.TreeTable = QStringLiteral("aa_goodstype");
        tree.TreeKeyField = QStringLiteral("goodstypeid");
        tree.show();
        settle();
        tree.TreeView1->expandAll();
        tree.TreeView1->setCurrentItem(tree.TreeView1->topLevelItem(1));
        save(&tree, QStringLiteral("tree-list.png"));
    }
    {
        TFrm_Clt_TreeEdit1 editor;
        editor.TreeEditMode = 0;
        editor.TreeTable = QStringLiteral("aa_goodstype");
        editor.show();
        editor.Edit1->setText(QStringLiteral("果汁"));
        save(&editor, QStringLiteral("tree-edit.png"));
    }
    {
        TFrm_AA_PatchEdit1 picker;
        picker.PatchMode = 3;
        picker.show();
        settle();
        save(&picker, QStringLiteral("patch-edit.png"));
    }
    host.setTable(nullptr);
}

} // namespace
