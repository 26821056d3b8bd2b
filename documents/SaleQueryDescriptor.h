#pragma once

#include "documents/BillQueryDescriptor.h"

// "送货查询" (TFrm_SS_SaleQuery1): the delivery notes of v_ss_sale with their lines, audited,
// voided and deleted, printed, exported as print images, copied into a new note and
// changed in TFrm_AA_ModalEdit1.
BillQueryDescriptor SaleQueryDescriptor();

// The note list's row re-read (worker thread): the note's row of v_ss_sale by saleid,
// copied into the list's row.
void ReloadSaleRow(BillQueryWindow &window, qint64 saleId, const QString &fields);

// The list grid's cell colours of the delivery-note query.
void DrawSaleQueryCell(GridCellStyle &canvas, const GridDataCell &cell);
