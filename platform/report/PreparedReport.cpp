/*
 * Reads text back out of prepared pages, for listing and for searching. Both go through one helper
 * that decides which draw commands carry text, so a kind of command added there becomes listed and
 * searchable together.
 */
#include "platform/report/PreparedReport.h"

namespace {

// Returns false for commands other than memos and rich text, leaving both outputs untouched.
bool textOf(const ReportDrawCommand &c, QString *text, QRectF *rect)
{
    if (const auto *m = std::get_if<MemoCommand>(&c)) {
        *text = m->text;
        *rect = m->rect;
        return true;
    }
    if (const auto *r = std::get_if<RichTextCommand>(&c)) {
        *text = r->plainText;
        *rect = r->rect;
        return true;
    }
    return false;
}

} // namespace

QStringList PreparedReport::pageTexts(int pageIndex) const
{
    QStringList out;
    if (pageIndex < 0 || pageIndex >= m_pages.size())
        return out;
    for (const auto &c : m_pages[pageIndex].commands) {
        QString t;
        QRectF r;
        if (textOf(c, &t, &r))
            out << t;
    }
    return out;
}

std::optional<PreparedReport::Hit> PreparedReport::find(const QString &text, int fromPage, int afterCommand,
                                                        Qt::CaseSensitivity cs) const
{
    // An empty text would match every string, and without pages the modulo below would divide by
    // zero.
    if (text.isEmpty() || m_pages.isEmpty())
        return std::nullopt;
    const int n = int(m_pages.size());
    fromPage = qBound(0, fromPage, n - 1);
    // One full round over the pages, starting after the last hit.
    for (int step = 0; step <= n; ++step) {
        const int p = (fromPage + step) % n;
        const auto &cmds = m_pages[p].commands;
        const int start = step == 0 ? afterCommand + 1 : 0;
        const int end = step == n ? qMin(afterCommand + 1, int(cmds.size())) : int(cmds.size());
        for (int i = qMax(0, start); i < end; ++i) {
            QString t;
            QRectF r;
            if (textOf(cmds[i], &t, &r) && t.contains(text, cs))
                return Hit{p, i, r};
        }
    }
    return std::nullopt;
}
