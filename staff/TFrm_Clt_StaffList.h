#pragma once

#include "core/frames/MasterListWindow.h"

#include <QStringList>

class QAction;

// "员工目录": the staff records page by page under their departments, in service or not,
// with the staff edit form, deletes, the gallery of a member's pictures, the reset of a
// login password to empty and the copy of one member's rights to other operators.
class TFrm_Clt_StaffList : public MasterListWindow
{
    Q_OBJECT
public:
    explicit TFrm_Clt_StaffList(QWidget *owner = nullptr);

    static Setup StaffSetup();

    // The operators that receive the current row's rights, picked anew by each copy.
    QStringList CopyTargets;

    QAction *N3 = nullptr;  // 复制权限
    QAction *N20 = nullptr; // 图文管理
    QAction *N2 = nullptr;  // 重置密码

    void SpBtAddClick() override;
    void SpBtEditClick() override;
    void N3Click();
    void N20Click();
    void N2Click();

protected:
    void readTree(MemTable &rows, HttpClient &client) override;
    void buildTree(const MemTable &rows) override;
    QString treeCondition(const QTreeWidgetItem *node) const override;

private:
    qint64 currentStaffId() const;
    void openForm(int editFlag);
    void startCopy(qint64 sourceId);
    // Posts the copy of the source's rights to the targets (worker): the reply's text.
    QString CopyStaffRights(qint64 sourceId, const QStringList &targets);
    void startReset(qint64 staffId);
};
