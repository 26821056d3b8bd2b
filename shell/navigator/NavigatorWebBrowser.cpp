#include "shell/navigator/NavigatorWebBrowser.h"

#include "shell/navigator/TFrm_XT_WelcomeInterceptor.h"
#include "shell/navigator/TFrm_XT_WelcomePage.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

QWidget *NavigatorWebBrowser::createView(const QString &folder, Dispatcher dispatcher, QWidget *owner)
{
    // A profile of its own, kept in memory: the page's rules never touch other views.
    auto *profile = new QWebEngineProfile(owner);
    profile->setUrlRequestInterceptor(new TFrm_XT_WelcomeInterceptor(folder, profile));
    auto *view = new QWebEngineView(owner);
    view->setObjectName(QStringLiteral("CppWebBrowser1"));
    view->setContextMenuPolicy(Qt::NoContextMenu);
    auto *page = new TFrm_XT_WelcomePage(
        profile, [dispatcher = std::move(dispatcher)](const QUrl &url, bool) { return dispatcher(url); },
        view);
    QWebEngineSettings *settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    view->setPage(page);
    return view;
}

void NavigatorWebBrowser::show(QWidget *view, const QUrl &url)
{
    if (auto *web = qobject_cast<QWebEngineView *>(view))
        web->setUrl(url);
}
