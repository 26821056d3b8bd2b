#pragma once

#include <QWidget>

class ActivityIndicator;
class QLabel;

// The small borderless window that tells the operator the client is busy. The busy steps
// of the workers show and hide it; it never changes its own visibility.
class TFrm_WaitLoading1 : public QWidget
{
    Q_OBJECT
public:
    explicit TFrm_WaitLoading1(QWidget *parent = nullptr);

    void StartWaiting();
    void StopWaiting();
    QLabel *LB_Content() const { return m_content; }
    ActivityIndicator *ActivityIndicator1() const { return m_indicator; }

    // Busy steps: shared instance (every window after login) ...
    static void showShared(const QString &text, QWidget *caller);
    static void hideShared(QWidget *caller);
    // ... and a private instance of a dialog that runs before the main window.
    static void showPrivate(const QString &text, QWidget *dialog);
    // The same span, but the window only comes when the span is still running after delayMs
    // (a quick answer would otherwise flash it up); the dialog is disabled at once.
    static void showPrivateLater(const QString &text, QWidget *dialog, int delayMs);
    static void hidePrivate(QWidget *dialog);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showWithText(const QString &text);

    ActivityIndicator *m_indicator;
    QLabel *m_content;
};

// The shared instance, made right after the main window; null before.
extern TFrm_WaitLoading1 *Frm_WaitLoading1;
// The private instance of the connection, login or update dialog while it is busy.
extern TFrm_WaitLoading1 *PrivateWaitWindow;
