#pragma once

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "staff/TabbedListWindow.h"

#include <QStringList>

class ActivityIndicator;
class DataGrid;
class ListPager;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// "员工目录": the staff records page by page, narrowed by department, service state and a
// search text; adds, edits and deletes them, exports the grid, opens a member's pictures,
// resets a login password to empty and copies one member's rights to other operators. A
// tabbed child of the main window.
class TFrm_Clt_StaffList : public TabbedListWindow
{
    Q_OBJECT
public:
    explicit TFrm_Clt_StaffList(QWidget *owner = nullptr);
    ~TFrm_Clt_StaffList() override;

    static inline const QString GridName = QStringLiteral("员工目录主项");

    // The search part of the condition, and the field list the grid asks for.
    QString ListCondition = QStringLiteral("1=1");
    QString ListFields = QStringLiteral("staffid");
    QStringList CopyTargets;

    MemTable FDM_Master1;
    MemTable FDM_Department;
    MemTable FDM_GridCfg;
    HttpClient NHP_Master1;
    HttpClient NHP_Department;
    HttpClient NHP_GridCfg;
    HttpClient NHP_Edit1;

    QTreeWidget *TreeView1 = nullptr;
    ActivityIndicator *AID_Tree = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *MenuItem13 = nullptr;        // 刷新
    QAction *MenuItem16 = nullptr;        // 展开
    QAction *MenuItem17 = nullptr;        // 收拢
    QRadioButton *RadioButton1 = nullptr; // 全部
    QRadioButton *RadioButton2 = nullptr; // 在职
    QRadioButton *RadioButton3 = nullptr; // 离职
    QLabel *Label6 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLabel *Label7 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *SpeedButton3 = nullptr; // 查询
    QPushButton *SpBtAdd = nullptr;
    QPushButton *SpBtEdit = nullptr;
    QPushButton *SpBtDelete = nullptr;
    QPushButton *SpBtClose = nullptr;
    DataGrid *cxGDBTV_M = nullptr;
    QMenu *AutoResfreshPop1 = nullptr;
    QAction *N6 = nullptr;      // 刷新
    QAction *N3 = nullptr;      // 复制权限
    QAction *N20 = nullptr;     // 图文管理
    QAction *N2 = nullptr;      // 重置密码
    QAction *N8 = nullptr;      // 导出数据
    QAction *N1 = nullptr;      // 表格列配置
    ListPager *Pager = nullptr; // the status bar and the paging buttons

    // The search condition of a ComboBox1 item for the text typed (quotes doubled here);
    // "显示全部" and unknown items give nothing.
    static QString SearchCondition(const QString &item, const QString &text);
    // The whole condition of a list read: the search part, the service state, the department.
    QString ListRowsCondition() const;

    void FormShow() override;
    void LoadDepartmentTree();
    void SetupListGrid();
    void FilterClick();
    void ComboBox1Select();
    void SpeedButton3Click();
    void SpBtAddClick();
    void SpBtEditClick();
    void SpBtDeleteClick();
    void N3Click();
    void N20Click();
    void N2Click();
    void N8Click();
    void N1Click();

protected:
    void closeTables() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    qint64 currentStaffId() const;
    void openEditor(int editFlag);
    void startDelete();
    void startCopy(qint64 sourceId);
    void startReset(qint64 staffId);

    bool m_treeLoading = false;
};
