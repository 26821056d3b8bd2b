/*
 * Hands each navigation request to the dispatcher and refuses it when none is set; the null from
 * createWindow makes WebEngine drop the new window.
 */
#include "shell/navigator/TFrm_XT_WelcomePage.h"

TFrm_XT_WelcomePage::TFrm_XT_WelcomePage(QWebEngineProfile *profile, Dispatcher dispatcher, QObject *parent)
    : QWebEnginePage(profile, parent), m_dispatcher(std::move(dispatcher))
{
}

bool TFrm_XT_WelcomePage::acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame)
{
    return m_dispatcher ? m_dispatcher(url, isMainFrame) : false;
}

QWebEnginePage *TFrm_XT_WelcomePage::createWindow(WebWindowType)
{
    return nullptr;
}
