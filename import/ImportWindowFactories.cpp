/*
 * Registers the maker of the import window, which sets InputFlag before the window is first shown;
 * a missing member counts as 0.
 */
#include "import/ImportWindowFactories.h"

#include "core/runtime/WindowFactoryRegistry.h"
#include "import/TFrm_Clt_InputData1.h"

#include <QVariantMap>

void RegisterImportWindows(WindowFactoryRegistry &registry)
{
    registry.add(ImportWindowNames::InputData, [](QWidget *owner, const QVariantMap &members) {
        auto *window = new TFrm_Clt_InputData1(owner);
        window->InputFlag = members.value(QStringLiteral("InputFlag")).toInt();
        return window;
    });
}
