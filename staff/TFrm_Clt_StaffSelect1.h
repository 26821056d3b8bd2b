#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"

#include <QStringList>

class PopupEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFrm_AA_TwoQuery;

// The staff and operator picker: ticks staff members in service, by department and search
// text, narrowed by the mode the caller sets (0 every staff member, 1 operators, 2 operators
// other than the source operator picked in "源操作员：", 3 operators who are no
// administrators, other than SourceStaffID). Its reads run on the UI thread. After the
// modal loop the caller reads SelectOK, the ticked staff ids and, in mode 2, the source.
class TFrm_Clt_StaffSelect1 : public WorkerDialog
{
    Q_OBJECT
    Q_PROPERTY(int SelectMode MEMBER SelectMode)
    // Mode 3: the staff member whose rights are copied (set by the caller). Mode 2: read
    // back, the source operator picked (the tag of Box_CZY).
    Q_PROPERTY(int SourceStaffID READ sourceStaffId WRITE setSourceStaffId)
    Q_PROPERTY(bool SelectOK READ selectOk)
    Q_PROPERTY(QStringList CheckedStaffIDs READ checkedStaffIds)
public:
    explicit TFrm_Clt_StaffSelect1(QWidget *owner = nullptr);
    ~TFrm_Clt_StaffSelect1() override;

    int SelectMode = 0;
    qint64 SourceStaffID = 0;
    int SelectOK = 0;
    QString ListCondition = QStringLiteral("1=1");

    QLabel *Label4 = nullptr; // 关键词：
    QLineEdit *Edit3 = nullptr;
    QPushButton *SpeedButton3 = nullptr; // 查询
    QLabel *Label1 = nullptr;            // 源操作员：
    PopupEdit *Box_CZY = nullptr;
    QPushButton *SpeedButton2 = nullptr; // 确定
    QPushButton *SpBtClose = nullptr;    // 退出
    QTreeWidget *TreeView1 = nullptr;
    QTreeWidget *ListView1 = nullptr;
    QWidget *PL_TwoQuery = nullptr;
    TFrm_AA_TwoQuery *Frm_AA_TwoQuery1 = nullptr;

    MemTable FDM_Master1;
    MemTable FDM_Department;
    HttpClient NHP_Master1;
    HttpClient NHP_Department;

    void FormShow();
    void LoadDepartmentTree();
    void LoadStaffPickList();
    void SpeedButton3Click();
    void TreeView1Click();
    void SpeedButton2Click();
    void ListView1ColumnClick(int column);

    // The condition of the list for the mode, the selected department and ListCondition.
    QString PickCondition() const;
    // The staff id a row stands for; the ticked rows' ids in list order.
    static QString StaffIdOf(const QTreeWidgetItem *item);
    QStringList checkedStaffIds() const;

    int sourceStaffId() const;
    void setSourceStaffId(int id) { SourceStaffID = id; }
    bool selectOk() const { return SelectOK == 1; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void paintRows();
    qint64 selectedDepartment() const;

    bool m_shown = false;
    bool m_descending = false; // the direction of the next header click flips each time
};
