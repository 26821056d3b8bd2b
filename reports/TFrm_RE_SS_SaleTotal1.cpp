/*
 * Builds the window by handing ReportWindow the SaleTotal layout and the owner.
 */
#include "reports/TFrm_RE_SS_SaleTotal1.h"

TFrm_RE_SS_SaleTotal1::TFrm_RE_SS_SaleTotal1(QWidget *owner)
    : ReportWindow(ReportWindowLayout::SaleTotal(), owner)
{
}
