#pragma once

// Fills the window-factory registry and the cross-layer hooks with the windows and steps
// of every layer, before the start-up runs.
void RegisterClientWindows();
