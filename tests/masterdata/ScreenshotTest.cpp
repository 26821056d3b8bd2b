/*
 * Shows the goods editor, the category tree and its editor, the pickers and the list windows one
 * after another, and hands each to one ScreenshotFolder. Each window lives in a scope of its own,
 * so it is gone before the next one opens and cannot turn up in a later picture of the whole
 * screen. The usual round is to set the public fields, show, settle and take. The goods pictures
 * go into the database halfway, ahead of the lists that are to show them.
 */
#include "core/session/AccountSettings.h"
#include "masterdata/TFrm_AA_BaseList.h"
#include "masterdata/TFrm_AA_CompanyList.h"
#include "masterdata/TFrm_AA_GoodsEdit1.h"
#include "masterdata/TFrm_AA_GoodsList.h"
#include "masterdata/TFrm_AA_PatchEdit1.h"
#include "masterdata/TFrm_Clt_GoodsSel1.h"
#include "masterdata/TFrm_Clt_TreeEdit1.h"
#include "masterdata/TFrm_Clt_TreeList.h"
#include "platform/net/HttpClient.h"
#include "platform/widgets/PopupEdit.h"
#include "shell/LoadAccountSettings.h"
#include "tests/masterdata/MasterDataFixture.h"
#include "tests/support/ScreenshotFolder.h"

#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTreeWidget>

