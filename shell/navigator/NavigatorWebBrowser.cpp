#include "shell/navigator/NavigatorWebBrowser.h"

#include "shell/navigator/TFrm_XT_WelcomeInterceptor.h"
#include "shell/navigator/TFrm_XT_WelcomePage.h"

#include <QPointer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

QWidget *NavigatorWebBrowser::createView(const QString &folder, Dispatcher dispatcher, QWidget *owner)
{
    // Drawn in software, and so into the window's own backing store: a change on the page
    // then flushes only its own rect. Drawn through OpenGL, every change would compose and
    // flush the whole main window again (on a machine without a graphics card, in software
    // GL on the UI thread). The page is still but for hovers; its notices scroll in a widget
    // of the window's own. Set before Qt WebEngine starts, which reads it once.
    static const bool software = [] {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        return true;
    }();
    Q_UNUSED(software);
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

void NavigatorWebBrowser::whenLoaded(QWidget *view, QObject *context, std::function<void(bool ok)> done)
{
    if (auto *web = qobject_cast<QWebEngineView *>(view))
        QObject::connect(web, &QWebEngineView::loadFinished, context, std::move(done));
}

void NavigatorWebBrowser::runScript(QWidget *view, const QString &script, QObject *context,
                                    std::function<void(const QVariant &value)> done)
{
    auto *web = qobject_cast<QWebEngineView *>(view);
    if (!web)
        return;
    web->page()->runJavaScript(
        script, [alive = QPointer<QObject>(context), done = std::move(done)](const QVariant &value) {
            if (alive)
                done(value);
        });
}
