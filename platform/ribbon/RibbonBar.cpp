#include "platform/ribbon/RibbonBar.h"

#include "platform/ribbon/RibbonPage.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>

RibbonBar::RibbonBar(QWidget *parent)
    : QWidget(parent), m_appButton(new QToolButton(this)), m_appMenu(new QMenu(this)),
      m_tabs(new QTabWidget(this))
{
    setObjectName(QStringLiteral("RibbonBar"));
    m_appButton->setObjectName(QStringLiteral("applicationButton"));
    m_appMenu->setObjectName(QStringLiteral("applicationMenu"));
    m_appButton->setMenu(m_appMenu);
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    m_appButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QFont bold = m_appButton->font();
    bold.setBold(true);
    m_appButton->setFont(bold);

    m_tabs->setObjectName(QStringLiteral("ribbonTabs"));
    m_tabs->setDocumentMode(true);
    // The application button stands in the row of the tab captions, left of them. The tab
    // widget keeps the room its size hint asks for: a least width beyond that would make
    // the button cover the first tab.
    m_tabs->setCornerWidget(m_appButton, Qt::TopLeftCorner);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    // As high as the tallest page wants, so that no group caption loses its bottom.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMinimumHeight(118);
}

void RibbonBar::setApplicationButtonText(const QString &text)
{
    m_appButton->setText(text);
}

RibbonPage *RibbonBar::addPage(const QString &caption)
{
    auto *page = new RibbonPage(caption, m_tabs);
    m_tabs->addTab(page, caption);
    m_pages.append(page);
    return page;
}

int RibbonBar::currentPage() const
{
    return m_tabs->currentIndex();
}

void RibbonBar::setCurrentPage(int index)
{
    m_tabs->setCurrentIndex(index);
}
