/*
 * Checks the permission rules and the way they are shown. The rights come from two session
 * strings, a role name and a list of codes: HasRight answers from them, CheckRight and
 * CheckAdministrator add a message box on refusal, and DeptScopeCondition turns them into an SQL
 * condition. The grid tests cover the same matrix of modules and operations on screen, first as a
 * pure paint rule and then as pixels drawn by the delegate.
 */
#include "core/session/Rights.h"
#include "core/grid/RightsGridCell.h"
#include "core/grid/RightsGridDelegate.h"
#include "core/session/Session.h"
#include "core/session/WindowUtils.h"
#include "tests/support/MessageRecorder.h"

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include <gtest/gtest.h>

namespace {

// The rights live in the shared session, so the fixture saves the three fields the tests overwrite
// and puts them back afterwards.
class Rights : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = {session().RightName, session().RightDetail};
        savedDept = session().DeptID;
    }
    // Runs even when an assertion ended the test early, so the next test does not inherit a role
    // from this one.
    void TearDown() override
    {
        session().RightName = saved.first;
        session().RightDetail = saved.second;
        session().DeptID = savedDept;
    }
    // Puts a user in place by writing the session fields directly, with no server involved. A
    // deptId of 0 means no department.
    static void login(const QString &rightName, const QString &rightDetail, int deptId = 0)
    {
        session().RightName = rightName;
        session().RightDetail = rightDetail;
        session().DeptID = deptId;
    }
    QPair<QString, QString> saved;
    int savedDept = 0;
};

// A code counts when it stands whole in the list, with or without separators. In "01001020100302"
// a plain text search would find 0102010 at offset 3, but the list reads as 0100102 and 0100302,
// so it is refused. An administrator needs no codes: the role name must contain 管理员权限, and 管理员
// alone is not enough.
TEST_F(Rights, HasRightMatchesWholeCodesOrTheAdministrator)
{
    struct Case
    {
        const char16_t *role;
        const char *detail;
        const char *code;
        bool allowed;
    } cases[] = {
        {u"操作员", "0100902,0100903", "0100902", true},
        {u"操作员", "0100902,0100903", "0100904", false},
        {u"操作员", "", "0100902", false},
        {u"操作员", "0100102,0100302", "0102010", false}, // spans two adjacent codes
        {u"操作员", "01001020100302", "0102010", false},  // the same without a separator
        {u"操作员", "01001020100302", "0100302", true},
        {u"操作员", "0100102;0100302 zqvsoft", "0100302", true},
        {u"操作员", "0100102|zqvsoft", "zqvsoft", true},
        {u"操作员", "100902", "0100902", false}, // a cut code grants nothing
        {u"操作员", "0100902x", "0100902", true},
        {u"操作员", "0100902", "100902", false},
        {u"系统管理员权限组", "", "0100902", true}, // between other words
        {u"管理员", "", "0100902", false},
        {u"操作员", "0100902", "0100902 ", false},
    };
    for (const Case &c : cases) {
        login(QString::fromUtf16(c.role), QLatin1String(c.detail));
        EXPECT_EQ(HasRight(QLatin1String(c.code)), c.allowed) << c.detail << " / " << c.code;
    }
}

// The condition appears when three things hold together: the role is no administrator, zqvsoft
// stands in the list as a whole code, and the department is not 0. Otherwise the text is empty and
// adds no limit.
TEST_F(Rights, DeptScopeLimitsOnlyNonAdministratorsWithADepartment)
{
    struct Case
    {
        const char16_t *role;
        const char *detail;
        int dept;
        // Goes in front of the column name as it stands, so "a." with department 3 gives
        // a.departmentid=3.
        const char *prefix;
        const char *condition;
    } cases[] = {
        {u"操作员", "0100902,zqvsoft", 3, "a.", "a.departmentid=3"},
        {u"操作员", "zqvsoft", 12, "", "departmentid=12"},
        {u"操作员", "zqvsoft", 0, "a.", ""},
        {u"操作员", "0100902", 3, "a.", ""},
        {u"管理员权限", "zqvsoft", 3, "a.", ""},
        {u"操作员", "xzqvsoftx", 3, "a.", ""}, // no whole code
    };
    for (const Case &c : cases) {
        login(QString::fromUtf16(c.role), QLatin1String(c.detail), c.dept);
        EXPECT_EQ(DeptScopeCondition(QLatin1String(c.prefix)), QLatin1String(c.condition)) << c.detail;
    }
}

