#include "staff/DepartmentTree.h"

#include "core/RecordRequests.h"
#include "platform/data/MemTable.h"
#include "staff/RecordFieldText.h"

#include <QTreeWidget>

namespace {
constexpr int kDepartmentTreeIdRole = Qt::UserRole;
}

void DepartmentTree::Read(MemTable &departments, HttpClient &client)
{
    SrvGetPackData(departments, client, 0, QStringLiteral("aa_department"),
                   QStringLiteral("departmentid,name"), QStringLiteral("name asc"), 1,
                   QStringLiteral("useflag=0"));
}

void DepartmentTree::Fill(QTreeWidget *tree, MemTable &departments)
{
    tree->clear();
    auto *root = new QTreeWidgetItem(tree, {QStringLiteral("全部")});
    root->setData(0, kDepartmentTreeIdRole, 0);
    if (departments.isActive()) {
        for (departments.first(); !departments.eof(); departments.next()) {
            auto *node = new QTreeWidgetItem(root, {RecordFieldText(departments, QStringLiteral("name"))});
            node->setData(0, kDepartmentTreeIdRole,
                          RecordFieldText(departments, QStringLiteral("departmentid")).toLongLong());
        }
    }
    departments.close();
    tree->expandAll();
}

qint64 DepartmentTree::IdOf(const QTreeWidgetItem *node)
{
    return node && node->parent() ? node->data(0, kDepartmentTreeIdRole).toLongLong() : 0;
}
