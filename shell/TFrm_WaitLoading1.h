#pragma once

#include <QWidget>

#include <functional>

class ActivityIndicator;
class QLabel;
class QPushButton;

// The small borderless window that tells the operator the client is busy. The busy steps
// of the workers show and hide it; it never changes its own visibility. A span the
// operator may end (the long read of a file) shows it with "取消(&C)": then it takes the
// keyboard and the mouse above the modal windows, and the button or Esc asks the span to
// end; the span's own busy-off step hides it as any other.
class TFrm_WaitLoading1 : public QWidget
{
    Q_OBJECT
public:
    explicit TFrm_WaitLoading1(QWidget *parent = nullptr);

    void StartWaiting();
    void StopWaiting();
    QLabel *LB_Content() const { return m_content; }
    ActivityIndicator *ActivityIndicator1() const { return m_indicator; }
    QPushButton *BtnCancel() const { return m_cancel; }

    // Busy steps: shared instance (every window after login) ...
    static void showShared(const QString &text, QWidget *caller);
    // ... a span the operator may end: `cancel` runs once, on the UI thread, at his cancel ...
    static void showSharedCancellable(const QString &text, QWidget *caller, std::function<void()> cancel);
    // ... a new text while the window is shown (the progress of the work) ...
    static void setSharedText(const QString &text);
    static void hideShared(QWidget *caller);
    // ... and a private instance of a dialog that runs before the main window.
    static void showPrivate(const QString &text, QWidget *dialog);
    // The same span, but the window only comes when the span is still running after delayMs
    // (a quick answer would otherwise flash it up); the dialog is disabled at once.
    static void showPrivateLater(const QString &text, QWidget *dialog, int delayMs);
    static void hidePrivate(QWidget *dialog);

signals:
    // The text shown has changed while the window is shown.
    void contentChanged(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void showWithText(const QString &text);
    void setCancel(std::function<void()> cancel);
    void cancelSpan();

    ActivityIndicator *m_indicator;
    QLabel *m_content;
    QPushButton *m_cancel;
    std::function<void()> m_cancelAction;
};

// The shared instance, made right after the main window; null before.
extern TFrm_WaitLoading1 *Frm_WaitLoading1;
// The private instance of the connection, login or update dialog while it is busy.
extern TFrm_WaitLoading1 *PrivateWaitWindow;
