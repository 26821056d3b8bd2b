#include "platform/ribbon/RibbonGroup.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

RibbonGroup::RibbonGroup(const QString &caption, QWidget *parent)
    : QWidget(parent), m_row(new QHBoxLayout), m_caption(new QLabel(caption, this))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 0);
    column->setSpacing(0);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(1);
    column->addLayout(m_row, 1);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setObjectName(QStringLiteral("groupCaption"));
    // A blank caption keeps its line, so that every group has the same height.
    m_caption->setMinimumHeight(m_caption->fontMetrics().height());
    column->addWidget(m_caption);
}

QString RibbonGroup::caption() const
{
    return m_caption->text();
}

QToolButton *RibbonGroup::makeButton(QAction *action)
{
    auto *button = new QToolButton(this);
    button->setDefaultAction(action);
    button->setObjectName(action->objectName());
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    button->setIconSize(QSize(32, 32));
    button->setMinimumWidth(56);
    button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_row->addWidget(button);
    m_buttons.append(button);
    return button;
}

QToolButton *RibbonGroup::addButton(QAction *action)
{
    return makeButton(action);
}

QToolButton *RibbonGroup::addMenuButton(QAction *action, QMenu *menu)
{
    QToolButton *button = makeButton(action);
    // The menu stays the button's own: made the action's menu, its enabled state would
    // drive the action's (a menu re-enabled with its window enables the action again).
    button->setMenu(menu);
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}
