/*
 * Remembers tab sizes between hold() and release(), so that each tab is measured once however
 * often the bar asks.
 */
#include "attachments/SheetTabBar.h"

#include <functional>

namespace {
QSize sheetTabHint(QVector<QSize> &hints, int index, const std::function<QSize()> &measure)
{
    if (index < 0)
        return measure();
    if (hints.size() <= index)
        hints.resize(index + 1);
    // Resizing fills the list with invalid sizes, which mark tabs not measured yet.
    if (!hints.at(index).isValid())
        hints[index] = measure();
    return hints.at(index);
}
} // namespace

void SheetTabBar::hold()
{
    m_held = true;
    m_hints.clear();
    m_minimumHints.clear();
}

void SheetTabBar::release()
{
    // The flag and the remembered sizes must go before the text is set, or the new layout would
    // use the old sizes.
    m_held = false;
    m_hints.clear();
    m_minimumHints.clear();
    // Any change of a tab has the bar measured and laid out again.
    if (count() > 0)
        setTabText(0, tabText(0));
}

QSize SheetTabBar::tabSizeHint(int index) const
{
    if (!m_held)
        return QTabBar::tabSizeHint(index);
    return sheetTabHint(m_hints, index, [this, index] { return QTabBar::tabSizeHint(index); });
}

QSize SheetTabBar::minimumTabSizeHint(int index) const
{
    if (!m_held)
        return QTabBar::minimumTabSizeHint(index);
    return sheetTabHint(m_minimumHints, index, [this, index] { return QTabBar::minimumTabSizeHint(index); });
}
