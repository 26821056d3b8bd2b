#pragma once

#include <QString>

class WindowFactoryRegistry;

// The class name under which the import window is made through WindowFactoryRegistry, and
// its registration (app/ calls it at start; tests too). The opener's InputFlag member is
// set on the new window.
namespace ImportWindowNames {
inline const QString InputData = QStringLiteral("TFrm_Clt_InputData1");
} // namespace ImportWindowNames

void RegisterImportWindows(WindowFactoryRegistry &registry);
