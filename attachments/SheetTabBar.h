#pragma once

#include <QSize>
#include <QTabBar>
#include <QVector>

// The tab bar of a workbook's sheets. A QTabBar lays all its tabs out at each one inserted,
// measuring every tab again: a workbook of a thousand sheets cost half a second in that
// alone. While held, each tab is measured once; let go, the bar measures all afresh and is
// laid out once.
class SheetTabBar : public QTabBar
{
    Q_OBJECT
public:
    using QTabBar::QTabBar;

    void hold();
    void release();

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;

private:
    bool m_held = false;
    // By tab, while held; an invalid size: not measured yet.
    mutable QVector<QSize> m_hints;
    mutable QVector<QSize> m_minimumHints;
};
