#pragma once

#include "platform/sheet/SheetLimits.h"
#include "platform/sheet/SheetRows.h"

#include <QString>

// Collects the cells of one sheet in any order into SheetRows, within the limits: the rows
// × columns the cells span and the bytes their texts hold. Empty texts are not stored, so
// a sheet of a million empty rows costs nothing.
class SheetRowsBuilder
{
public:
    explicit SheetRowsBuilder(const SheetLimits &limits) : m_limits(limits) {}

    // False, with the reason in error(), when the cell lies beyond the limits; the builder
    // then takes nothing more. A NUL in the text is dropped and half of a surrogate pair
    // becomes U+FFFD (a .xls keeps raw UTF-16, an .xlsx may escape either), and the cell
    // is noted as cleaned.
    bool set(int row, int column, QString text);
    // Counts texts held elsewhere for the sheet (shared strings) against the same budget.
    bool charge(qint64 bytes);

    const QString &error() const { return m_error; }
    SheetRows take();

    // Drops NUL and replaces lone surrogates by U+FFFD; true when it changed the text.
    static bool clean(QString &text);
    // What one stored text costs, roughly, in memory.
    static qint64 costOf(const QString &text) { return 32 + 2 * qint64(text.size()); }

private:
    bool fail(const QString &why);

    SheetLimits m_limits;
    SheetRows m_rows;
    qint64 m_bytes = 0;
    QString m_error;
};
