#include "platform/report/PageRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QPen penFor(const QColor &color, double width, ReportFrame::Style style)
{
    QPen pen(color.isValid() ? color : QColor(Qt::black));
    pen.setWidthF(width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    switch (style) {
    case ReportFrame::Style::Dash:
        pen.setStyle(Qt::DashLine);
        break;
    case ReportFrame::Style::Dot:
        pen.setStyle(Qt::DotLine);
        break;
    default:
        pen.setStyle(Qt::SolidLine);
        break;
    }
    return pen;
}

// The font and pen a page is being drawn with, set on the painter only when they change:
// each change is an operator in a PDF, and a page of cells would otherwise set them for
// every cell. Rules (frame sides and lines) wait and go out as one path per pen, before
// anything that paints an area over them and at the end: a page of framed cells is then a
// few strokes instead of one per cell.
class PaintState
{
public:
    explicit PaintState(QPainter &painter) : p(painter) {}
    ~PaintState() { flushRules(); }
    PaintState(const PaintState &) = delete;
    PaintState &operator=(const PaintState &) = delete;

    void setFont(const QFont &font)
    {
        if (m_fontSet && font == m_font)
            return;
        m_font = font;
        m_fontSet = true;
        p.setFont(font);
    }
    void setPen(const QPen &pen)
    {
        if (m_penSet && pen == m_pen)
            return;
        m_pen = pen;
        m_penSet = true;
        p.setPen(pen);
    }
    // Text takes only the pen's colour: a rule's pen of that colour serves as it is.
    void setTextColor(const QColor &color)
    {
        if (m_penSet && m_pen.style() != Qt::NoPen && m_pen.brush().style() == Qt::SolidPattern &&
            m_pen.color() == color)
            return;
        setPen(QPen(color));
    }
    void addRules(const QPen &pen, const QLineF *lines, int count)
    {
        Rules &r = rulesOf(pen);
        for (int i = 0; i < count; ++i)
            r.lines.append(lines[i]);
    }
    void addBox(const QPen &pen, const QRectF &box) { rulesOf(pen).boxes.append(box); }
    // Draws the rules waiting; called before an area is painted that may cover them.
    void flushRules()
    {
        for (const Rules &r : m_rules) {
            setPen(r.pen);
            if (!r.boxes.isEmpty()) {
                p.setBrush(Qt::NoBrush);
                p.drawRects(r.boxes.constData(), int(r.boxes.size()));
            }
            if (!r.lines.isEmpty())
                p.drawLines(r.lines);
        }
        m_rules.clear();
    }
    QPainter &p;

private:
    QFont m_font;
    QPen m_pen;
    bool m_fontSet = false;
    bool m_penSet = false;
    struct Rules
    {
        QPen pen;
        QList<QRectF> boxes; // boxes framed all round
        QList<QLineF> lines;
    };
    Rules &rulesOf(const QPen &pen)
    {
        auto it = std::find_if(m_rules.begin(), m_rules.end(), [&](const Rules &r) { return r.pen == pen; });
        if (it != m_rules.end())
            return *it;
        m_rules.push_back(Rules{pen, {}, {}});
        return m_rules.back();
    }
    std::vector<Rules> m_rules;
};

void drawFrameSides(PaintState &st, const QRectF &rect, const ReportFrame &frame);

void drawMemo(PaintState &st, const MemoCommand &m)
{
    QPainter &p = st.p;
    if (m.background.isValid() && m.background.alpha() > 0) {
        st.flushRules();
        p.fillRect(m.rect, m.background);
    }
    if (!m.lines.isEmpty()) {
        st.setFont(m.font);
        st.setTextColor(m.color.isValid() ? m.color : QColor(Qt::black));
        // Only text that reaches past its box needs a clip (and the state save around it).
        const bool clip = m.clip && !m.textInside;
        if (clip) {
            p.save();
            p.setClipRect(m.rect, Qt::IntersectClip);
        }
        for (const DrawTextLine &l : m.lines)
            p.drawText(l.baseline, l.text);
        if (clip)
            p.restore();
    }
    if (m.frame.any())
        drawFrameSides(st, m.rect, m.frame);
}

void drawShape(QPainter &p, const ShapeCommand &s)
{
    p.save();
    p.setPen(s.width > 0 ? penFor(s.color, s.width, s.style) : QPen(Qt::NoPen));
    p.setBrush(s.fill.isValid() ? QBrush(s.fill) : QBrush(Qt::NoBrush));
    const double inset = s.width / 2;
    const QRectF r = s.rect.adjusted(inset, inset, -inset, -inset);
    switch (s.kind) {
    case 1:
        p.drawRoundedRect(r, s.radius, s.radius);
        break;
    case 2:
        p.drawEllipse(r);
        break;
    default:
        p.drawRect(r);
        break;
    }
    p.restore();
}

void drawCheck(QPainter &p, const CheckCommand &c)
{
    if (!c.checked && !c.showUnchecked)
        return;
    p.save();
    const double side = qMin(c.rect.width(), c.rect.height());
    const QRectF box(c.rect.center().x() - side / 2, c.rect.center().y() - side / 2, side, side);
    const QPen pen = penFor(c.color, c.width, ReportFrame::Style::Solid);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const double inset = c.width / 2;
    p.drawRect(box.adjusted(inset, inset, -inset, -inset));
    if (c.checked) {
        QPen mark = pen;
        mark.setWidthF(qMax(c.width * 1.5, side / 10));
        mark.setCapStyle(Qt::RoundCap);
        mark.setJoinStyle(Qt::RoundJoin);
        p.setPen(mark);
        p.setRenderHint(QPainter::Antialiasing, true);
        const double m = side * 0.2;
        const QRectF in = box.adjusted(m, m, -m, -m);
        if (c.mark == 1) {
            p.drawLine(in.topLeft(), in.bottomRight());
            p.drawLine(in.topRight(), in.bottomLeft());
        } else {
            const QPointF pts[3] = {QPointF(in.left(), in.top() + in.height() * 0.55),
                                    QPointF(in.left() + in.width() * 0.4, in.bottom()),
                                    QPointF(in.right(), in.top())};
            p.drawPolyline(pts, 3);
        }
    }
    p.restore();
}

void drawRich(QPainter &p, const RichTextCommand &r)
{
    QTextDocument doc;
    doc.setDefaultFont(r.font);
    doc.setDocumentMargin(2);
    doc.setHtml(r.html);
    doc.setTextWidth(r.rect.width());
    p.save();
    p.setClipRect(r.rect, Qt::IntersectClip);
    p.translate(r.rect.topLeft());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, 0, r.rect.width(), r.rect.height());
    doc.documentLayout()->draw(&p, ctx);
    p.restore();
    if (r.frame.any())
        PageRenderer::drawFrame(p, r.rect, r.frame);
}

