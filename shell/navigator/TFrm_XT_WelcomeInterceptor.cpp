#include "shell/TFrm_XT_WelcomeInterceptor.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

TFrm_XT_WelcomeInterceptor::TFrm_XT_WelcomeInterceptor(const QString &folder, QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent), m_folder(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()))
{
}

void TFrm_XT_WelcomeInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    if (!isInside(info.requestUrl(), m_folder))
        info.block(true);
}

bool TFrm_XT_WelcomeInterceptor::isInside(const QUrl &url, const QString &folder)
{
    if (!url.isLocalFile())
        return false;
    const QString path = QDir::cleanPath(QFileInfo(url.toLocalFile()).absoluteFilePath());
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return path.startsWith(root + u'/');
}
