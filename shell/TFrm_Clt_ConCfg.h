#pragma once

#include "platform/net/HttpClient.h"
#include "platform/widgets/FramelessDialog.h"
#include "shell/SrvCfgTable.h"

#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "服务器配置": where the operator names the server (connection mode, address, port,
// access code). Its link test posts AA_LinkSrv/, keeps the connection that answered in
// srvcfg and in the session, and closes the dialog; success is session().Connected.
// Modes: 0 at start (tests the saved connection at once), 1 from the main window,
// 2 from the login dialog. Shown with exec(); the opener frees it.
class TFrm_Clt_ConCfg : public FramelessDialog
{
    Q_OBJECT
public:
    // A link test still running after this long shows the wait window.
    static constexpr int kLinkTestWaitDelayMs = 300;
    // A test that connected before the window was painted closes it once painted, or
    // after this long.
    static constexpr int kCloseUnpaintedAfterMs = 500;

    explicit TFrm_Clt_ConCfg(QWidget *owner = nullptr);
    ~TFrm_Clt_ConCfg() override;

    void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }
    bool firstTestDone() const { return m_firstTestDone; }
    bool testing() const { return m_testing; }

    QComboBox *ComboBox1() const { return m_combo; }
    QLineEdit *Edit1() const { return m_edit1; }
    QLineEdit *Edit2() const { return m_edit2; }
    QLineEdit *Edit3() const { return m_edit3; }

    // Button handlers, also reached by clicking.
    void BtnConnectClick();
    void BtnCancelClick();
    void BtnTrialClick();

signals:
    // After each link test, on the UI thread, once the wait window is gone.
    void linkTestFinished(bool connected);

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Fields
    {
        int flag = 0;
        QString host;
        QString port;
        QString pwd;
        bool operator==(const Fields &) const = default;
    };
    void buildUi();
    void FormShow();
    struct LinkOutcome
    {
        QString message; // empty: connected
        QString url;
        Fields tested;
    };
    void startLinkTest();
    LinkOutcome LinkTest(); // worker thread
    void finishLinkTest(const LinkOutcome &outcome);
    void closeConnected();
    void fillFields(const Fields &fields);
    // What the first test of a start tests: the saved row, or without one the session's.
    static Fields startFields(const std::optional<SrvCfgTable::Row> &saved);
    void showStartFields();
    Fields readFields() const;

    HttpClient NHP_Conn;
    QComboBox *m_combo = nullptr;
    QLineEdit *m_edit1 = nullptr;
    QLineEdit *m_edit2 = nullptr;
    QLineEdit *m_edit3 = nullptr;
    QPushButton *m_connect = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_trial = nullptr;
    QLabel *m_help = nullptr;
    int m_mode = 0;
    bool m_firstTestDone = false;
    bool m_testing = false;
    bool m_shown = false;
    bool m_painted = false;
    bool m_closeAfterPaint = false; // connected before the first paint
};
