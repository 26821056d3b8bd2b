/*
 * Declares a report window that adds only its constructor to ReportWindow.
 */
#pragma once

#include "reports/ReportWindow.h"

// "送货明细统计".
class TFrm_RE_SS_SaleDetail1 : public ReportWindow
{
    Q_OBJECT
public:
    explicit TFrm_RE_SS_SaleDetail1(QWidget *owner = nullptr);
};
