#pragma once

#include "staff/FixedRecordEditor.h"

class QCheckBox;
class QLineEdit;

// "部门资料": adds or changes one department (aa_department). Opened by the department list
// and by the one-level lookup panel's "新增", which hands the text typed there over as the
// new department's name.
class TFrm_Clt_DepartmentEdit1 : public FixedRecordEditor
{
    Q_OBJECT
public:
    explicit TFrm_Clt_DepartmentEdit1(QWidget *owner = nullptr);

    QLineEdit *Edit1 = nullptr;     // 名称
    QLineEdit *Edit5 = nullptr;     // 助记码
    QLineEdit *Edit2 = nullptr;     // 负责人
    QLineEdit *Edit4 = nullptr;     // 单据代号
    QLineEdit *Edit3 = nullptr;     // 备注
    QCheckBox *CheckBox1 = nullptr; // 停用标志

    void Edit1Exit();

protected:
    QList<QWidget *> boxes() const override;
    void ShowRecord(bool edit) override;
    QPair<QString, QWidget *> missingBox() const override;
    QString insertValues() const override;
    QString setList() const override;
    QString uniqueText() const override;
    bool uniqueChanged() const override;
    QWidget *afterLastBox() const override;
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
