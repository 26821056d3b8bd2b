#pragma once

#include "platform/report/ReportDrawCommand.h"

#include <QSizeF>
#include <QVector>

// One page of a prepared report: its paper size in pixels at 96 dpi and what is drawn.
struct PreparedPage
{
    QSizeF size;
    QVector<ReportDrawCommand> commands;

    QSizeF sizeMm() const { return size * (25.4 / 96.0); }
};
