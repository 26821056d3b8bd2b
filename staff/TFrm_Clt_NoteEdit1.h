#pragma once

#include "staff/ContentRecordEditor.h"

class QCheckBox;

// "记事本资料": writes or changes one note (oa_note), private to its writer unless 私有 is
// cleared. Opened by the note list.
class TFrm_Clt_NoteEdit1 : public ContentRecordEditor
{
    Q_OBJECT
public:
    explicit TFrm_Clt_NoteEdit1(QWidget *owner = nullptr);

    QCheckBox *CheckBox1 = nullptr; // 私有

protected:
    QList<QWidget *> boxes() const override;
    void ShowRecord(bool edit) override;
    QPair<QString, QWidget *> missingBox() const override;
    QString insertValues() const override;
    QString setList() const override;
};
