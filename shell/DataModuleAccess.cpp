/*
 * Makes the global data module on first use and reads the current grid caption from it. Both
 * functions go through Clt_DM1, so CreateDataModule has to succeed before a caption can be found.
 */
#include "shell/DataModuleAccess.h"

#include "shell/TClt_DM1.h"

#include <QCoreApplication>

bool CreateDataModule(QString *error)
{
    if (!Clt_DM1)
        new TClt_DM1(QCoreApplication::instance());
    // A module whose startup failed stays in Clt_DM1, so a second call makes no new one and
    // reports the same error.
    if (!Clt_DM1 || !Clt_DM1->startupError().isEmpty()) {
        if (error)
            *error = Clt_DM1 ? Clt_DM1->startupError() : QStringLiteral("data module not created");
        return false;
    }
    return true;
}

QString CurrentColCaption()
{
    if (!Clt_DM1 || !Clt_DM1->FDM_GridCfg.isActive() || Clt_DM1->FDM_GridCfg.isEmpty())
        return QString();
    return Clt_DM1->FDM_GridCfg.fieldValue(QStringLiteral("m_colcaption")).toString();
}
