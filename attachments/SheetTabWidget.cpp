#include "attachments/SheetTabWidget.h"

#include "attachments/SheetTabBar.h"

SheetTabWidget::SheetTabWidget(QWidget *parent) : QTabWidget(parent), m_bar(new SheetTabBar(this))
{
    setTabBar(m_bar);
}

void SheetTabWidget::beginChange()
{
    // Out of sight, the tab widget does not lay itself out at each page either.
    m_wasHidden = isHidden();
    hide();
    m_bar->hold();
}

void SheetTabWidget::endChange()
{
    m_bar->release();
    setHidden(m_wasHidden);
}
