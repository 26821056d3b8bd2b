#pragma once

#include "core/grid/GridBuildOptions.h"

#include <QString>

// The grid options of the windows whose grids are built from column settings, by the
// window's class name and its grid: 0 the list grid, 1 the line grid (a window with one
// grid takes the same options for either). An unknown window gets default options with no
// grid name. The value lists carry pictures: UI thread.
GridBuildOptions WindowGridOptions(const QString &window, int grid = 0);
