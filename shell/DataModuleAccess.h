#pragma once

#include <QString>

// Makes the data module into Clt_DM1 (owned by the application); false with the reason
// when it cannot work, for the start-up's "系统启动失败！详细信息：" message.
bool CreateDataModule(QString *error);

// The m_colcaption of the column-settings row that is current in Clt_DM1->FDM_GridCfg;
// empty without a data module or a current row.
QString CurrentColCaption();
