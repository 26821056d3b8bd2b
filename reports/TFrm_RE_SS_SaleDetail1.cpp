/*
 * Configures the shared ReportWindow through the SaleDetail layout, with no further code.
 */
#include "reports/TFrm_RE_SS_SaleDetail1.h"

TFrm_RE_SS_SaleDetail1::TFrm_RE_SS_SaleDetail1(QWidget *owner)
    : ReportWindow(ReportWindowLayout::SaleDetail(), owner)
{
}
