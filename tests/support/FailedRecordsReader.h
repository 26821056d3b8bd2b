/*
 * Create the reader before the action that opens the dialog; its callback stores the text, then
 * rejects the dialog.
 */
#pragma once

#include "core/frames/TFrm_Clt_ShowBillInfo.h"
#include "tests/support/ModalDriver.h"

#include <QPlainTextEdit>

// Reads and closes the failed-records dialog when it comes up.
class FailedRecordsReader
{
public:
    FailedRecordsReader()
        : m_driver([this](TFrm_Clt_ShowBillInfo *d) {
              m_text = d->Memo1->toPlainText();
              d->reject();
          })
    {
    }
    bool seen() const { return m_driver.runs() > 0; }
    QString text() const { return m_text; }

private:
    // Declared before m_driver, whose callback writes to it, so it outlives the driver.
    QString m_text;
    ModalDriver<TFrm_Clt_ShowBillInfo> m_driver;
};
