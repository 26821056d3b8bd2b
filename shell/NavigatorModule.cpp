#include "shell/NavigatorModule.h"

#include "shell/NavigatorBrowser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QtGui/qtguiglobal.h>

#if QT_CONFIG(opengl)
#include <QOpenGLContext>
#include <QSurfaceFormat>
#endif

#include <unistd.h>

#if QT_CONFIG(opengl)
// QtGui's own setter of the context that every later one shares with (exported; its header is
// private). QGuiApplication makes that context at start when Qt::AA_ShareOpenGLContexts is set
// before it, which would cost every start a GL context (over 100 ms on a software renderer).
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
#endif

namespace {

QStringList &folderOverride()
{
    static QStringList folders;
    return folders;
}

NavigatorBrowser *loadedBrowser = nullptr;

// What Qt WebEngine needs before it is first loaded: the shared GL context its pages draw
// through, and, as root, its sandbox off (it cannot run as root).
void prepareWebEngine()
{
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#if QT_CONFIG(opengl)
    if (QOpenGLContext::globalShareContext())
        return;
    // Kept for the whole run, as QGuiApplication keeps its own. Without GL (offscreen) it is
    // not valid, and Qt WebEngine draws without it.
    auto *context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    context->create();
    qt_gl_set_global_share_context(context);
#endif
}

} // namespace

QString NavigatorModule::fileName()
{
    return QStringLiteral("delivery-navigator.so");
}

QStringList NavigatorModule::folders()
{
    if (!folderOverride().isEmpty())
        return folderOverride();
    const QString program = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(program + QStringLiteral("/../" DELIVERY_MODULE_DIR)), program,
            QStringLiteral(DELIVERY_BUILD_MODULE_DIR)};
}

void NavigatorModule::setFolders(const QStringList &folders)
{
    folderOverride() = folders;
}

NavigatorBrowser *NavigatorModule::browser(QString *error)
{
    if (loadedBrowser)
        return loadedBrowser;
    QString path;
    for (const QString &folder : folders()) {
        const QString candidate = folder + u'/' + fileName();
        if (QFileInfo(candidate).isFile()) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("导航窗口无法显示：找不到组件 %1（查找过：%2）。请重新安装本系统。")
                         .arg(fileName(), folders().join(QStringLiteral("、")));
        return nullptr;
    }
    prepareWebEngine();
    // Never unloaded: Qt WebEngine cannot be.
    QPluginLoader loader(path);
    loader.setLoadHints(QLibrary::PreventUnloadHint);
    QObject *instance = loader.instance();
    auto *browser = qobject_cast<NavigatorBrowser *>(instance);
    if (!browser) {
        if (error)
            *error = QStringLiteral("导航窗口无法显示：组件 %1 未能加载（%2）。请重新安装本系统。")
                         .arg(QDir::toNativeSeparators(path),
                              instance ? QStringLiteral("它不是本系统的导航组件") : loader.errorString());
        return nullptr;
    }
    loadedBrowser = browser;
    return loadedBrowser;
}
