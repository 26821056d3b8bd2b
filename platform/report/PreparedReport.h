#pragma once

#include "platform/report/PreparedPage.h"

#include <QVector>

#include <optional>

// The pages a preparation produced, possibly of several bills appended one after another.
// Preview, printer and export filters only replay them.
class PreparedReport
{
public:
    struct Hit
    {
        int page = -1;
        int command = -1;
        QRectF rect;
    };

    bool isEmpty() const { return m_pages.isEmpty(); }
    int pageCount() const { return int(m_pages.size()); }
    const PreparedPage &page(int i) const { return m_pages[i]; }
    const QVector<PreparedPage> &pages() const { return m_pages; }

    void clear() { m_pages.clear(); }
    void append(QVector<PreparedPage> pages) { m_pages += std::move(pages); }

    // The texts on a page, in drawing order.
    QStringList pageTexts(int page) const;
    // The next text object after (page, command) that contains text; wraps to the start.
    std::optional<Hit> find(const QString &text, int fromPage, int afterCommand,
                            Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;

private:
    QVector<PreparedPage> m_pages;
};
