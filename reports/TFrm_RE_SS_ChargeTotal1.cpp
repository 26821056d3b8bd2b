/*
 * Hands the ChargeTotal layout to ReportWindow and adds no behaviour.
 */
#include "reports/TFrm_RE_SS_ChargeTotal1.h"

TFrm_RE_SS_ChargeTotal1::TFrm_RE_SS_ChargeTotal1(QWidget *owner)
    : ReportWindow(ReportWindowLayout::ChargeTotal(), owner)
{
}
