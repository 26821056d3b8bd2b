/*
 * Runs the main window's commands by name through runMainCommand and checks what each leaves
 * behind: recorded messages, opened windows, session fields, the idle timer and the states of the
 * actions. A test first prepares the window factories or a command routine where it needs special
 * ones, then calls openMain(), sets the operator's rights and runs the command. The counts in made
 * and the entries in modalCalls show which windows came up and with which members. Refusals and
 * Imports repeat one test body over a table of commands. Command routines and the URL handler are
 * set for the whole program, not for one window, so the tests that set them also take them away.
 */
#include "tests/shell/MainWindowFixture.h"

#include "core/session/Rights.h"
#include "platform/ribbon/RibbonBar.h"
#include "platform/ribbon/RibbonGroup.h"
#include "platform/ribbon/RibbonPage.h"

#include <QDesktopServices>
#include <QMenu>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>

namespace {

using Answer = MessageSink::Answer;

// Adds nothing to the fixture; it gives these tests a suite name and the two table-driven suites
// below a common base.
class RibbonCommands : public MainWindowFixture
{
};

// The part of a refusal that is the same for every command. The table rows hold only what follows
// "建议：", so each comparison still covers the whole text with its line breaks.
const QString kHead = QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：");

// Collects the object names from the ribbon, the system menu and the import drop-down, then
// compares them with the command table in both directions.
TEST_F(RibbonCommands, SevenTabsAndTheSystemMenuHoldEveryCommandOnce)
{
    openMain();
    RibbonBar *ribbon = main->dxRibbon1();
    QStringList pages;
    for (RibbonPage *p : ribbon->pages())
        pages << p->caption();
    EXPECT_EQ(pages, (QStringList{QStringLiteral("基础数据"), QStringLiteral("业务"), QStringLiteral("统计"),
                                  QStringLiteral("办公"), QStringLiteral("工具"), QStringLiteral("窗口"),
                                  QStringLiteral("帮助")}));
    EXPECT_EQ(ribbon->applicationButton()->text(), QStringLiteral("系统"));

    QStringList placed;
    for (RibbonPage *p : ribbon->pages())
        for (RibbonGroup *g : p->groups())
            for (QToolButton *b : g->buttons())
                placed << b->objectName();
    // Separators are noted as "-", so the comparison fixes the groups of the menu as well as the
    // order of its items.
    QStringList menu;
    for (QAction *a : ribbon->applicationMenu()->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(menu, (QStringList{QStringLiteral("B_S_SysSet"), QStringLiteral("B_S_SysLog"),
                                 QStringLiteral("-"), QStringLiteral("B_S_ConCfg"), QStringLiteral("-"),
                                 QStringLiteral("B_S_EditMyPWD"), QStringLiteral("B_S_ChangeOP"),
                                 QStringLiteral("B_S_Lock"), QStringLiteral("B_S_ChangeAct"),
                                 QStringLiteral("-"), QStringLiteral("B_S_Close2")}));
    // The import drop-down holds its two items.
    auto *dropDown = ribbon->findChild<QToolButton *>(QStringLiteral("B_B_Input_Goods"));
    ASSERT_NE(dropDown, nullptr);
    ASSERT_NE(dropDown->menu(), nullptr);
    QStringList items;
    for (QAction *a : dropDown->menu()->actions())
        items << a->objectName();
    EXPECT_EQ(items,
              (QStringList{QStringLiteral("B_B_Input_GoodsInfo"), QStringLiteral("B_B_Input_GoodsPic1")}));
    // The two items stand on no ribbon group themselves. Without this line each would be counted 0
    // times below, not once.
    placed << items;

    QStringList all = placed + menu;
    // Separators are no commands; the three in the menu would make the list three longer than the
    // table.
    all.removeAll(QStringLiteral("-"));
    // A count of 1 for each table name rules out a command that is missing or placed twice. The
    // equal sizes then rule out a placed name that the table does not have.
    for (const MainCommand &c : MainCommand::table())
        EXPECT_EQ(all.count(c.name), 1) << c.name.toStdString();
    EXPECT_EQ(all.size(), MainCommand::table().size());
    EXPECT_EQ(main->commandAction(QStringLiteral("B_S_Lock"))->shortcut(), QKeySequence(Qt::Key_F12));
    // Group captions of the business tab.
    EXPECT_EQ(ribbon->page(1)->groups().at(0)->caption(), QStringLiteral("送货业务"));
    EXPECT_EQ(ribbon->page(1)->groups().at(1)->caption(), QStringLiteral("收款业务"));
}

struct RefusalCase
{
    const char *command;
    const char16_t *advice; // after the common head
};

class Refusals : public RibbonCommands, public ::testing::WithParamInterface<RefusalCase>
{
};

// The run returns true for a refused command too: true means that the command was dealt with, not
// that a window opened. The refusal shows in the one message and in the unchanged counts of
// windows, modal calls and backups.
TEST_P(Refusals, OperatorWithoutTheRightGetsTheRefusalAndNoWindow)
{
    // Set for every row, though only the B_T_Bfsj row could reach it. A command without its
    // routine is disabled, as B_T_Sxst shows further down, so that row would not get as far as the
    // check of rights.
    TFrm_Main::SetCommandRoutine(QStringLiteral("B_T_Bfsj"),
                                 [this](TFrm_Main *) { ++made[QStringLiteral("backup")]; });
    openMain();
    actAsOperator(QStringLiteral("0100302"));
    // Counted beforehand because the main window already has a child once it is open.
    const int children = int(childCaptions().size());
    ASSERT_TRUE(main->runMainCommand(QLatin1String(GetParam().command)));
    // The routine holds this test object while the setting belongs to the class TFrm_Main, so it
    // must not outlast the test.
    TFrm_Main::SetCommandRoutine(QStringLiteral("B_T_Bfsj"), {});
    ASSERT_EQ(messages.count(), 1);
    EXPECT_EQ(messages.last().text, kHead + QString::fromUtf16(GetParam().advice));
    EXPECT_EQ(messages.last().title, QStringLiteral("提示"));
    EXPECT_EQ(childCaptions().size(), children);
    EXPECT_TRUE(modalCalls.isEmpty());
    EXPECT_EQ(made.value(QStringLiteral("backup")), 0);
}

// Three kinds of advice occur: a missing 【浏览】 right for lists and statistics, a missing 【新增】 right
// for imports and the backup, and for the two administrator commands a short text that names no
// single right.
INSTANTIATE_TEST_SUITE_P(
    Table, Refusals,
    ::testing::Values(
        RefusalCase{"B_B_GoodsList", u"请联系管理员在员工目录->员工资料->产品目录中添加【浏览】权限！"},
        RefusalCase{"B_B_BaseList", u"请联系管理员在员工目录->员工资料->系统字典中添加【浏览】权限！"},
        RefusalCase{"B_B_CustomerInput", u"请联系管理员在员工目录->员工资料->导入客户中添加【新增】权限！"},
        RefusalCase{"B_B_Input_GoodsInfo",
                    u"请联系管理员在员工目录->员工资料->导入产品资料中添加【新增】权限！"},
        RefusalCase{"B_B_Input_GoodsPic1",
                    u"请联系管理员在员工目录->员工资料->导入产品图文中添加【新增】权限！"},
        RefusalCase{"B_S_Input_Bill", u"请联系管理员在员工目录->员工资料->导入送货单中添加【新增】权限！"},
        RefusalCase{"B_J_Skhztj", u"请联系管理员在员工目录->员工资料->收款汇总统计中添加【浏览】权限！"},
        RefusalCase{"B_A_Dypz", u"请联系管理员在员工目录->员工资料->打印配置中添加【浏览】权限！"},
        RefusalCase{"B_T_Bfsj", u"请联系管理员在员工目录->员工资料->备份数据中添加【新增】权限！"},
        RefusalCase{"B_S_SysSet", u"增加管理员权限！"}, RefusalCase{"B_S_SysLog", u"增加管理员权限！"}));

// The import drop-down stands exactly while one of its items can run, also after the
// session load has disabled and enabled the window.
TEST_F(RibbonCommands, TheImportDropDownFollowsItsItems)
{
    // Both windows behind the drop-down go before openMain(), so the states worked out at opening
    // find neither of its items able to run.
    WindowFactoryRegistry::instance().remove(QStringLiteral("TFrm_Clt_InputData1"));
    WindowFactoryRegistry::instance().remove(QStringLiteral("TFrm_Clt_InputFile1"));
    openMain();
    auto *dropDown = main->findChild<QToolButton *>(QStringLiteral("B_B_Input_Goods"));
    ASSERT_NE(dropDown, nullptr);
    EXPECT_FALSE(dropDown->isEnabled());
    EXPECT_FALSE(main->commandAction(QStringLiteral("B_B_Input_Goods"))->isEnabled());
    // Qt enables the children again together with their parent, except those that were disabled
    // themselves. The drop-down staying off shows that it carries its own disabled state.
    main->setEnabled(false); // as a worker's busy step does
    main->setEnabled(true);
    EXPECT_FALSE(dropDown->isEnabled());

    // One of the two windows is back: that is enough for the drop-down, while the item of the
    // other window stays disabled.
    registerModal(QStringLiteral("TFrm_Clt_InputFile1"));
    main->RefreshCommandStates();
    EXPECT_TRUE(dropDown->isEnabled());
    EXPECT_FALSE(main->commandAction(QStringLiteral("B_B_Input_GoodsInfo"))->isEnabled());
    EXPECT_TRUE(main->commandAction(QStringLiteral("B_B_Input_GoodsPic1"))->isEnabled());
    // The client area's size is known once the window is shown, for the other windows.
    EXPECT_EQ(session().MainClientWidth, main->mdiArea()->width());
    // Without this, two widths of 0 would pass the comparison above.
    EXPECT_GT(session().MainClientWidth, 0);
}

// Spells out the whole text, not kHead plus advice, so a mistake in the shared head cannot hide
// here.
TEST_F(RibbonCommands, GoodsListRefusalIsExactlyTheSystemText)
{
    openMain();
    // The operator does hold rights, only not 0100902, the one that is added below.
    actAsOperator(QStringLiteral("0100602,0101302"));
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_B_GoodsList")));
    EXPECT_EQ(
        messages.last().text,
        QStringLiteral("操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
                       "产品目录中添加【浏览】权限！"));
    EXPECT_EQ(made.value(QStringLiteral("TFrm_AA_GoodsList")), 0);
    // The granted right opens it.
    messages.clear();
    // The window is not opened again after this change, so the check has to read the session's
    // rights when the command runs, not once at the start.
    session().RightDetail += QStringLiteral(",0100902");
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_B_GoodsList")));
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(made.value(QStringLiteral("TFrm_AA_GoodsList")), 1);
}

// Walks the table itself, so a command added there with a check is covered without a change here.
TEST_F(RibbonCommands, AdministratorPassesEveryCheck)
{
    TFrm_Main::SetCommandRoutine(QStringLiteral("B_T_Bfsj"),
                                 [this](TFrm_Main *) { ++made[QStringLiteral("backup")]; });
    openMain();
    for (const MainCommand &c : MainCommand::table()) {
        // Commands without a check would prove nothing about rights, and some of them close the
        // window or ask questions.
        if (c.check == MainCommand::Check::None)
            continue;
        messages.clear();
        ASSERT_TRUE(main->runMainCommand(c.name)) << c.name.toStdString();
        ASSERT_TRUE(waitIdle());
        EXPECT_TRUE(messages.texts().isEmpty()) << c.name.toStdString();
        // A routine has no window to count, so its own counter is read. For windows the count is
        // at least 1, not exactly 1, because several commands can share one: three imports open
        // TFrm_Clt_InputData1.
        if (c.opens == MainCommand::Opens::Routine)
            EXPECT_EQ(made.value(QStringLiteral("backup")), 1) << c.name.toStdString();
        else
            EXPECT_GE(made.value(c.window), 1) << c.name.toStdString();
    }
    TFrm_Main::SetCommandRoutine(QStringLiteral("B_T_Bfsj"), {});
    EXPECT_TRUE(childCaptions().contains(QStringLiteral("系统日志")));
}

// A disabled command differs from a refused one: the run returns false and no message appears.
TEST_F(RibbonCommands, CommandWithoutARegisteredWindowIsDisabled)
{
    // Child windows and modal windows are registered apart, so one of each kind is removed.
    WindowFactoryRegistry::instance().removeChild(QStringLiteral("TFrm_AA_GoodsList"));
    WindowFactoryRegistry::instance().remove(QStringLiteral("TFrm_Clt_NoteList"));
    openMain();
    EXPECT_FALSE(main->commandAction(QStringLiteral("B_B_GoodsList"))->isEnabled());
    EXPECT_FALSE(main->commandAction(QStringLiteral("B_A_Jsb"))->isEnabled());
    EXPECT_FALSE(main->commandAction(QStringLiteral("B_T_Sxst"))->isEnabled()); // no routine
    EXPECT_TRUE(main->commandAction(QStringLiteral("B_B_CustomerList"))->isEnabled());
    EXPECT_FALSE(main->runMainCommand(QStringLiteral("B_B_GoodsList")));
    EXPECT_FALSE(main->runMainCommand(QStringLiteral("B_A_Jsb")));
    EXPECT_EQ(childCaptions().size(), 1);
    EXPECT_TRUE(messages.texts().isEmpty());
    // Registered later, the command comes to life.
    registerChild(QStringLiteral("TFrm_AA_GoodsList"), QStringLiteral("产品目录"));
    // RefreshCommandStates() is not called here, unlike in the drop-down test: running the command
    // finds the new factory, and its action is enabled afterwards.
    EXPECT_TRUE(main->runMainCommand(QStringLiteral("B_B_GoodsList")));
    EXPECT_TRUE(main->commandAction(QStringLiteral("B_B_GoodsList"))->isEnabled());
}

// Both commands open the same window class; only the members handed to it decide which tree it
// edits, so the key field and the table must belong together.
TEST_F(RibbonCommands, CategoryTreesGetTheirMembersAndCaption)
{
    openMain();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_B_GoodsType")));
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_B_CustomerType")));
    ASSERT_EQ(modalCalls.size(), 2);
    EXPECT_EQ(modalCalls[0].window, QStringLiteral("TFrm_Clt_TreeList"));
    EXPECT_EQ(modalCalls[0].caption, QStringLiteral("产品分类"));
    EXPECT_EQ(modalCalls[0].members.value(QStringLiteral("PickMode")).toInt(), 0);
    EXPECT_EQ(modalCalls[0].members.value(QStringLiteral("TreeKeyField")).toString(),
              QStringLiteral("goodstypeid"));
    EXPECT_EQ(modalCalls[0].members.value(QStringLiteral("TreeTable")).toString(),
              QStringLiteral("aa_goodstype"));
    EXPECT_EQ(modalCalls[1].caption, QStringLiteral("客户分类"));
    EXPECT_EQ(modalCalls[1].members.value(QStringLiteral("TreeKeyField")).toString(),
              QStringLiteral("companytypeid"));
    EXPECT_EQ(modalCalls[1].members.value(QStringLiteral("TreeTable")).toString(),
              QStringLiteral("aa_companytype"));
}

// The command to run, the window it must open, and the one member with the value that window must
// be given.
struct ImportCase
{
    const char *command;
    const char *window;
    const char *member;
    int value;
};

class Imports : public RibbonCommands, public ::testing::WithParamInterface<ImportCase>
{
};

// The timer is looked at twice: as noted while the window was open, and after the command has
// returned.
TEST_P(Imports, StopTheIdleTimerWhileOpenAndStartItAfterwards)
{
    openMain();
    main->LockTM()->stop(); // started again whatever it was before
    ASSERT_TRUE(main->runMainCommand(QLatin1String(GetParam().command)));
    ASSERT_EQ(modalCalls.size(), 1);
    EXPECT_EQ(modalCalls[0].window, QLatin1String(GetParam().window));
    EXPECT_EQ(modalCalls[0].members.value(QLatin1String(GetParam().member)).toInt(), GetParam().value);
    EXPECT_FALSE(modalCalls[0].lockTimerActive);
    EXPECT_TRUE(main->LockTM()->isActive());
}

// The first three rows share a window and differ only in InputFlag: 0, 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Table, Imports,
    ::testing::Values(ImportCase{"B_B_Input_GoodsInfo", "TFrm_Clt_InputData1", "InputFlag", 0},
                      ImportCase{"B_B_CustomerInput", "TFrm_Clt_InputData1", "InputFlag", 2},
                      ImportCase{"B_S_Input_Bill", "TFrm_Clt_InputData1", "InputFlag", 3},
                      ImportCase{"B_B_Input_GoodsPic1", "TFrm_Clt_InputFile1", "ReferBillType", 0}));

// The counterpart to Imports: stopping the timer is particular to the import commands, not to
// modal windows in general.
TEST_F(RibbonCommands, OtherModalWindowsLeaveTheIdleTimerRunning)
{
    openMain();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_A_Jsb")));
    ASSERT_EQ(modalCalls.size(), 1);
    EXPECT_TRUE(modalCalls[0].lockTimerActive);
}

TEST_F(RibbonCommands, DictionaryWindowReadsTheDefaultsAgainWhenItCloses)
{
    openMain();
    ASSERT_EQ(session().DefCarNo, QStringLiteral("京A·12345"));
    // The defaults change in the database behind the session's back, so only a fresh read can
    // bring the new values in.
    ASSERT_TRUE(exec(QStringLiteral("update aa_carno set defaultflag = 0")));
    ASSERT_TRUE(exec(
        QStringLiteral("update aa_chargetype set defaultflag = case when name = '微信支付' then 1 else 0 "
                       "end")));
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_B_BaseList")));
    // With no row marked as default the field becomes empty; the old car number must not stay. The
    // invoice default was not touched and reads the same again.
    EXPECT_EQ(session().DefCarNo, QString());
    EXPECT_EQ(session().DefChargeType, QStringLiteral("微信支付"));
    EXPECT_EQ(session().DefInvoice, QStringLiteral("不开票"));
}

TEST_F(RibbonCommands, NewBillCommandSetsItsKindOrNotesTheOpenTab)
{
    openMain();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_NewShd")));
    EXPECT_EQ(session().NewBillKind, 0);
    EXPECT_FALSE(main->BillTabExisted);
    // A marker value: had the second run set the kind again, it would be back to 0.
    session().NewBillKind = 5;
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_NewShd")));
    EXPECT_TRUE(main->BillTabExisted);
    EXPECT_EQ(session().NewBillKind, 5);
    EXPECT_EQ(made.value(QStringLiteral("TFrm_AA_ModalAdd1")), 1);
}

// The first call finds no bill window and creates one; the second finds it open and must trigger
// the copy item of its menu.
TEST_F(RibbonCommands, CopyIntoAnOpenNewBillWindowClicksItsCopyItem)
{
    int copies = 0;
    WindowFactoryRegistry::instance().addChild(
        QStringLiteral("TFrm_AA_ModalAdd1"), [&copies](QWidget *owner, const QVariantMap &) {
            auto *w = new StandInChild(QStringLiteral("送货开单"), owner);
            auto *menu = new QMenu(w);
            menu->setObjectName(QStringLiteral("Pop_CopyData"));
            // Stands first so that simply taking the menu's first action would leave copies at 0.
            menu->addAction(QStringLiteral("其他"));
            QObject::connect(menu->addAction(QStringLiteral("复制单据")), &QAction::triggered,
                             [&copies] { ++copies; });
            return w;
        });
    openMain();
    main->NewSaleBillFromCopy(); // a new window reads the copy ids itself
    EXPECT_EQ(copies, 0);
    main->NewSaleBillFromCopy();
    EXPECT_TRUE(main->BillTabExisted);
    EXPECT_EQ(copies, 1);
}

// Mode 1 belongs to the command in the main window; the update opened during the start uses mode
// 2.
TEST_F(RibbonCommands, UpdateDialogOpensInItsMainWindowMode)
{
    openMain();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_M_Update")));
    EXPECT_EQ(session().UpdateDlgMode, 1);
    EXPECT_EQ(modalCalls.size(), 1);
}

// Takes the place of the desktop for file addresses. QDesktopServices calls its handler by slot
// name, so this must be a QObject with Q_OBJECT, which is why the .moc file is included at the
// end.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

TEST_F(RibbonCommands, ProgramFolderAndHelpFileOpenThroughTheDesktop)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    openMain();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_M_Zswj")));
    EXPECT_EQ(messages.last().text, QStringLiteral("使用说明文件不存在！"));
    EXPECT_TRUE(recorder.urls.isEmpty());

    // An empty file is enough, since the command asks only whether it exists before handing it on.
    QFile doc(appDir.path() + QStringLiteral("/使用说明.doc"));
    ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
    doc.close();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_M_Zswj")));
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_T_Azml")));
    // The recorder is a local object, so the handler is taken away while it still lives.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0].toLocalFile(), appDir.path() + QStringLiteral("/使用说明.doc"));
    EXPECT_EQ(recorder.urls[1].toLocalFile(), appDir.path());
}

TEST_F(RibbonCommands, WindowArrangementCommandsKeepEveryWindow)
{
    openMain();
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_B_GoodsList")));
    ASSERT_TRUE(main->runMainCommand(QStringLiteral("B_S_BillCx")));
    for (const char *c : {"B_C_Cd", "B_C_Pp", "B_C_Pltb"})
        EXPECT_TRUE(main->runMainCommand(QLatin1String(c))) << c;
    // The window present from the opening plus the two opened above make 3; a window closed by
    // arranging would show in both counts.
    EXPECT_EQ(childCaptions().size(), 3);
    EXPECT_EQ(tabTexts().size(), 3);
}

} // namespace

#include "RibbonCommandsTest.moc"
