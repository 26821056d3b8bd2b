#pragma once

#include "core/grid/GridCfgRow.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The default column settings the client ships, kept as a JSON seed (resources/gridcfg/
// s_gridcfg.json, built into the program), and the local database cltgridcfg.mdb made
// from it. The seed lists each grid's rows in display order; a row names its field and
// system caption, and takes every other setting from the seed's defaults, then the presets
// its grid and it name ("use"), then its own values.
class GridCfgSeed
{
public:
    // The seed built into the program.
    static QByteArray builtIn();

    // The rows of a seed, each grid's rows numbered m_colno 1, 2, ... in seed order. A
    // seed that is not well formed (an unknown column or preset, a value of the wrong type,
    // a row without field or caption, a grid named twice) gives nothing and the reason.
    static std::optional<QList<GridCfgRow>> parse(const QByteArray &json, QString *error = nullptr);

    // Writes a new database file holding the table s_gridcfg with the rows; yes/no columns
    // keep Access's -1 for yes and 0 for no. An existing file is replaced.
    static bool writeDatabase(const QString &file, const QList<GridCfgRow> &rows, QString *error = nullptr);

    // parse and writeDatabase in one step.
    static bool build(const QString &file, const QByteArray &json, QString *error = nullptr);
};
