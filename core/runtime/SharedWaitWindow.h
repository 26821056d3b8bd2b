#pragma once

#include <QString>

#include <functional>

class QWidget;

// The busy steps of the core windows show the shared wait window of the shell, which core
// cannot see: the shell hands its show and hide steps over here when it makes the window
// (TFrm_WaitLoading1::showShared and hideShared fit). Without them the steps only disable
// and enable the caller. UI thread only.
using SharedWaitShow = std::function<void(const QString &text, QWidget *caller)>;
using SharedWaitHide = std::function<void(QWidget *caller)>;

void SetSharedWaitHandlers(SharedWaitShow show, SharedWaitHide hide);
void ShowSharedWait(const QString &text, QWidget *caller);
void HideSharedWait(QWidget *caller);
