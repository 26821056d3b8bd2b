/*
 * Checks how a flat table of categories, where a row names its parent by id, becomes a
 * QTreeWidget. Rows written in a test go through categories() into a MemTable, BuildCategoryTree
 * fills the widget from it, and shape() turns the widget back into one line of text that can be
 * compared whole. Two further tests read the payload and the icon straight from the built nodes.
 * The tests share no state: each builds its own table and tree.
 */
#include "core/lookup/CategoryTree.h"
#include "core/lookup/NODEDATA.h"
#include "platform/data/MemTable.h"

#include <QImage>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

struct Row
{
    int id;
    int parent;
    const char *name;
};

// Cells are filled by position, so the numbers given to the setLoaded calls must follow the order
// in setColumns. The last two codes are made from the id (id 2 gives L2 and T2), so a payload
// taken from the wrong row or column shows up.
MemTable categories(std::initializer_list<Row> rows)
{
    MemTable t;
    t.setColumns({MemColumn::make(QStringLiteral("goodstypeid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("parentid"), FieldDataType::Int32),
                  MemColumn::make(QStringLiteral("name"), FieldDataType::WideString, 40),
                  MemColumn::make(QStringLiteral("levelcode"), FieldDataType::WideString, 40),
                  MemColumn::make(QStringLiteral("tablecode"), FieldDataType::WideString, 40)});
    for (const Row &r : rows) {
        t.addLoadedRow();
        t.setLoadedInt(0, r.id);
        t.setLoadedInt(1, r.parent);
        t.setLoadedText(2, QString::fromUtf8(r.name));
        t.setLoadedText(3, QStringLiteral("L%1").arg(r.id));
        t.setLoadedText(4, QStringLiteral("T%1").arg(r.id));
    }
    t.open();
    return t;
}

// The tree as text: "name(child,child)" for each top-level node, joined by spaces; an
// expanded node is marked with "+".
QString shape(const QTreeWidgetItem *item)
{
    QString s = item->text(0) + (item->isExpanded() ? QStringLiteral("+") : QString());
    if (item->childCount() > 0) {
        QStringList kids;
        for (int i = 0; i < item->childCount(); ++i)
            kids << shape(item->child(i));
        s += QLatin1Char('(') + kids.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return s;
}

QString shape(const QTreeWidget &tree)
{
    QStringList top;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        top << shape(tree.topLevelItem(i));
    return top.join(QLatin1Char(' '));
}

TEST(CategoryTree, BuildsTheTreeWithAndWithoutTheRoot)
{
    // Only rows whose parent is -1 go under the root; a node without a usable parent stands beside
    // it. In the cycle of two, X goes under Y, and putting Y under X would then close the ring, so
    // Y stays at the top: Y(X).
    struct Case
    {
        std::initializer_list<Row> rows;
        bool withRoot;
        const char *tree;
    } cases[] = {
        {{{1, -1, "A"}, {2, 1, "B"}, {3, 1, "C"}}, true, "全部+(A(B,C))"},
        {{{1, -1, "A"}, {2, 1, "B"}, {3, 1, "C"}}, false, "A(B,C)"},
        {{{2, 1, "B"}, {1, -1, "A"}, {3, 2, "C"}}, true, "全部+(A(B(C)))"}, // children before parents
        {{{1, -1, "A"}, {2, 99, "orphan"}}, true, "全部+(A) orphan"},       // missing parent
        {{{1, -1, "A"}, {5, 5, "self"}}, true, "全部+(A) self"},            // its own parent
        {{{1, 2, "X"}, {2, 1, "Y"}}, false, "Y(X)"},                        // a cycle of two
        {{{1, 3, "X"}, {2, 1, "Y"}, {3, 2, "Z"}, {4, 1, "W"}}, true, "全部+ Z(X(Y,W))"}, // a cycle of three
        {{{1, -1, "A"}, {1, -1, "dup"}, {2, 1, "B"}}, false, "A(B) dup"}, // the first of equal ids
        {{}, true, "全部+"},
        {{}, false, ""},
    };
    for (const Case &c : cases) {
        QTreeWidget tree;
        // The widget already owns a node before the build. None of the expected texts contains
        // "stale", so the build has to empty the tree first.
        new QTreeWidgetItem(&tree, QStringList{QStringLiteral("stale")});
        BuildCategoryTree(categories(c.rows), c.withRoot, &tree, QStringLiteral("goodstypeid"));
        EXPECT_EQ(shape(tree), QString::fromUtf8(c.tree));
    }
}

TEST(CategoryTree, EachNodeCarriesItsPayload)
{
    QTreeWidget tree;
    BuildCategoryTree(categories({{1, -1, "A"}, {2, 1, "B"}}), true, &tree, QStringLiteral("goodstypeid"));
    // Stops here if the root is absent, since the lines below use the item without a null check.
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(NodeDataOf(tree.topLevelItem(0)), NODEDATA::root());
    EXPECT_EQ(NodeDataOf(tree.topLevelItem(0)),
              (NODEDATA{-1, -1, QString::fromUtf16(u"全部"), QStringLiteral("-1"), QStringLiteral("-1")}));
    const QTreeWidgetItem *b = tree.topLevelItem(0)->child(0)->child(0);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(NodeDataOf(b),
              (NODEDATA{2, 1, QStringLiteral("B"), QStringLiteral("L2"), QStringLiteral("T2")}));
}

// Every node shows the closed picture, and the open one while it is selected.
TEST(CategoryTree, ASelectedNodeShowsItsOwnPicture)
{
    QTreeWidget tree;
    BuildCategoryTree(categories({{1, -1, "A"}, {2, 1, "B"}}), true, &tree, QStringLiteral("goodstypeid"));
    const QIcon expected = CategoryNodeIcon();
    const QImage normal = expected.pixmap(16, QIcon::Normal).toImage();
    const QImage selected = expected.pixmap(16, QIcon::Selected).toImage();
    ASSERT_FALSE(normal.isNull());
    // If both pictures were equal, the check of the selected state below could pass on an icon
    // that has no open picture.
    ASSERT_NE(normal, selected);
    for (const QTreeWidgetItem *item :
         {tree.topLevelItem(0), tree.topLevelItem(0)->child(0), tree.topLevelItem(0)->child(0)->child(0)}) {
        EXPECT_EQ(item->icon(0).pixmap(16, QIcon::Normal).toImage(), normal) << item->text(0).toStdString();
        EXPECT_EQ(item->icon(0).pixmap(16, QIcon::Selected).toImage(), selected)
            << item->text(0).toStdString();
    }
}

} // namespace
