/*
 * Sets up a ReportWindow with the ChargeDetail layout, adding nothing else.
 */
#include "reports/TFrm_RE_SS_ChargeDetail1.h"

TFrm_RE_SS_ChargeDetail1::TFrm_RE_SS_ChargeDetail1(QWidget *owner)
    : ReportWindow(ReportWindowLayout::ChargeDetail(), owner)
{
}