// The end of the code chooses the words: in 0101002 the 10 names the module 产品图文 and the 02 the
// operation 浏览. The path changes only the first step of the advice, 基础数据 for BaseData and 员工目录 for
// StaffRecord.
TEST_F(Rights, RefusalTextsByteForByte)
{
    struct Case
    {
        const char *code;
        RefusalPath path;
        const char16_t *text;
    } cases[] = {
        {"0100103", RefusalPath::BaseData,
         u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->"
         u"系统字典中添加【新增】权限！"},
        {"0100703", RefusalPath::StaffRecord,
         u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
         u"导入客户中添加【新增】权限！"},
        {"0101203", RefusalPath::StaffRecord,
         u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
         u"导入产品图文中添加【新增】权限！"},
        {"0101002", RefusalPath::StaffRecord,
         u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
         u"产品图文中添加【浏览】权限！"},
        {"0101511", RefusalPath::StaffRecord,
         u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在员工目录->员工资料->"
         u"送货查询中添加【打印】权限！"},
        {"0102810", RefusalPath::BaseData,
         u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：请联系管理员在基础数据->员工资料->"
         u"权限设置中添加【导出】权限！"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RightRefusal(QLatin1String(c.code), c.path), QString::fromUtf16(c.text)) << c.code;
    EXPECT_EQ(AdminRefusal(),
              QString::fromUtf16(u"操作被阻止！\r\n原因：您没有此项权限！\r\n建议：增加管理员权限！"));
}

TEST_F(Rights, ARefusedCheckShowsItsRefusalInAnInformationBox)
{
    // Has to exist before the first check, so that it receives the boxes the checks raise.
    MessageRecorder boxes;
    login(QString::fromUtf16(u"操作员"), QStringLiteral("0100902"));
    EXPECT_TRUE(CheckRight(QStringLiteral("0100902"), RefusalPath::BaseData));
    EXPECT_FALSE(CheckRight(QStringLiteral("0100903"), RefusalPath::BaseData));
    EXPECT_FALSE(CheckAdministrator());
    // Three checks give two boxes, because an allowed check stays silent. This is an ASSERT since
    // the lines below index into the list.
    ASSERT_EQ(boxes.count(), 2);
    EXPECT_EQ(boxes.boxes()[0].text, RightRefusal(QStringLiteral("0100903"), RefusalPath::BaseData));
    EXPECT_EQ(boxes.boxes()[0].title, QString::fromUtf16(u"提示"));
    EXPECT_EQ(boxes.boxes()[0].buttons, MessageSink::Buttons::Ok);
    EXPECT_EQ(boxes.boxes()[0].icon, MessageSink::Icon::Information);
    EXPECT_EQ(boxes.boxes()[1].text, AdminRefusal());

    // The code list is empty here, so the role name alone lets both checks pass, and the count of
    // boxes must stay at two.
    login(QString::fromUtf16(u"管理员权限"), QString());
    EXPECT_TRUE(CheckRight(QStringLiteral("0100903"), RefusalPath::BaseData));
    EXPECT_TRUE(CheckAdministrator());
    EXPECT_EQ(boxes.count(), 2);
}

TEST_F(Rights, MatrixNamesAndCodes)
{
    ASSERT_EQ(RightModules().size(), 28);
    ASSERT_EQ(RightOperations().size(), 10);
    EXPECT_EQ(RightModules().at(8), QString::fromUtf16(u"产品目录"));
    EXPECT_EQ(RightOperations().at(9), QString::fromUtf16(u"打印"));
    // The two numbers are the row and column of the rights grid: rows 1 to 28 are the modules, and
    // columns 2 to 11 the ten operations. Operation 11 is therefore the last list entry, at index
    // 9, and each number is padded with zeros.
    EXPECT_EQ(RightCode(9, 2), QStringLiteral("0100902"));
    EXPECT_EQ(RightCode(28, 11), QStringLiteral("0102811"));
}

// Row 0 and column 0 are headings and ignore the selection. Column 1 holds module names, which go
// to the grid's own drawing when selected. From column 2 on come the grant cells, which stay bold,
// red and centred and change only their fill. An invalid QColor means that the rule sets no text
// colour.
TEST(RightsGridCell, PaintFollowsRowColumnAndSelection)
{
    using F = RightsCellPaint::Fill;
    struct Case
    {
        int column, row;
        bool selected;
        F fill;
        QColor color;
        bool bold, centred;
    } cases[] = {
        {0, 0, false, F::CurrentBrush, QColor(), false, true}, // the corner
        {5, 0, false, F::CurrentBrush, QColor(), false, true}, // an operation name
        {0, 7, true, F::CurrentBrush, QColor(), false, true},  // a row number
        {1, 3, false, F::ButtonFace, Qt::black, false, false}, // a module name
        {1, 3, true, F::GridOwn, QColor(), false, true},       // selected module: the grid's own
        {2, 3, false, F::CurrentBrush, Qt::red, true, true},   // a plain grant cell
        {11, 28, true, F::Window, Qt::red, true, true},        // a selected grant cell
    };
    for (const Case &c : cases) {
        const RightsCellPaint p = DrawRightsGridCell(c.column, c.row, QString::fromUtf16(u"√"), c.selected);
        EXPECT_EQ(p.fill, c.fill) << c.column << "," << c.row;
        EXPECT_EQ(p.textColor, c.color) << c.column << "," << c.row;
        EXPECT_EQ(p.bold, c.bold) << c.column << "," << c.row;
        EXPECT_EQ(p.centred, c.centred) << c.column << "," << c.row;
        EXPECT_EQ(p.text, QString::fromUtf16(u"√"));
    }
}

// The delegate paints what the rule says: a grant cell on the cell colour with red text,
// a selected one on the window colour, a selected module name as the grid would.
TEST(RightsGridCell, DelegatePaintsTheRule)
{
    // The smallest model that has a module name and a grant cell outside the heading row and
    // column.
    QStandardItemModel model(2, 3);
    model.setData(model.index(1, 2), QString::fromUtf16(u"√"));
    model.setData(model.index(1, 1), QString::fromUtf16(u"系统字典"));
    RightsGridDelegate delegate;
    auto render = [&](int column, bool selected) {
        QImage image(40, 20, QImage::Format_RGB32);
        // Green is none of the expected colours, so a cell the delegate leaves unpainted cannot
        // pass for a background.
        image.fill(Qt::green);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette.setColor(QPalette::Base, Qt::white);
        option.palette.setColor(QPalette::Highlight, Qt::blue);
        option.state = QStyle::State_Enabled | (selected ? QStyle::State_Selected : QStyle::State_None);
        delegate.paint(&painter, option, model.index(1, column));
        // The painter has to let go of the image before the image is returned.
        painter.end();
        return image;
    };
    // Looks for a single mostly red pixel, as the smoothed edges of a glyph blend with the
    // background. The limits shut out the white, blue and green used here.
    auto hasRed = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                    return true;
            }
        return false;
    };
    const QImage plain = render(2, false);
    // The mark is centred, so the corner pixel shows the background alone.
    EXPECT_EQ(plain.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_TRUE(hasRed(plain));
    const QImage selected = render(2, true);
    EXPECT_EQ(selected.pixelColor(0, 0), QColor(Qt::white)); // no highlight behind the mark
    EXPECT_TRUE(hasRed(selected));
    const QImage module = render(1, true);
    EXPECT_EQ(module.pixelColor(0, 0), QColor(Qt::blue)); // the grid's own selection
}

} // namespace
