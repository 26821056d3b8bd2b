#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The failed-records dialog: "以下为 失败 的记录：" over a read-only text with one line per
// row that a batch command could not process. Shown modally by ShowFailedRecords.
class TFrm_Clt_ShowBillInfo : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_ShowBillInfo(QWidget *owner = nullptr);

    void setFailureText(const QString &text);

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *BitBtn3 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_heading[3] = {};
};

// Shows the failures of a batch command in the dialog, owned by the list window, and
// returns when it is closed. An empty text (every row succeeded) shows nothing.
void ShowFailedRecords(QWidget *owner, const QString &failureText);
