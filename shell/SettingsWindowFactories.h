#pragma once

#include <QString>

class WindowFactoryRegistry;

// The class names under which the settings, password and about windows are made through
// WindowFactoryRegistry, and their registration (app/ calls it at start; tests too).
namespace SettingsWindowNames {
inline const QString SysCfg = QStringLiteral("TFrm_Clt_SysCfg");
inline const QString MyCfg = QStringLiteral("TFrm_Clt_MyCfg");
inline const QString UserChangePWD = QStringLiteral("TFrm_Clt_UserChangePWD");
inline const QString About = QStringLiteral("TFrm_About");
} // namespace SettingsWindowNames

void RegisterSettingsWindows(WindowFactoryRegistry &registry);
