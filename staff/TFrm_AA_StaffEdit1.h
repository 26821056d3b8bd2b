#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "staff/StaffRecordValues.h"

#include <QPointer>

class ActivityIndicator;
class DataGrid;
class DateBox;
class PopupEdit;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class RightsGridView;
class RightsMatrix;
class TFrm_AA_OneQuery;

// "员工资料": adds or changes one staff record with its role flags and, on the tab
// "权限设置", the rights matrix; one save writes the record and the changed rights together
// (AA_EditMulit/). Opened modally by the staff list and by the staff lookup panel's "新增".
class TFrm_AA_StaffEdit1 : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_AA_StaffEdit1(QWidget *owner = nullptr);
    ~TFrm_AA_StaffEdit1() override;

    // Set by the opener before the form shows.
    int EditFlag = 0; // 0 add, 1 edit
    QPointer<DataGrid> HostView;
    qint64 DefaultGroupID = 0;
    QString DefaultGroupName;
    QString InitialName;

    int SaveMode = 0;    // 0 保存新增, 1 add and close, 2 change and close
    qint64 RecordID = 0; // the staffid edited; 0 for a new record

    // Header strip
    QWidget *GridPanel1 = nullptr;
    QLabel *Label1 = nullptr; // 员工姓名：
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    QLabel *Label3 = nullptr; // 员工编号：
    QLineEdit *Edit3 = nullptr;
    QLineEdit *Edit4 = nullptr;
    // 基本信息
    QTabWidget *cxPageControl1 = nullptr;
    QWidget *cxTabSheet1 = nullptr;
    QWidget *cxTabSheet2 = nullptr;
    QWidget *GridPanel2 = nullptr;
    DateBox *Edit_D1 = nullptr;
    QComboBox *Box_Sex = nullptr;
    QLineEdit *Edit5 = nullptr;
    QComboBox *Box_EDU = nullptr;
    QLineEdit *Edit6 = nullptr;
    QLineEdit *Edit7 = nullptr;
    QLineEdit *Edit8 = nullptr;
    PopupEdit *Box_Department = nullptr;
    DateBox *Edit_D2 = nullptr;
    DateBox *Edit_D3 = nullptr;
    QLineEdit *Edit9 = nullptr;
    QLineEdit *Edit10 = nullptr;
    QLineEdit *Edit11 = nullptr;
    QLineEdit *Edit12 = nullptr;
    QLineEdit *Edit13 = nullptr;
    QLineEdit *Edit14 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QCheckBox *CB_GLY = nullptr;
    QCheckBox *CB_ZG = nullptr;
    QCheckBox *CB_KJ = nullptr;
    QCheckBox *CB_SKR = nullptr;
    QCheckBox *CB_YWY = nullptr;
    QCheckBox *CB_LZ = nullptr;
    QLabel *LB_UpdateLog = nullptr;
    // 权限设置
    RightsGridView *StringGrid1 = nullptr;
    RightsMatrix *Rights = nullptr;
    QMenu *PopupMenu2 = nullptr;
    // Right panel
    ActivityIndicator *AID_Label = nullptr;
    ActivityIndicator *AID_Right = nullptr;
    QCheckBox *CB_PDL = nullptr;
    QCheckBox *CB_MDL = nullptr;
    QPushButton *BitBtn1 = nullptr; // 保存新增(&S)
    QPushButton *BitBtn2 = nullptr; // 保存退出(&A)
    QPushButton *BitBtn3 = nullptr; // 取消退出(&C)
    // The department's drop-down
    QWidget *PL_OneQuery = nullptr;
    TFrm_AA_OneQuery *Frm_AA_OneQuery1 = nullptr;

    MemTable FDM_Edit1; // the record as read, re-read after each save
    MemTable FDM_Right; // the record's rights rows and their pending changes
    HttpClient NHP_Edit1;
    HttpClient NHP_Right;
    HttpClient NHP_Label;
    MemTable FDM_LabelCfg; // this form's own label captions

    // Steps
    void FormShow();
    void ShowRecord(bool edit);
    void ValidateRecord();
    QString SaveStaffRecord(const StaffRecordValues &values);
    void CopyToHostView();
    StaffRecordValues currentValues() const;

    // Handlers
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void Edit1Exit();
    void Edit9Exit();
    void ToggleRightCell();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    void buildRightsPage();
    void startRecordLoad();
    void startRightsLoad();
    void startLabelLoad();
    void startSave();
    void focusName();
    QWidget *nextInOrder(QWidget *field) const;

    QList<QWidget *> m_order; // the Enter order of the fields
    bool m_shown = false;
    bool m_rightsLoading = false;
    bool m_saveWaiting = false; // a save asked for while the rights were still loading
};
