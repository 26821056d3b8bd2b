/*
 * Lays buttons, gaps and stretches out in one horizontal row, in the order of the add calls.
 */
#include "attachments/AttachmentToolBar.h"

#include <QHBoxLayout>
#include <QToolButton>

AttachmentToolBar::AttachmentToolBar(QWidget *parent) : QWidget(parent), m_layout(new QHBoxLayout(this))
{
    setObjectName(QStringLiteral("ToolBar1"));
    m_layout->setContentsMargins(6, 3, 6, 3);
}

// The bar is the button's parent and deletes it, so the returned pointer must not be used once the
// bar is gone.
QToolButton *AttachmentToolBar::addButton(const char *objectName, const QString &text)
{
    auto *b = new QToolButton(this);
    b->setObjectName(QLatin1String(objectName));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    b->setMinimumHeight(30);
    m_layout->addWidget(b);
    return b;
}

void AttachmentToolBar::addSpacing(int width)
{
    m_layout->addSpacing(width);
}

void AttachmentToolBar::addStretch()
{
    m_layout->addStretch(1);
}
