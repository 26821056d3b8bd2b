#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>

class QObject;
class QVariant;
class QWidget;

// The navigation page's web browser. It is Qt WebEngine's, in a module of its own that the
// client loads when the page is first made (NavigatorModule), so that a start does not load
// Qt WebEngine for the dialogs before it.
class NavigatorBrowser
{
public:
    // A navigation the page asks for: true lets it load.
    using Dispatcher = std::function<bool(const QUrl &url)>;

    virtual ~NavigatorBrowser() = default;

    // A web view, a child of `owner`, whose page loads nothing but local files inside
    // `folder` and asks `dispatcher` about every navigation first. The view's profile is a
    // child of `owner` too and must outlive the page: the owner deletes the view before its
    // other children.
    virtual QWidget *createView(const QString &folder, Dispatcher dispatcher, QWidget *owner) = 0;
    // Shows `url` in a view made by createView.
    virtual void show(QWidget *view, const QUrl &url) = 0;
    // Calls `done` with true after each load of the view that succeeded, false after one that
    // failed, for as long as `context` lives.
    virtual void whenLoaded(QWidget *view, QObject *context, std::function<void(bool ok)> done) = 0;
    // Runs `script` in the view's page; `done` gets its value, unless `context` is gone by then.
    virtual void runScript(QWidget *view, const QString &script, QObject *context,
                           std::function<void(const QVariant &value)> done) = 0;

    // True for a URL naming a local file inside the folder.
    static bool isInside(const QUrl &url, const QString &folder)
    {
        if (!url.isLocalFile())
            return false;
        const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
        const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
        return path.startsWith(root + u'/');
    }
};

#define NavigatorBrowser_iid "delivery.NavigatorBrowser/2"
Q_DECLARE_INTERFACE(NavigatorBrowser, NavigatorBrowser_iid)
