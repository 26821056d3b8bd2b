#pragma once

#include "staff/FixedListWindow.h"

// "部门目录": every department, in use or stopped, by name.
class TFrm_Clt_DepartmentList : public FixedListWindow
{
    Q_OBJECT
public:
    explicit TFrm_Clt_DepartmentList(QWidget *owner = nullptr);

protected:
    FixedRecordEditor *createEditor() override;
};
