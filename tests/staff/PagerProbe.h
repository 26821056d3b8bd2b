#pragma once

#include "core/frames/ListPager.h"

#include <QLabel>
#include <QStringList>
#include <QToolButton>

// What a list's pager shows: which of 首页, 上一页, 下一页, 尾页, 全部 are enabled, as five
// letters ("00111"), and its three status texts.
inline QString EnabledPagerButtons(const ListPager *pager)
{
    QString out;
    for (QToolButton *b :
         {pager->SpBtFirst, pager->SpBtPrior, pager->SpBtNext, pager->SpBtLast, pager->SpBtAll})
        out += b->isEnabled() ? u'1' : u'0';
    return out;
}

inline QStringList PagerStatusTexts(const ListPager *pager)
{
    return {pager->StatusPanel(0)->text(), pager->StatusPanel(1)->text(), pager->StatusPanel(2)->text()};
}
