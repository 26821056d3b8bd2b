#pragma once

#include "staff/FixedListWindow.h"

// "记事本": the operator's own notes and the other operators' shared ones, newest first,
// with the focused note's content below the grid; only its writer changes or deletes a note.
class TFrm_Clt_NoteList : public FixedListWindow
{
    Q_OBJECT
public:
    explicit TFrm_Clt_NoteList(QWidget *owner = nullptr);

protected:
    FixedRecordEditor *createEditor() override;
    void FormShow() override;
    void resizeEvent(QResizeEvent *event) override;
};
