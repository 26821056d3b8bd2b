#pragma once

#include <QString>

// Opens the column-settings dialog of a grid, after the right "0102603"; true when the
// caller must rebuild its columns and reload its rows.
bool OpenGridCfg(const QString &gridName);
