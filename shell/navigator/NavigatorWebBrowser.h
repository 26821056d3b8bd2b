/*
 * Plugin object that keeps Qt WebEngine types behind the NavigatorBrowser interface: callers hold
 * a plain QWidget, which the other methods cast back, doing nothing when it is no web view.
 */
#pragma once

#include "shell/NavigatorBrowser.h"

#include <QObject>

// The navigation module's one object: makes the page's Qt WebEngine views.
class NavigatorWebBrowser : public QObject, public NavigatorBrowser
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NavigatorBrowser_iid)
    Q_INTERFACES(NavigatorBrowser)
public:
    QWidget *createView(const QString &folder, Dispatcher dispatcher, QWidget *owner) override;
    void show(QWidget *view, const QUrl &url) override;
    // The connection stays, so done runs after every later load too.
    void whenLoaded(QWidget *view, QObject *context, std::function<void(bool ok)> done) override;
    void runScript(QWidget *view, const QString &script, QObject *context,
                   std::function<void(const QVariant &value)> done) override;
};
