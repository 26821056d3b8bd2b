/*
 * Checks how DrawNumericCell restyles a grid cell from its field name and value. A table pairs
 * fields and values with the text colour and boldness expected, and each row starts from a fresh
 * style and cell, so no row depends on another. A second test swaps the quantity colour in the
 * shared session, which is where the function takes it from, and puts it back.
 */
#include "core/grid/GridNumericCell.h"
#include "core/session/Session.h"

#include <gtest/gtest.h>

namespace {

struct NumericCellCase
{
    const char *field;
    QVariant value;
    QColor color; // invalid: unchanged
    bool bold;
};

TEST(DrawNumericCell, ColoursByFieldAndValue)
{
    const QColor grey(128, 128, 128);
    const QColor blue(0, 0, 255), red(255, 0, 0), orange(255, 140, 26), pink(255, 53, 154);
    const NumericCellCase cases[] = {
        {"qty", 0.0, grey, false},
        {"qty", 0, grey, false},
        {"qty", 5.0, blue, true},
        {"qty", QVariant(), blue, true}, // a null quantity is not "0"
        {"qty", -2.5, blue, true},
        {"price", 12.5, red, true},
        {"price", 0.0, grey, false},
        {"amt", 100.0, orange, true},
        {"costprice", 3.0, pink, true},
        {"costamt", 5.0, QColor(), false},
        {"costamt", 0.0, grey, false},
        {"by_totalamt", 0.0, grey, false},
        {"fuserdef6", 0.0, grey, false},
        {"d_t_fuserdef3", 0.0, grey, false},
        {"d_t_fuserdef4", 0.0, QColor(), false},
        {"by_smsqty", 0.0, grey, false},
        {"Qty", 0.0, QColor(), false}, // names compare exactly
        {"QTY", 5.0, QColor(), false},
        {"billcode", 0.0, QColor(), false},
        {"qty", QStringLiteral("0"), grey, false},
        {"qty", 0.001, blue, true},
    };
    for (const NumericCellCase &c : cases) {
        GridCellStyle style;
        // Italic and black are marks to be changed or kept: a row with a bold colour must lose the
        // italic, a grey or unmatched one must still have it.
        style.font.setItalic(true);
        style.text = Qt::black;
        GridDataCell cell;
        cell.fieldName = QString::fromLatin1(c.field);
        cell.value = c.value;
        DrawNumericCell(style, cell);
        const std::string what = std::string(c.field) + " " + c.value.toString().toStdString();
        EXPECT_EQ(style.text, c.color.isValid() ? c.color : QColor(Qt::black)) << what;
        EXPECT_EQ(style.font.bold(), c.bold) << what;
        // Bold and nothing else; grey keeps the style it had.
        EXPECT_EQ(style.font.italic(), !c.bold) << what;
    }
}

TEST(DrawNumericCell, TakesTheSessionColours)
{
    Session &s = session();
    const QColor saved = s.ColorQty;
    s.ColorQty = QColor(1, 2, 3);
    GridCellStyle style;
    GridDataCell cell;
    cell.fieldName = QStringLiteral("qty");
    cell.value = 7;
    DrawNumericCell(style, cell);
    EXPECT_EQ(style.text, QColor(1, 2, 3));
    // The session outlives this test and the table above expects quantities in blue, so the colour
    // must go back. EXPECT instead of ASSERT before it lets this line run even after a mismatch.
    s.ColorQty = saved;
}

} // namespace
