#pragma once

#include <QString>

class HttpClient;
class MemTable;

// The save of one bill through AA_EditBill/: its header lists, whether it is audited in the
// same step, and its changed lines. The two bill editors fill it in and post it from their
// save worker.
class BillEditRequest
{
public:
    int billflag = 0;    // 0 delivery note, 1 receipt
    bool isNew = true;   // a new bill: updateflag 1
    int tbid = 0;        // the saved bill's key; 0 for a new one
    QString masterpk;    // saleid, chargeid
    QString fields;      // a new bill's column list
    QString values;      // its value list, or a saved bill's SET list
    int passflag = 0;    // 1: audited in the same step
    QString billid;      // the number typed for a new bill; "" lets the server number it
    QString detailTable; // ss_saledetail, ss_chargedetail
    QString detailKey;   // saledetailid, chargedetailid

    // The request of a delivery note (billflag 0) or a receipt (1): its key and line names.
    static BillEditRequest forBill(int billflag, bool isNew, int tbid);

    // Posts the bill with the lines' changes: the reply's msg, or the failure text ("保存失败！",
    // "审核失败！" when audited) when the lines cannot be packed or no reply comes. A new bill's
    // key from the reply lands in newId.
    QString post(HttpClient &client, const MemTable &lines, int &newId) const;
};
