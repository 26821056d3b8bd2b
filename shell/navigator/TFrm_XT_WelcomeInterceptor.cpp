/*
 * Blocks each request whose address isInside does not place in the folder, whose path is made
 * absolute and cleaned once, so every check compares against one form.
 */
#include "shell/navigator/TFrm_XT_WelcomeInterceptor.h"

#include "shell/NavigatorBrowser.h"

#include <QDir>
#include <QFileInfo>

TFrm_XT_WelcomeInterceptor::TFrm_XT_WelcomeInterceptor(const QString &folder, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
}

void TFrm_XT_WelcomeInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!NavigatorBrowser::isInside(info.requestUrl(), m_folder))
        info.block(true);
}
