/*
 * A ReportWindow subclass that declares only a constructor of its own.
 */
#pragma once

#include "reports/ReportWindow.h"

// "收款明细统计".
class TFrm_RE_SS_ChargeDetail1 : public ReportWindow
{
    Q_OBJECT
public:
    explicit TFrm_RE_SS_ChargeDetail1(QWidget *owner = nullptr);
};
