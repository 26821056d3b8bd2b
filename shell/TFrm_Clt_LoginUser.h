#pragma once

#include "platform/data/MemTable.h"
#include "platform/net/HttpClient.h"
#include "platform/widgets/FramelessDialog.h"

class ActivityIndicator;
class DataGrid;
class LoginPickBox;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

// "系统登陆": the operator picks an account set and himself from the server's lists
// (AA_GetLoginData/), types his password and logs in with XT_LoginUser/. Success is
// session().LoggedIn with the login group filled. Modes: 1 at start, 2 change of operator,
// 3 idle lock ("离开锁定"), 4 after a change of account set or server. Shown with exec();
// the opener frees it.
class TFrm_Clt_LoginUser : public FramelessDialog
{
    Q_OBJECT
public:
    explicit TFrm_Clt_LoginUser(QWidget *owner = nullptr);
    ~TFrm_Clt_LoginUser() override;

    void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }
    bool busy() const { return m_loggingIn || m_listLoading; }

    LoginPickBox *Box_LoginAct() const { return m_boxAct; }
    LoginPickBox *Box_LoginUser() const { return m_boxUser; }
    QLineEdit *MaskEdit1() const { return m_password; }
    QCheckBox *CheckBox_Remember() const { return m_remember; }
    // The pick list's panel and its parts, made when first needed.
    QFrame *PopupPanel() { return popup(); }
    QLineEdit *SearchEdit()
    {
        popup();
        return m_search;
    }
    DataGrid *PopupGrid()
    {
        popup();
        return m_grid;
    }
    const MemTable &popupTable() const { return FDM_Pop; }
    // 0 account sets, 1 operators.
    int pickerKind() const { return m_pickerKind; }

    void BtnLoginClick();
    void BtnCancelClick();
    void BtnSrvCfgClick();
    // Opens the popup of the account box (0) or the operator box (1).
    void OpenPicker(int kind);
    void TakeCurrentRow();
    void ClosePopup();
    void RefreshClick();
    void ClearClick();

signals:
    // After each login attempt and each list load, on the UI thread.
    void loginFinished(bool loggedIn);
    void listLoaded(const QString &result);

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QFrame *popup();
    void FormShow();
    void rebuildColumns();
    void LoadLoginList();
    void SearchChanged(const QString &text);
    struct LoginInput
    {
        int accountId = 0;
        QString accountName;
        int opId = 0;
        QString opName;
        QString password;
        bool remember = false;
    };
    struct LoginOutcome
    {
        bool loggedIn = false;
        QString message;
    };
    void startLogin();
    LoginOutcome LoginWorker(const LoginInput &input); // worker thread
    void finishLogin(const LoginInput &input, const LoginOutcome &outcome);
    QString listRequest();
    void focusAtEnd(QLineEdit *edit);
    void positionPopup();

    HttpClient NHP_User;
    HttpClient NHP_Pop;
    MemTable FDM_Pop;

    QLabel *m_version = nullptr;
    QPushButton *m_srvCfg = nullptr;
    QLabel *m_help = nullptr;
    LoginPickBox *m_boxAct = nullptr;
    LoginPickBox *m_boxUser = nullptr;
    QLineEdit *m_password = nullptr;
    QPushButton *m_login = nullptr;
    QPushButton *m_cancel = nullptr;
    QCheckBox *m_remember = nullptr;

    QFrame *m_popup = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_clear = nullptr;
    DataGrid *m_grid = nullptr;
    ActivityIndicator *m_indicator = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_exit = nullptr;

    int m_mode = 1;
    int m_pickerKind = 0;
    bool m_building = false;
    bool m_loggingIn = false;
    bool m_listLoading = false;
    bool m_shown = false;
    QString m_searchPart = QStringLiteral(" 1=1");
    QString m_listCondition;
    QString m_listResult;
};
