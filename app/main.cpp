#include "app/ClientWindows.h"
#include "platform/sys/HeapTuning.h"
#include "shell/ClientMain.h"

#include <QCoreApplication>

#include <unistd.h>

int main(int argc, char **argv)
{
    TuneHeapForLargeData();
    // Qt WebEngine (the navigation page) needs shared GL contexts before the application
    // exists; its sandbox cannot run as root.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    RegisterClientWindows();
    return ClientMain(argc, argv);
}
