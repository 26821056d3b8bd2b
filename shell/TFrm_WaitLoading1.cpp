#include "shell/TFrm_WaitLoading1.h"

#include "platform/widgets/ActivityIndicator.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVariant>

TFrm_WaitLoading1 *Frm_WaitLoading1 = nullptr;
TFrm_WaitLoading1 *PrivateWaitWindow = nullptr;

namespace {
const char *const kWaitLoadingFocus = "TFrm_WaitLoading1Focus";
// The delayed show of the private window, while its span has not yet reached the delay.
QPointer<QTimer> PendingPrivateWindow;

// Disabling the caller takes the keyboard focus from its field; the busy span's end gives
// it back, so that the operator types on where he was (a new password after a refusal).
void waitLoadingDisable(QWidget *caller)
{
    // A second span within the first keeps the field the first one took.
    if (caller->isEnabled())
        caller->setProperty(kWaitLoadingFocus, QVariant::fromValue(QPointer<QWidget>(caller->focusWidget())));
    caller->setEnabled(false);
}

void waitLoadingEnable(QWidget *caller)
{
    caller->setEnabled(true);
    const QPointer<QWidget> focus = caller->property(kWaitLoadingFocus).value<QPointer<QWidget>>();
    caller->setProperty(kWaitLoadingFocus, QVariant());
    if (focus && caller->isAncestorOf(focus) && focus->isEnabled() && focus->isVisible())
        focus->setFocus();
    else
        caller->setFocus();
}
} // namespace

TFrm_WaitLoading1::TFrm_WaitLoading1(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_indicator(new ActivityIndicator(this)), m_content(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("取消(&C)"), this))
{
    setObjectName(QStringLiteral("Frm_WaitLoading1"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowOpacity(234.0 / 255.0);
    setFixedSize(450, 180);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(78, 124, 181));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    m_indicator->setObjectName(QStringLiteral("ActivityIndicator1"));
    m_content->setObjectName(QStringLiteral("LB_Content"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    font.setBold(true);
    m_content->setFont(font);
    m_content->setWordWrap(true);
    m_content->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    m_content->setText(QStringLiteral("正在加载数据，请稍候......"));
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    m_cancel->setAutoDefault(false);
    m_cancel->setFocusPolicy(Qt::StrongFocus);
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, &TFrm_WaitLoading1::cancelSpan);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_indicator, 0, 0, Qt::AlignCenter);
    grid->addWidget(m_content, 0, 1, 1, 3);
    // Only a span the operator may end shows it; hidden, its row takes no room.
    auto *cancelRow = new QHBoxLayout;
    cancelRow->setContentsMargins(0, 0, 12, 12);
    cancelRow->addStretch();
    cancelRow->addWidget(m_cancel);
    grid->addLayout(cancelRow, 1, 1, 1, 3);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 25);
    grid->setColumnStretch(1, 28);
    grid->setColumnStretch(2, 28);
    grid->setColumnStretch(3, 19);
    StartWaiting();
}

void TFrm_WaitLoading1::StartWaiting()
{
    m_indicator->setAnimate(true);
}

void TFrm_WaitLoading1::StopWaiting()
{
    m_content->setText(QString());
    m_indicator->setAnimate(false);
}

void TFrm_WaitLoading1::showWithText(const QString &text)
{
    m_content->setText(text);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
    repaint(); // the text stands before the worker sends anything
}

void TFrm_WaitLoading1::setCancel(std::function<void()> cancel)
{
    const bool cancellable = bool(cancel);
    m_cancelAction = std::move(cancel);
    m_cancel->setEnabled(cancellable);
    m_cancel->setVisible(cancellable);
    // The window of a span the operator may end is modal, so that its button and keys work
    // while the caller, itself a modal window, is disabled beneath it; a modality takes
    // effect from the next show.
    const Qt::WindowModality modality = cancellable ? Qt::ApplicationModal : Qt::NonModal;
    if (windowModality() != modality) {
        hide();
        setWindowModality(modality);
    }
    setAttribute(Qt::WA_ShowWithoutActivating, !cancellable);
}

