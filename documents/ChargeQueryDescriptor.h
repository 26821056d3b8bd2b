#pragma once

#include "documents/BillQueryDescriptor.h"

// "收款查询" (TFrm_SS_ChargeQuery2): the receipts of v_ss_charge with their lines, audited,
// taken back and deleted, printed with a receipt style and changed in TFrm_SS_ChargeEdit1;
// a line's delivery note opens read-only. Receipts are never voided, copied or exported
// as print images.
BillQueryDescriptor ChargeQueryDescriptor();

// The receipt list's row re-read (worker thread): the receipt's row of v_ss_charge by
// chargeid, copied into the list's row.
void ReloadChargeRow(BillQueryWindow &window, qint64 chargeId, const QString &fields);

// The cell colours of the receipt query's list and line grids.
void DrawChargeQueryCell(GridCellStyle &canvas, const GridDataCell &cell);
void DrawChargeQueryLineCell(GridCellStyle &canvas, const GridDataCell &cell);
