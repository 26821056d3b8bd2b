#pragma once

#include "platform/sheet/SheetCellText.h"
#include "platform/sheet/SheetLimits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

class SheetReadProgress;
class SheetRowsBuilder;

// Walks the records of an Excel 97–2003 workbook stream (BIFF8). scan() checks the whole
// stream: the record chain, the sheets, the sizes the sheets claim, date cells whose day
// number is past the calendar's end; it learns the number formats and reads the
// shared-string table within the text limit. readCells() then gives a sheet's cells:
// texts, numbers, booleans, errors and the results of formulas, as texts by
// SheetCellText's rules. Nothing is allocated from a size the file claims. A progress is
// told how far either walk has come, and its stop ends the walk as a failure.
class BiffScanner
{
public:
    struct Sheet
    {
        QString name;
        int position = 0;   // among all sheets of the workbook, charts included
        quint32 offset = 0; // of its BOF record in the stream
    };

    bool scan(const QByteArray &stream, const SheetLimits &limits, QString *error,
              SheetReadProgress *progress = nullptr);

    // The worksheets, in the workbook's order.
    const QVector<Sheet> &sheets() const { return m_sheets; }
    bool date1904() const { return m_date1904; }
    // What the shared strings cost, counted against a sheet's text budget.
    qint64 stringBytes() const { return m_stringBytes; }

    bool readCells(int sheet, SheetRowsBuilder &builder, QString *error,
                   SheetReadProgress *progress = nullptr) const;

private:
    SheetCellText::Kind kindOfXf(int xf) const;

    QByteArray m_stream;
    QVector<Sheet> m_sheets;
    QVector<SheetCellText::Kind> m_xfKinds; // XF records in order: the kind of their format
    QStringList m_strings;                  // the shared-string table
    qint64 m_stringBytes = 0;
    bool m_date1904 = false;
};
