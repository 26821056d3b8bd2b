#pragma once

#include <functional>

class QWidget;
class ReportEngine;

// Where the print engine opens its modal windows: the preview of the prepared pages and the
// template designer. The defaults open the engine's preview and the report designer; tests
// put in their own to see what would have opened. UI thread only.
struct PrintOutputHooks
{
    std::function<void(ReportEngine &engine, QWidget *parent)> showPreview;
    std::function<void(ReportEngine &engine, QWidget *parent)> openDesigner;

    static PrintOutputHooks &instance();
    void reset(); // back to the defaults
};
