#pragma once

#include "staff/FixedRecordEditor.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The edit form of a record with a title and a text (a notice, a note): the title box, the
// multi-line content box with its character count, and the line of the last change.
class ContentRecordEditor : public FixedRecordEditor
{
    Q_OBJECT
public:
    ContentRecordEditor(const Setup &setup, QWidget *owner);

    QLineEdit *Edit1 = nullptr;      // 标题
    QPlainTextEdit *Memo1 = nullptr; // 内容
    QLabel *LB_CharCnt = nullptr;
    QLabel *LB_UpdateLog = nullptr;

    void Memo1PropertiesChange();

protected:
    // The foot row: the character count left, the last change right.
    QLayout *makeFootRow();
    // Edit: title, content and the last change from the record; add: title and content
    // emptied, the last change hidden.
    void showTitleAndContent(bool edit);
    // The SET items of the title and the content when they differ from the record.
    QString titleItem() const;
    QString contentItem() const;
    // The SET list's end: the time and the operator of the change.
    static QString stampItems();

    QString uniqueText() const override;
    bool uniqueChanged() const override;
};
