#pragma once

#include "staff/ContentRecordEditor.h"

class DateBox;

// "公告资料": publishes or changes one internal notice (oa_callboard) with its title, its
// period and its content. Opened by the notice list.
class TFrm_Clt_CallboardEdit1 : public ContentRecordEditor
{
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardEdit1(QWidget *owner = nullptr);

    DateBox *StartOrder = nullptr; // 起始时间
    DateBox *EndOrder = nullptr;   // 截止时间

protected:
    QList<QWidget *> boxes() const override;
    void ShowRecord(bool edit) override;
    QPair<QString, QWidget *> missingBox() const override;
    QString insertValues() const override;
    QString setList() const override;
};
