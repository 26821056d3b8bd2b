/*
 * Lays out bar codes with libzint and fits them into a box for drawing. encode() picks the zint
 * symbology, runs the encoder once or twice and copies rectangles and texts into a Symbol, so
 * nothing owned by zint outlives the call. place() then needs only that Symbol: it scales it to
 * the box and builds the draw command. A failed encode leaves a reason in the Symbol and its size
 * empty, for which place() returns a command without bars.
 */
#include "platform/report/BarcodeRenderer.h"

#include <QFontMetricsF>

#include <zint.h>

#include <memory>

namespace {

struct Choice
{
    int symbology;
    bool twoD;
};

// EAN data of full length already ends in its check digit, so the _CHK variant verifies it: 13
// digits for EAN-13, 8 for EAN-8. With one digit fewer, zint works out the check digit itself.
Choice zintSymbology(ReportBarcode::Symbology s, const QString &data)
{
    using S = ReportBarcode::Symbology;
    switch (s) {
    case S::Code128:
        return {BARCODE_CODE128, false};
    case S::Ean13:
        return {data.size() == 13 ? BARCODE_EANX_CHK : BARCODE_EANX, false};
    case S::Ean8:
        return {data.size() == 8 ? BARCODE_EANX_CHK : BARCODE_EANX, false};
    case S::QrCode:
        return {BARCODE_QRCODE, true};
    case S::Code39:
        return {BARCODE_CODE39, false};
    case S::UpcA:
        return {BARCODE_UPCA, false};
    case S::DataMatrix:
        return {BARCODE_DATAMATRIX, true};
    // Not flagged as two-dimensional, so place() stretches it to the box on both axes; encode()
    // keeps it out of the second pass by its symbology.
    case S::Pdf417:
        return {BARCODE_PDF417, false};
    }
    return {BARCODE_CODE128, false};
}

} // namespace

BarcodeRenderer::Symbol BarcodeRenderer::encode(ReportBarcode::Symbology symbology, const QString &data,
                                                bool showText, double aspect)
{
    Symbol out;
    if (data.isEmpty()) {
        out.error = QStringLiteral("no data");
        return out;
    }
    const Choice c = zintSymbology(symbology, data);
    out.twoDimensional = c.twoD;
    std::unique_ptr<zint_symbol, void (*)(zint_symbol *)> sym(ZBarcode_Create(), ZBarcode_Delete);
    if (!sym) {
        out.error = QStringLiteral("out of memory");
        return out;
    }
    // The data goes in as UTF-8, with its length counted in bytes rather than characters.
    sym->symbology = c.symbology;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = showText && !c.twoD ? 1 : 0;
    const QByteArray utf8 = data.toUtf8();
    const auto *bytes = reinterpret_cast<const unsigned char *>(utf8.constData());
    int rc = ZBarcode_Encode_and_Buffer_Vector(sym.get(), bytes, int(utf8.size()), 0);
    // The first pass supplies the measures for the second. Results below ZINT_ERROR include
    // warnings, which still give a usable symbol; with aspect 0 zint's own bar height stays.
    if (rc < ZINT_ERROR && sym->vector && !c.twoD && aspect > 0 && c.symbology != BARCODE_PDF417) {
        // Again with bars as tall as the box asks for.
        const float textZone = sym->vector->height - sym->height;
        // The lower limit keeps bars visible in a very flat box: width 200, aspect 0.1 and a text
        // zone of 18 leave 2, which becomes 5.
        const float bars = qMax(5.0f, float(sym->vector->width * aspect) - textZone);
        sym.reset(ZBarcode_Create());
        if (!sym) {
            out.error = QStringLiteral("out of memory");
            return out;
        }
        // The symbol is a new one, so each option of the first pass has to be set again.
        sym->symbology = c.symbology;
        sym->input_mode = UNICODE_MODE;
        sym->show_hrt = showText ? 1 : 0;
        sym->height = bars;
        rc = ZBarcode_Encode_and_Buffer_Vector(sym.get(), bytes, int(utf8.size()), 0);
    }
    if (rc >= ZINT_ERROR || !sym->vector) {
        out.error = QString::fromUtf8(sym->errtxt);
        // A failure must leave a non-empty error, since that is how callers recognise it.
        if (out.error.isEmpty())
            out.error = QStringLiteral("cannot encode");
        return out;
    }
    const zint_vector *v = sym->vector;
    out.size = QSizeF(v->width, v->height);
    for (const zint_vector_rect *r = v->rectangles; r; r = r->next) {
        if (r->colour == 8) // white spaces inside some symbols
            continue;
        out.bars.push_back(QRectF(r->x, r->y, r->width, r->height));
    }
    for (const zint_vector_string *s = v->strings; s; s = s->next) {
        Text t;
        t.pos = QPointF(s->x, s->y);
        t.size = s->fsize;
        t.halign = s->halign;
        t.text = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        out.texts.push_back(t);
    }
    return out;
}

BarsCommand BarcodeRenderer::place(const Symbol &symbol, const QRectF &box, const QColor &color, QFont font,
                                   double fontSize)
{
    BarsCommand cmd;
    cmd.rect = box;
    cmd.color = color;
    if (symbol.size.isEmpty())
        return cmd;
    double sx = box.width() / symbol.size.width();
    double sy = box.height() / symbol.size.height();
    double ox = box.left(), oy = box.top();
    if (symbol.twoDimensional) {
        // The smaller scale serves both axes, and the spare room is split evenly. A 50 x 50 symbol
        // in a 200 x 100 box has scales 4 and 2; it is drawn at 2, moved 50 to the right and 0
        // down.
        const double s = qMin(sx, sy);
        ox += (box.width() - symbol.size.width() * s) / 2;
        oy += (box.height() - symbol.size.height() * s) / 2;
        sx = sy = s;
    }
    cmd.bars.reserve(symbol.bars.size());
    for (const QRectF &r : symbol.bars)
        cmd.bars.push_back(QRectF(ox + r.x() * sx, oy + r.y() * sy, r.width() * sx, r.height() * sy));
    if (!symbol.texts.isEmpty()) {
        // Our fonts run larger than the OCR-B that the symbol's text sizes assume.
        const double size = fontSize > 0 ? fontSize : symbol.texts.first().size * qMin(sx, sy) * 0.8;
        // At least 1, because setPixelSize() does not accept zero.
        font.setPixelSize(qMax(1, int(size + 0.5)));
        font.setHintingPreference(QFont::PreferNoHinting);
        cmd.font = font;
        const QFontMetricsF fm(font);
        for (const Text &t : symbol.texts) {
            const double w = fm.horizontalAdvance(t.text);
            // Turns the anchor into the text's left end: for an anchor at 100 and a text 30 wide,
            // x is 85 when centred, 70 when right-aligned and 100 otherwise.
            double x = ox + t.pos.x() * sx;
            if (t.halign == 0)
                x -= w / 2;
            else if (t.halign == 2)
                x -= w;
            cmd.texts.push_back({QPointF(x, oy + t.pos.y() * sy), t.text});
        }
    }
    return cmd;
}
