/*
 * Keeps a show step and a hide step for the whole process and falls back to disabling and enabling
 * the caller, each step being tested on its own.
 */
#include "core/runtime/SharedWaitWindow.h"

#include <QWidget>

namespace {
SharedWaitShow &showStep()
{
    static SharedWaitShow step;
    return step;
}
SharedWaitHide &hideStep()
{
    static SharedWaitHide step;
    return step;
}
} // namespace

void SetSharedWaitHandlers(SharedWaitShow show, SharedWaitHide hide)
{
    showStep() = std::move(show);
    hideStep() = std::move(hide);
}

void ShowSharedWait(const QString &text, QWidget *caller)
{
    if (showStep()) {
        showStep()(text, caller);
        return;
    }
    if (caller)
        caller->setEnabled(false);
}

void HideSharedWait(QWidget *caller)
{
    if (hideStep()) {
        hideStep()(caller);
        return;
    }
    if (caller) {
        caller->setEnabled(true);
        // Focus comes after enabling, because a disabled widget cannot take it.
        caller->setFocus();
    }
}