void drawFrameSides(PaintState &st, const QRectF &rect, const ReportFrame &frame)
{
    // Each side is centred on the box's edge, as the designer shows it. A box framed all
    // round in one solid pen is one rectangle, its mitred corners closed.
    if (frame.style == ReportFrame::Style::Solid && frame.width[0] > 0 && frame.width[1] == frame.width[0] &&
        frame.width[2] == frame.width[0] && frame.width[3] == frame.width[0]) {
        st.addBox(penFor(frame.color, frame.width[0], frame.style), rect);
        return;
    }
    const QPointF corners[4] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft()};
    const int from[4] = {3, 0, 1, 2}; // left: bottomLeft→topLeft, top, right, bottom
    const int to[4] = {0, 1, 2, 3};
    QLineF lines[4];
    bool drawn[4] = {false, false, false, false};
    for (int side = 0; side < 4; ++side) {
        if (frame.width[side] <= 0)
            continue;
        QPointF a = corners[from[side]], b = corners[to[side]];
        // Extend by half the crossing sides so that corners close.
        const double ext = frame.width[side] / 2;
        if (side == ReportFrame::Top || side == ReportFrame::Bottom) {
            a.rx() += side == ReportFrame::Top ? -ext : ext;
            b.rx() += side == ReportFrame::Top ? ext : -ext;
        } else {
            a.ry() += side == ReportFrame::Left ? ext : -ext;
            b.ry() += side == ReportFrame::Left ? -ext : ext;
        }
        lines[side] = QLineF(a, b);
    }
    // Sides of one width go out as one stroke: a PDF of many framed cells stays small.
    for (int side = 0; side < 4; ++side) {
        if (frame.width[side] <= 0 || drawn[side])
            continue;
        QLineF same[4];
        int count = 0;
        for (int other = side; other < 4; ++other)
            if (!drawn[other] && frame.width[other] == frame.width[side]) {
                same[count++] = lines[other];
                drawn[other] = true;
            }
        st.addRules(penFor(frame.color, frame.width[side], frame.style), same, count);
    }
}

} // namespace

