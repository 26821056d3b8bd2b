#pragma once

#include "core/runtime/WorkerDialog.h"
#include "platform/net/HttpClient.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// "更改登陆密码": the operator changes his own login password (edit flag 2), or sets it to
// empty (edit flag 0), through XT_LoginPWD. The server checks the old password; the client
// only compares the two new entries and keeps no password.
class TFrm_Clt_UserChangePWD : public WorkerDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_UserChangePWD(QWidget *owner = nullptr);
    ~TFrm_Clt_UserChangePWD() override;

    static constexpr int kMaxPasswordLength = 50;

    void BitBtn1Click();      // 保存(&S): the checks, then the change
    void SpeedButton1Click(); // 重置密码为空: the question, then the reset
    void StartChangePassword();
    int editFlag() const { return m_editFlag; }

    QToolButton *SpeedButton1 = nullptr;
    QFrame *Panel1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *MaskEdit1 = nullptr; // old password
    QLineEdit *MaskEdit2 = nullptr; // new password
    QLineEdit *MaskEdit3 = nullptr; // new password again
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;
    QLineEdit *ComboBox1 = nullptr; // the operator's name, read-only
    HttpClient NHP_Edit1;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChangeFinished(const QString &result);

    int m_editFlag = 2; // 2 change, 0 set to empty
    bool m_shown = false;
};
