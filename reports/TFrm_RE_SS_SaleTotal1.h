/*
 * Declares a ReportWindow subclass with no state or overrides of its own.
 */
#pragma once

#include "reports/ReportWindow.h"

// "送货汇总统计".
class TFrm_RE_SS_SaleTotal1 : public ReportWindow
{
    Q_OBJECT
public:
    explicit TFrm_RE_SS_SaleTotal1(QWidget *owner = nullptr);
};
