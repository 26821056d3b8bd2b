#pragma once

#include "staff/FixedRecordEditor.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// "记事本资料": writes or changes one note (oa_note), private to its writer unless 私有 is
// cleared. Opened by the note list.
class TFrm_Clt_NoteEdit1 : public FixedRecordEditor
{
    Q_OBJECT
public:
    explicit TFrm_Clt_NoteEdit1(QWidget *owner = nullptr);

    QCheckBox *CheckBox1 = nullptr;  // 私有
    QLineEdit *Edit1 = nullptr;      // 标题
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
