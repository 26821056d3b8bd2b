#pragma once

#include <QWebEnginePage>

#include <functional>

// The navigation page's web page: every navigation it is asked for goes to the window's
// link dispatcher first, which lets it through or cancels it.
class TFrm_XT_WelcomePage : public QWebEnginePage
{
    Q_OBJECT
public:
    using Dispatcher = std::function<bool(const QUrl &url, bool mainFrame)>;
    TFrm_XT_WelcomePage(QWebEngineProfile *profile, Dispatcher dispatcher, QObject *parent = nullptr);

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;
    // Windows the page would open (target="_blank", window.open) never appear.
    QWebEnginePage *createWindow(WebWindowType type) override;

private:
    Dispatcher m_dispatcher;
};