// The master-data windows and their pickers open with demo data and draw at their size. With
// DELIVERY_SCREENSHOT_DIR set (under Xvfb, QT_QPA_PLATFORM=xcb, to see them as a desktop
// shows them) their pictures are kept there.
namespace {

class MasterDataScreenshots : public masterdatatest::Fixture
{
protected:
    ScreenshotFolder shots = ScreenshotFolder::fromFolderVariable("DELIVERY_SCREENSHOT_DIR");
};

TEST_F(MasterDataScreenshots, SavesTheWindows)
{
    // As at a login: the account set's settings give the numbers their decimals.
    HttpClient client;
    MemTable settings;
    ASSERT_TRUE(LoadAccountSettings(client, settings));
    MemTable rows;
    // The condition limits the host to goodsid 1, so the editor has no other goods to open. Both
    // rows and host stand outside the form's scope because the form keeps a pointer to host.
    readRows(rows, QStringLiteral("v_aa_goodslist a"), QStringLiteral("goodsid asc"),
             QStringLiteral("goodsid=1"));
    DataGrid host;
    host.setTable(&rows);
    {
        TFrm_AA_GoodsEdit1 form;
        form.EditFlag = 1;
        form.HostView = &host;
        // Hidden before show(): Qt keeps an explicitly hidden child hidden when its window is
        // shown.
        form.BitBtn1->hide();
        form.show();
        settle();
        shots.take(&form, QStringLiteral("goods-edit"));
        // The pickers drop down as windows of their own: the whole screen shows them.
        form.Box_Goodstype->showPopup();
        form.TreeView1->expandAll();
        shots.takeScreen(QStringLiteral("goods-edit-category"));
        // Closed before the next picker drops down, so that the unit picture does not hold the
        // category popup too.
        form.Box_Goodstype->closePopup();
        form.Box_Unit->showPopup();
        settle();
        shots.takeScreen(QStringLiteral("goods-edit-unit"));
        form.Box_Unit->closePopup();
        form.PageControl1->setCurrentIndex(1);
        shots.take(&form, QStringLiteral("goods-edit-prices"));
        form.SpeedButton1->click();
        settle();
        // indexWidget() gives null when the current cell has no widget, and the cast gives null
        // for a widget of another class. The popup step is then skipped and the screen is taken as
        // it stands.
        if (auto *editor =
                qobject_cast<PopupEdit *>(form.cxGrid2->indexWidget(form.cxGrid2->currentIndex()))) {
            editor->showPopup();
            settle();
        }
        shots.takeScreen(QStringLiteral("goods-edit-customer"));
    }
    for (int pickMode : {0, 1}) {
        TFrm_Clt_TreeList tree;
        tree.setWindowTitle(QStringLiteral("产品分类"));
        tree.PickMode = pickMode;
        tree.TreeTable = QStringLiteral("aa_goodstype");
        tree.TreeKeyField = QStringLiteral("goodstypeid");
        if (pickMode == 1)
            tree.PreparePickMode();
        tree.show();
        settle();
        tree.TreeView1->expandAll();
        if (pickMode == 0)
            tree.TreeView1->setCurrentItem(tree.TreeView1->topLevelItem(1));
        shots.take(&tree, pickMode == 0 ? QStringLiteral("tree-list") : QStringLiteral("tree-list-pick"));
    }
    {
        TFrm_Clt_TreeEdit1 editor;
        editor.TreeEditMode = 0;
        editor.TreeTable = QStringLiteral("aa_goodstype");
        editor.show();
        // The name is typed for the picture alone: no save button is pressed before the editor
        // goes.
        editor.Edit1->setText(QStringLiteral("果汁"));
        shots.take(&editor, QStringLiteral("tree-edit"));
    }
    {
        TFrm_AA_PatchEdit1 picker;
        picker.PatchMode = 3;
        picker.show();
        settle();
        shots.take(&picker, QStringLiteral("patch-edit"));
        picker.BoxGoodsFlag->showPopup();
        shots.takeScreen(QStringLiteral("patch-edit-open"));
        picker.BoxGoodsFlag->hidePopup();
    }
    host.setTable(nullptr);
    // The lists, with small pictures for a few goods, at two sizes.
    const QColor colours[] = {Qt::red, Qt::darkGreen, Qt::blue, QColor(255, 140, 26)};
    // colours has four entries and is read at g - 1, so a longer loop needs more colours. g is
    // also the id under which the picture is filed.
    for (int g = 1; g <= 4; ++g) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setBrush(colours[g - 1]);
        // The ellipse spans x 8 to 56 and y 4 to 44, which leaves a white margin of 8 at the sides
        // and 4 above and below in the 64×48 image.
        p.drawEllipse(8, 4, 48, 40);
        // The painter must let go of the image before it is saved.
        p.end();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString file = QStringLiteral("{shot-%1}.png").arg(g);
        QSqlQuery q(db->database());
        // The same bytes are stored under two names, for the first goods {shot-1}.png and
        // s_{shot-1}.png. The aa_picfile row below names the one without the prefix.
        for (const QString &name : {file, QStringLiteral("s_") + file}) {
            q.prepare(QStringLiteral("insert into xt_filestore (fileflag, filename, filedata, updatetime) "
                                     "values (1, ?, ?, '')"));
            q.addBindValue(name);
            q.addBindValue(png);
            q.exec();
        }
        q.prepare(QStringLiteral(
            "insert into aa_picfile (opid, referbilltype, refermasterid, referdetailid, "
            "defaultflag, filename, filetype, showflag) values (1, 0, ?, ?, -1, ?, '.png', 1)"));
        q.addBindValue(g);
        q.addBindValue(g);
        q.addBindValue(file);
        q.exec();
    }
    // 1024×606: the work area a maximised main window leaves on a 1024×768 screen.
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 606)}) {
        // The suffix keeps the second round from reusing the first round's names: goods-list, then
        // goods-list-1024.
        const QString suffix = size.width() == 1024 ? QStringLiteral("-1024") : QString();
        {
            TFrm_AA_GoodsList goods;
            goods.resize(size);
            goods.show();
            settle();
            shots.take(&goods, QStringLiteral("goods-list%1").arg(suffix));
        }
        {
            TFrm_AA_CompanyList customers;
            customers.resize(size);
            customers.show();
            settle();
            customers.TreeView1->expandAll();
            shots.take(&customers, QStringLiteral("customer-list%1").arg(suffix));
        }
    }
    {
        MemTable lines;
        readRows(lines, QStringLiteral("ss_saledetail"), QStringLiteral("saledetailid asc"),
                 QStringLiteral("saleid=1"));
        DataGrid lineGrid;
        lineGrid.setTable(&lines);
        TFrm_Clt_GoodsSel1 pick;
        pick.LineGrid = &lineGrid;
        pick.show();
        settle();
        pick.cxGDBTV_M->setRowChecked(1, true);
        pick.cxGDBTV_M->setRowChecked(3, true);
        shots.take(&pick, QStringLiteral("goods-select"));
        // The picker points at lineGrid until the scope ends, so it is hidden before the grid
        // loses its table.
        pick.hide();
        lineGrid.setTable(nullptr);
    }
    {
        TFrm_AA_BaseList dictionaries;
        dictionaries.show();
        settle();
        shots.take(&dictionaries, QStringLiteral("dictionaries"));
    }
}

} // namespace
