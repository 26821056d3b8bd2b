#pragma once

#include "masterdata/MasterRecordForm.h"
#include "platform/net/HttpClient.h"

class QLabel;
class QLineEdit;

// "分类资料": the name and code of one goods or customer category, added beside or under the
// selected one or changed. The tree window sets the members before showing it and reads
// SavedFlag afterwards. Saves go to the server on the UI thread.
class TFrm_Clt_TreeEdit1 : public MasterRecordForm
{
    Q_OBJECT
public:
    explicit TFrm_Clt_TreeEdit1(QWidget *parent = nullptr);

    int TreeEditMode = 0; // 0 beside the selected category, 1 under it, 2 change it
    int NodeID = 0;
    int ParentID = -1;
    QString TreeTable;
    QString TreeKeyField;
    int SavedFlag = 0;

    QLabel *Label4;
    QLineEdit *Edit1; // 名称
    QLabel *Label1;
    QLineEdit *Edit2; // 编号
    HttpClient NHP_Master1;

    void FormShow() override;
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    // True when the category was saved (or nothing needed saving).
    bool SaveTreeNode();
    // Whether the window may close now; asks when unsaved changes could be saved.
    bool ConfirmTreeEditClose();

    // The add and edit right codes of a category table.
    static QString AddRight(const QString &table);
    static QString EditRight(const QString &table);

public Q_SLOTS:
    void done(int result) override;

private:
    bool insertNode(const QString &name, const QString &initials, const QString &code);
    bool updateNode(const QString &name, const QString &initials, const QString &code);

    QString m_name; // the texts as shown or last saved
    QString m_code;
    bool m_cancel = false;
};
