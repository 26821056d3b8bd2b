#pragma once

#include "staff/FixedListWindow.h"

// "内部公告": every notice, newest first, whatever its period, with the focused notice's
// content below the grid; only its publisher changes or deletes a notice.
class TFrm_Clt_CallboardList : public FixedListWindow
{
    Q_OBJECT
public:
    explicit TFrm_Clt_CallboardList(QWidget *owner = nullptr);

protected:
    FixedRecordEditor *createEditor() override;
    void FormShow() override;
    void resizeEvent(QResizeEvent *event) override;
};
