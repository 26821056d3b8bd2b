#pragma once

#include <QDialog>

class MemTable;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "打印资料": adds a print style (its template a copy of the kind's sample or of an
// imported file) or changes the name, heading, description and default mark of the
// current style of the list window's table. Set the members before showing it.
class TFrm_PR_PrintCfgEdit1 : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_PR_PrintCfgEdit1(QWidget *parent = nullptr);

    int EditFlag = 0;    // 0 add, 1 edit the current row of DataSource1
    int StyleFamily = 0; // flag1
    int StyleKind = 0;   // flag2, 0..3
    QString ImportFile;  // an imported template, or empty for the kind's sample
    MemTable *DataSource1 = nullptr;

    QComboBox *ComboBox1;
    QLineEdit *Edit1; // 样式名称
    QLineEdit *Edit2; // 自定义抬头
    QLineEdit *Edit3; // 打印文件名称, read-only
    QLineEdit *Edit4; // 说明
    QCheckBox *CheckBox1;
    QPushButton *Btn_Save;
    QPushButton *Btn_Cancel;

    void FormShow();
    void Btn_SaveClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool saveEdit();
    bool saveNew();
    void refuse(const QString &text, QWidget *focus = nullptr);

    bool m_shown = false;
};
