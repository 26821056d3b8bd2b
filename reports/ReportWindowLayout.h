#pragma once

#include <QString>
#include <QStringList>

// What differs between the four statistics windows; everything else they share.
struct ReportWindowLayout
{
    enum class Painter
    {
        None,
        SaleDetail,   // profit, then the numeric colours
        SaleTotal,    // the total columns
        ChargeDetail, // the amount columns
    };

    QString className;       // "TFrm_RE_SS_SaleDetail1"
    QString caption;         // window and tab
    QString gridName;        // column settings of the report grid
    QString labelGridName;   // column settings the filter captions follow
    int reportflag = 0;      // 0 sales detail, 1 sales summary, 2 receipts detail, 3 receipts summary
    bool sales = true;       // the sales filter rows (else the receipt rows)
    bool summary = false;    // the server groups; the client only by year-month
    QString detailSort;      // the sort of a detail report
    QString groupBoxCaption; // CheckBox23
    bool groupBoxTicked = false;
    QString exportRight;
    bool printButton = false; // 打印: statements
    int billStates = 0;       // items of the billstate image combo; 0 for none
    Painter painter = Painter::None;
    // The radio items: caption and, per item, the detail's group column or the summary's
    // group expression.
    QStringList radioCaptions;
    QStringList radioValues;
    // Columns that repeat their note's value on each of its lines, and the note's key: their
    // sums take each note once.
    QStringList noteColumns;
    QString noteKey;

    static const ReportWindowLayout &SaleDetail();
    static const ReportWindowLayout &SaleTotal();
    static const ReportWindowLayout &ChargeDetail();
    static const ReportWindowLayout &ChargeTotal();
};
