/*
 * Drives a progress bar and a speed label as one panel: start() empties and shows them,
 * setProgress() moves the bar, end() hides everything.
 */
#include "attachments/AttachmentProgressPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>

#include <limits>

AttachmentProgressPanel::AttachmentProgressPanel(QWidget *parent)
    : QWidget(parent), m_bar(new QProgressBar(this)), m_speed(new QLabel(this))
{
    setObjectName(QStringLiteral("PL_Progress"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    m_bar->setObjectName(QStringLiteral("PB_Progress"));
    m_bar->setTextVisible(false);
    m_speed->setObjectName(QStringLiteral("LB_Progress"));
    m_speed->setStyleSheet(QStringLiteral("color: green;"));
    m_speed->setMinimumWidth(90);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_speed);
    hide();
}

void AttachmentProgressPanel::start(qint64 maximum)
{
    m_speed->clear();
    m_speed->show();
    // Differs from any positive maximum, so the next call sets a fresh range and puts the bar at
    // 0.
    m_bar->setRange(0, 0);
    setProgress(0, maximum);
    m_bar->show();
    show();
}

void AttachmentProgressPanel::end()
{
    m_speed->clear();
    m_speed->hide();
    m_bar->hide();
    hide();
}

void AttachmentProgressPanel::setProgress(qint64 done, qint64 total)
{
    // The bar counts in int. A total of 3221225472 bytes is therefore shown as 3145728 kilobytes,
    // with the done count divided the same way.
    const bool large = total > std::numeric_limits<int>::max();
    const int max = int(std::max<qint64>(large ? total / 1024 : total, 0));
    if (m_bar->maximum() != max)
        m_bar->setRange(0, max);
    m_bar->setValue(int(std::clamp<qint64>(large ? done / 1024 : done, 0, max)));
}
