#pragma once

#include "platform/grid/GridStyle.h"

class DataGrid;

// The shared grid styles of the data module's style repository (cxStyleRepository1):
// Tahoma, 15-pixel characters; content on the window colour, odd rows on the tooltip
// background, selection yellow with maroon bold text, footer red bold, group rows blue
// bold, group summaries fuchsia bold on light yellow.
const GridStyleSet &SharedGridStyles();

// Gives the view the shared styles, the session's empty-grid text (EmptyGridText) and the
// program's number texts. Every grid view gets it when its window is created.
void ApplyGridStyles(DataGrid *view);