void TFrm_WaitLoading1::cancelSpan()
{
    if (!m_cancelAction)
        return;
    const std::function<void()> cancel = std::move(m_cancelAction);
    m_cancelAction = nullptr;
    m_cancel->setEnabled(false); // once is enough; the span ends as soon as it can
    cancel();
}

void TFrm_WaitLoading1::showShared(const QString &text, QWidget *caller)
{
    if (Frm_WaitLoading1) {
        Frm_WaitLoading1->setCancel({});
        Frm_WaitLoading1->StartWaiting();
        Frm_WaitLoading1->showWithText(text);
    }
    if (caller)
        waitLoadingDisable(caller);
}

void TFrm_WaitLoading1::showSharedCancellable(const QString &text, QWidget *caller,
                                              std::function<void()> cancel)
{
    if (Frm_WaitLoading1) {
        Frm_WaitLoading1->setCancel(std::move(cancel));
        Frm_WaitLoading1->StartWaiting();
        Frm_WaitLoading1->showWithText(text);
        Frm_WaitLoading1->activateWindow();
        Frm_WaitLoading1->m_cancel->setFocus();
    }
    if (caller)
        waitLoadingDisable(caller);
}

void TFrm_WaitLoading1::setSharedText(const QString &text)
{
    if (!Frm_WaitLoading1 || !Frm_WaitLoading1->isVisible())
        return;
    Frm_WaitLoading1->m_content->setText(text);
    emit Frm_WaitLoading1->contentChanged(text);
}

void TFrm_WaitLoading1::hideShared(QWidget *caller)
{
    bool hadKeyboard = false;
    if (Frm_WaitLoading1) {
        hadKeyboard = Frm_WaitLoading1->isActiveWindow();
        Frm_WaitLoading1->StopWaiting();
        Frm_WaitLoading1->setCancel({});
        Frm_WaitLoading1->hide();
    }
    if (caller) {
        waitLoadingEnable(caller);
        if (hadKeyboard)
            caller->activateWindow();
    }
}

void TFrm_WaitLoading1::showPrivate(const QString &text, QWidget *dialog)
{
    delete PrivateWaitWindow;
    PrivateWaitWindow = new TFrm_WaitLoading1(dialog);
    PrivateWaitWindow->showWithText(text);
    if (dialog)
        waitLoadingDisable(dialog);
}

void TFrm_WaitLoading1::showPrivateLater(const QString &text, QWidget *dialog, int delayMs)
{
    delete PendingPrivateWindow;
    delete PrivateWaitWindow;
    PrivateWaitWindow = nullptr;
    if (dialog)
        waitLoadingDisable(dialog);
    auto *timer = new QTimer(dialog ? static_cast<QObject *>(dialog) : QCoreApplication::instance());
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, text, dialog] {
        timer->deleteLater();
        delete PrivateWaitWindow;
        PrivateWaitWindow = new TFrm_WaitLoading1(dialog);
        PrivateWaitWindow->showWithText(text);
    });
    PendingPrivateWindow = timer;
    timer->start(delayMs);
}

void TFrm_WaitLoading1::hidePrivate(QWidget *dialog)
{
    delete PendingPrivateWindow;
    if (PrivateWaitWindow) {
        PrivateWaitWindow->hide();
        delete PrivateWaitWindow;
        PrivateWaitWindow = nullptr;
    }
    if (dialog)
        waitLoadingEnable(dialog);
}

// The busy steps own the window's visibility: a close from outside only hides it.
void TFrm_WaitLoading1::closeEvent(QCloseEvent *event)
{
    event->ignore();
}

void TFrm_WaitLoading1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        cancelSpan();
    event->accept();
}
