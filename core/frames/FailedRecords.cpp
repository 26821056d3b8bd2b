/*
 * Gathers failure lines into one text that show passes to ShowFailedRecords; row 3 with reason X
 * adds "序号3：X" and CR LF.
 */
#include "core/frames/FailedRecords.h"

#include "core/frames/TFrm_Clt_ShowBillInfo.h"

void FailedRecords::addRow(int rowNumber, const QString &reason)
{
    addLine(QStringLiteral("序号") + QString::number(rowNumber) + QStringLiteral("：") + reason);
}

void FailedRecords::addLine(const QString &line)
{
    m_text += line + QStringLiteral("\r\n");
}

void FailedRecords::show(QWidget *owner) const
{
    ShowFailedRecords(owner, m_text);
}