void PageRenderer::drawFrame(QPainter &p, const QRectF &rect, const ReportFrame &frame)
{
    p.save();
    {
        PaintState st(p);
        drawFrameSides(st, rect, frame);
    }
    p.restore();
}

namespace {
void drawCommand(PaintState &st, const ReportDrawCommand &command)
{
    QPainter &p = st.p;
    if (const auto *m = std::get_if<MemoCommand>(&command)) {
        drawMemo(st, *m);
        return;
    }
    if (const auto *l = std::get_if<LineCommand>(&command)) {
        const QLineF line(l->from, l->to);
        st.addRules(penFor(l->color, l->width, l->style), &line, 1);
        return;
    }
    // Everything else paints areas or sets its own pen: the rules before it go out first.
    st.flushRules();
    if (const auto *s = std::get_if<ShapeCommand>(&command)) {
        drawShape(p, *s);
    } else if (const auto *i = std::get_if<ImageCommand>(&command)) {
        if (!i->image.isNull()) {
            p.save();
            p.setClipRect(i->box, Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(i->target, i->image);
            p.restore();
        }
        if (i->frame.any())
            drawFrameSides(st, i->box, i->frame);
    } else if (const auto *b = std::get_if<BarsCommand>(&command)) {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(b->color.isValid() ? b->color : QColor(Qt::black));
        p.drawRects(b->bars.constData(), int(b->bars.size()));
        if (!b->texts.isEmpty()) {
            p.setFont(b->font);
            p.setPen(b->color.isValid() ? b->color : QColor(Qt::black));
            for (const DrawTextLine &t : b->texts)
                p.drawText(t.baseline, t.text);
        }
        p.restore();
    } else if (const auto *r = std::get_if<RichTextCommand>(&command)) {
        drawRich(p, *r);
    } else if (const auto *c = std::get_if<CheckCommand>(&command)) {
        drawCheck(p, *c);
    }
}
} // namespace

void PageRenderer::renderCommand(QPainter &p, const ReportDrawCommand &command)
{
    p.save();
    {
        PaintState st(p);
        drawCommand(st, command);
    }
    p.restore();
}

void PageRenderer::render(QPainter &painter, const PreparedPage &page)
{
    painter.save();
    {
        PaintState st(painter);
        for (const auto &c : page.commands)
            drawCommand(st, c);
    }
    painter.restore();
}

QImage PageRenderer::toImage(const PreparedPage &page, double dpi, QImage::Format format)
{
    const double scale = dpi / 96.0;
    const QSize px(qMax(1, int(std::lround(page.size.width() * scale))),
                   qMax(1, int(std::lround(page.size.height() * scale))));
    QImage image(px, format);
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.scale(scale, scale);
    render(p, page);
    p.end();
    return image;
}
