/*
 * Ties each settings window name to a factory that creates a new window for the given owner.
 */
#include "shell/SettingsWindowFactories.h"

#include "core/runtime/WindowFactoryRegistry.h"
#include "shell/TFrm_About.h"
#include "shell/TFrm_Clt_MyCfg.h"
#include "shell/TFrm_Clt_SysCfg.h"
#include "shell/TFrm_Clt_UserChangePWD.h"

// The factories ignore the variant map, so parameters passed when opening one of these windows
// have no effect. A new settings window needs its name and its entry here.
void RegisterSettingsWindows(WindowFactoryRegistry &registry)
{
    registry.add(SettingsWindowNames::SysCfg,
                 [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_SysCfg(owner); });
    registry.add(SettingsWindowNames::MyCfg,
                 [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_MyCfg(owner); });
    registry.add(SettingsWindowNames::UserChangePWD,
                 [](QWidget *owner, const QVariantMap &) { return new TFrm_Clt_UserChangePWD(owner); });
    registry.add(SettingsWindowNames::About,
                 [](QWidget *owner, const QVariantMap &) { return new TFrm_About(owner); });
}
