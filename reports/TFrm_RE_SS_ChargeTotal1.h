/*
 * Gives ReportWindow a distinct class whose only addition is its constructor.
 */
#pragma once

#include "reports/ReportWindow.h"

// "收款汇总统计".
class TFrm_RE_SS_ChargeTotal1 : public ReportWindow
{
    Q_OBJECT
public:
    explicit TFrm_RE_SS_ChargeTotal1(QWidget *owner = nullptr);
};
