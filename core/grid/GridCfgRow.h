#pragma once

#include <QString>

// One default column-settings row of s_gridcfg: a column of a named grid (or a caption of
// a label set). Codes as the grid builders read them: d_colproperties the editor kind
// (0 text .. 9 progress bar), the footer and group kinds 0 average, 1 count, 2 maximum,
// 3 minimum, 4 none, 5 sum; positions 0 footer, 1 group row; d_popupcontrolflag 0 the
// one-level, 1 the two-level lookup panel.
struct GridCfgRow
{
    QString gridname;
    QString s_truecolname;
    QString s_bycolname;
    QString d_colcaption;
    QString m_colcaption;
    int m_colwidth = 80;
    int m_colno = 0;
    bool m_showflag = true;
    int d_colproperties = 0;
    bool d_readonly = false;
    int d_decimalplaces = 0;
    QString d_coldisplayformat;
    bool d_footer = false;
    int d_totalfooterkind = 4;
    int d_totalfooterposition = 0;
    bool d_groupfooter = false;
    int d_groupfooterkind = 4;
    int d_groupfooterposition = 0;
    int d_popupcontrolflag = 0;
};
