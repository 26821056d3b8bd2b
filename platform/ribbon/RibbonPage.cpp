/*
 * Lays the groups of a page out in a row that ends in a stretch, which keeps them at the left; new
 * groups and their separator lines go in before it.
 */
#include "platform/ribbon/RibbonPage.h"

#include "platform/ribbon/RibbonGroup.h"

#include <QFrame>
#include <QHBoxLayout>

RibbonPage::RibbonPage(const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption), m_row(new QHBoxLayout(this))
{
    m_row->setContentsMargins(2, 0, 2, 0);
    m_row->setSpacing(2);
    m_row->addStretch(1);
}

RibbonGroup *RibbonPage::addGroup(const QString &caption)
{
    const int at = m_row->count() - 1; // before the stretch
    if (!m_groups.isEmpty()) {
        auto *line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        m_row->insertWidget(at, line);
    }
    auto *group = new RibbonGroup(caption, this);
    // Counted again because a separator line may have moved the stretch one place on.
    m_row->insertWidget(m_row->count() - 1, group);
    m_groups.append(group);
    return group;
}
