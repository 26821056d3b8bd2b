/*
 * Keeps the replaceable functions that open the preview and the designer. The shared instance runs
 * reset() when first used, so both are callable from the start, and a later reset() drops any
 * replacements.
 */
#include "printing/PrintOutputHooks.h"

#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"

namespace {

void defaultPreview(ReportEngine &engine, QWidget *parent)
{
    engine.showPreparedReport(parent);
}

void defaultDesigner(ReportEngine &engine, QWidget *parent)
{
    ReportDesigner designer(engine, parent);
    designer.exec();
}

} // namespace

PrintOutputHooks &PrintOutputHooks::instance()
{
    static PrintOutputHooks hooks = [] {
        PrintOutputHooks h;
        h.reset();
        return h;
    }();
    return hooks;
}

void PrintOutputHooks::reset()
{
    showPreview = defaultPreview;
    openDesigner = defaultDesigner;
}
