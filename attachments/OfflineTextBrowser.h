#pragma once

#include <QTextBrowser>

// A read-only text and HTML view that loads nothing itself: no image, style sheet or
// page that a document names is fetched, from the network or from disk, and links are
// not followed.
class OfflineTextBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    explicit OfflineTextBrowser(QWidget *parent = nullptr);

    QVariant loadResource(int type, const QUrl &name) override;
    int resourceRequests() const { return m_requests; }

private:
    int m_requests = 0;
};
