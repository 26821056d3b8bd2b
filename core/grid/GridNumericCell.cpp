/*
 * Decides the look of a number cell from its field name and the text of its value. DrawNumericCell
 * gets that text from NumericCellText, then either gives one of four main fields its session
 * colour in bold, or greys a "0" in a known field. Other cells keep the style they came with.
 */
#include "core/grid/GridNumericCell.h"

#include "core/numbers/NumberText.h"
#include "core/session/Session.h"

#include <QSet>

namespace {

const QSet<QString> &zeroGreyFields()
{
    // Built on the first call and shared afterwards; the loops add fuserdef1 to fuserdef6 and
    // d_t_fuserdef1 to d_t_fuserdef3.
    static const QSet<QString> fields = [] {
        QSet<QString> s{
            QStringLiteral("qty"),        QStringLiteral("price"),       QStringLiteral("costprice"),
            QStringLiteral("amt"),        QStringLiteral("costamt"),     QStringLiteral("profit"),
            QStringLiteral("barcodecnt"), QStringLiteral("startqty"),    QStringLiteral("endqty"),
            QStringLiteral("gtrate"),     QStringLiteral("dfrate"),      QStringLiteral("by_t_amt"),
            QStringLiteral("by_xm_amt"),  QStringLiteral("by_bj_amt"),   QStringLiteral("by_zn_amt"),
            QStringLiteral("by_dk_amt"),  QStringLiteral("by_yh_amt"),   QStringLiteral("by_ys_amt"),
            QStringLiteral("by_ss_amt"),  QStringLiteral("yjamt"),       QStringLiteral("ysamt"),
            QStringLiteral("qkamt"),      QStringLiteral("marea"),       QStringLiteral("by_marea"),
            QStringLiteral("by_yjamt"),   QStringLiteral("by_totalamt"),
        };
        for (int i = 1; i <= 6; ++i)
            s.insert(QStringLiteral("fuserdef%1").arg(i));
        for (int i = 1; i <= 3; ++i)
            s.insert(QStringLiteral("d_t_fuserdef%1").arg(i));
        return s;
    }();
    return fields;
}

} // namespace

QString NumericCellText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // Only floating-point values get the general form. A value held as the text "0.00" stays
    // "0.00" and so does not count as zero.
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return NumberText::general(value.toDouble());
    default:
        return value.toString();
    }
}

void DrawNumericCell(GridCellStyle &canvas, const GridDataCell &cell)
{
    const QString &field = cell.fieldName;
    const QString text = NumericCellText(cell.value);
    // A null value gives "", which is not "0", so it takes the non-zero branch.
    const bool zero = text == QLatin1String("0");
    if (!zero) {
        const Session &s = session();
        const QColor *colour = nullptr;
        if (field == QLatin1String("qty"))
            colour = &s.ColorQty;
        else if (field == QLatin1String("price"))
            colour = &s.ColorPrice;
        else if (field == QLatin1String("costprice"))
            colour = &s.ColorCostPrice;
        else if (field == QLatin1String("amt"))
            colour = &s.ColorAmt;
        if (colour) {
            canvas.text = *colour;
            // Bold and nothing else.
            canvas.font.setBold(true);
            canvas.font.setItalic(false);
            canvas.font.setUnderline(false);
            canvas.font.setStrikeOut(false);
        }
        return;
    }
    // Only a "0" gets here. The "_smsqty" test matches anywhere in the name, so "a_smsqty1" turns
    // grey too, while the listed names must match whole.
    if (zeroGreyFields().contains(field) || field.contains(QLatin1String("_smsqty")))
        canvas.text = QColor(128, 128, 128);
}
