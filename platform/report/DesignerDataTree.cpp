/*
 * Builds a tree of datasets, functions and system variables whose leaves carry the text to insert
 * under InsertionRole. fill() rebuilds the whole tree from the engine; headings get no
 * InsertionRole data, and that absence is what tells them from leaves later. Double-click,
 * currentInsertion(), findLeaf() and dragging all read this one role, so a new kind of leaf needs
 * only that data and the leaf flags to work with them.
 */
#include "platform/report/DesignerDataTree.h"

#include "platform/data/MemTable.h"
#include "platform/report/ReportEngine.h"

#include <QHeaderView>
#include <QMimeData>

DesignerDataTree::DesignerDataTree(QWidget *parent) : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("designerDataTree"));
    setHeaderHidden(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setToolTip(QStringLiteral("双击字段或函数，插入到所选文本框；也可拖到报表上"));
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // A heading has no InsertionRole data, so it yields an empty string and double-clicking it
        // emits nothing.
        const QString text = item ? item->data(0, InsertionRole).toString() : QString();
        if (!text.isEmpty())
            emit insertRequested(text);
    });
}

QStringList DesignerDataTree::linkNames()
{
    QStringList names;
    for (int i = 1; i <= 5; ++i)
        names << QStringLiteral("frxDBDataset%1").arg(i);
    return names;
}

QString DesignerDataTree::fieldExpression(const QString &dataset, const QString &field)
{
    // Dataset frxDBDataset1 and field Name give [frxDBDataset1."Name"]. The two-argument arg()
    // fills both places in one pass, so a %1 inside a dataset name stays as it is.
    return QStringLiteral("[%1.\"%2\"]").arg(dataset, field);
}

void DesignerDataTree::fill(ReportEngine &engine)
{
    // Deletes the old items, so a pointer got from findLeaf() must not be kept across a fill.
    clear();
    auto *data = new QTreeWidgetItem(this, {QStringLiteral("数据集")});
    data->setFlags(Qt::ItemIsEnabled);
    for (const QString &link : linkNames()) {
        const MemTable *table = engine.dataset(link);
        auto *node = new QTreeWidgetItem(data, {link});
        node->setFlags(Qt::ItemIsEnabled);
        // A link with no table or no columns keeps a greyed node without leaves, so its name stays
        // visible.
        if (!table || table->columnCount() == 0) {
            node->setToolTip(0, QStringLiteral("当前没有数据"));
            node->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
            continue;
        }
        for (const MemColumn &c : table->columns()) {
            auto *leaf = new QTreeWidgetItem(node, {c.name});
            leaf->setData(0, InsertionRole, fieldExpression(link, c.name));
            leaf->setToolTip(0, fieldExpression(link, c.name));
            leaf->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
        }
    }
    data->setExpanded(true);
    for (int i = 0; i < data->childCount(); ++i)
        data->child(i)->setExpanded(i < 2);

    auto *functions = new QTreeWidgetItem(this, {QStringLiteral("函数")});
    functions->setFlags(Qt::ItemIsEnabled);
    QHash<QString, QTreeWidgetItem *> categories;
    for (const ReportFunctionRegistry::Info &f : engine.functions().functions()) {
        const QString category = f.category.isEmpty() ? QStringLiteral("其他") : f.category;
        // value() gives null for a category not met yet. Each category thus gets one node, placed
        // where it first appears, and gathers its functions even when the registry lists them
        // apart.
        QTreeWidgetItem *node = categories.value(category);
        if (!node) {
            node = new QTreeWidgetItem(functions, {category});
            node->setFlags(Qt::ItemIsEnabled);
            categories.insert(category, node);
        }
        auto *leaf = new QTreeWidgetItem(node, {f.name});
        leaf->setData(0, InsertionRole, QStringLiteral("[%1()]").arg(f.name));
        QString tip = f.declaration.isEmpty() ? f.name : f.declaration;
        if (!f.description.isEmpty())
            tip += u'\n' + f.description;
        leaf->setToolTip(0, tip);
        leaf->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
    functions->setExpanded(true);
    for (QTreeWidgetItem *node : std::as_const(categories))
        node->setExpanded(true);

    auto *variables = new QTreeWidgetItem(this, {QStringLiteral("系统变量")});
    variables->setFlags(Qt::ItemIsEnabled);
    const std::pair<const char *, QString> vars[] = {{"[Page#]", QStringLiteral("页码")},
                                                     {"[TotalPages#]", QStringLiteral("总页数")},
                                                     {"[Line#]", QStringLiteral("行号")}};
    for (const auto &[expr, caption] : vars) {
        // The caption is for reading only: the leaf shows "页码  [Page#]" but inserts "[Page#]".
        auto *leaf = new QTreeWidgetItem(variables, {caption + QStringLiteral("  ") + QLatin1String(expr)});
        leaf->setData(0, InsertionRole, QLatin1String(expr));
        leaf->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled);
    }
}

QString DesignerDataTree::currentInsertion() const
{
    const QTreeWidgetItem *item = currentItem();
    return item ? item->data(0, InsertionRole).toString() : QString();
}

QTreeWidgetItem *DesignerDataTree::findLeaf(const QString &insertion) const
{
    QTreeWidgetItemIterator it(const_cast<DesignerDataTree *>(this));
    for (; *it; ++it)
        if ((*it)->data(0, InsertionRole).toString() == insertion)
            return *it;
    return nullptr;
}

// Hands the first item's expression over as plain text. On null the view starts no drag, which
// covers an empty list and items without an expression; otherwise the caller owns the returned
// object.
QMimeData *DesignerDataTree::mimeData(const QList<QTreeWidgetItem *> &items) const
{
    if (items.isEmpty())
        return nullptr;
    const QString text = items.first()->data(0, InsertionRole).toString();
    if (text.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setText(text);
    return mime;
}
