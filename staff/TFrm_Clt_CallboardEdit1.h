#pragma once

#include "staff/FixedRecordEditor.h"

class DateBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "公告资料": publishes or changes one internal notice (oa_callboard) with its title, its
// period and its content. Opened by the notice list.
class TFrm_Clt_CallboardEdit1 : public FixedRecordEditor
{
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardEdit1(QWidget *owner = nullptr);

    QLineEdit *Edit1 = nullptr;      // 标题
    DateBox *StartOrder = nullptr;   // 起始时间
    DateBox *EndOrder = nullptr;     // 截止时间
    QPlainTextEdit *Memo1 = nullptr; // 内容
    QLabel *LB_CharCnt = nullptr;
    QLabel *LB_UpdateLog = nullptr;

    void Memo1PropertiesChange();

protected:
    QList<QWidget *> boxes() const override;
    void ShowRecord(bool edit) override;
    QPair<QString, QWidget *> missingBox() const override;
    QString insertValues() const override;
    QString setList() const override;
    QString uniqueText() const override;
    bool uniqueChanged() const override;
};
