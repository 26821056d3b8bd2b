#pragma once

#include <QString>
#include <QWebEngineUrlRequestInterceptor>

// Lets the navigation page load nothing but its own files: local files inside the
// Navigator folder. Runs on WebEngine's IO thread; holds only constant data.
class TFrm_XT_WelcomeInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT
public:
    explicit TFrm_XT_WelcomeInterceptor(const QString &folder, QObject *parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    const QString m_folder;
};
