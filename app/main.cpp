/*
 * Tunes the heap and registers the windows before ClientMain takes over.
 */
#include "app/ClientWindows.h"
#include "platform/sys/HeapTuning.h"
#include "shell/ClientMain.h"

int main(int argc, char **argv)
{
    TuneHeapForLargeData();
    RegisterClientWindows();
    return ClientMain(argc, argv);
}
