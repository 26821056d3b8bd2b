/*
 * Compiles a memo's text into segments once, so that it can be evaluated repeatedly without
 * parsing again. compile cuts the text at its brackets and parses each expression; evaluate joins
 * the literal pieces with the formatted values, and evaluateValue keeps the type of a lone
 * expression.
 */
#include "platform/report/ReportMemoText.h"

#include "platform/report/ReportFormat.h"
#include "platform/report/ReportValue.h"

namespace {

// The index of the "]" that closes the "[" at open, skipping quoted texts and nested
// brackets; -1 when there is none.
int closingBracket(const QString &s, int open)
{
    // The bracket at open raises the depth to 1, so the scan ends where it returns to 0. A quote
    // left open hides the brackets after it, and "[it's]" therefore has no end.
    int depth = 0;
    QChar quote;
    for (int i = open; i < s.size(); ++i) {
        const QChar c = s[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"')
            quote = c;
        else if (c == u'[')
            ++depth;
        else if (c == u']' && --depth == 0)
            return i;
    }
    return -1;
}

} // namespace

// "No. [a] of [b]" becomes four segments: "No. ", a, " of " and b. Parse errors are collected if a
// list is given and do not stop the compilation.
ReportMemoText ReportMemoText::compile(const QString &text, bool allowExpressions, QStringList *errors)
{
    ReportMemoText out;
    out.m_text = text;
    if (!allowExpressions || !text.contains(u'[')) {
        Segment s;
        s.literal = text;
        out.m_segments << s;
        return out;
    }
    int pos = 0;
    QString literal;
    while (pos < text.size()) {
        const int open = int(text.indexOf(u'[', pos));
        const int close = open < 0 ? -1 : closingBracket(text, open);
        // An unmatched bracket makes all the remaining text literal, including brackets further
        // on.
        if (open < 0 || close < 0) {
            literal += text.mid(pos);
            break;
        }
        literal += text.mid(pos, open - pos);
        if (!literal.isEmpty()) {
            Segment s;
            s.literal = literal;
            out.m_segments << s;
            literal.clear();
        }
        Segment e;
        e.isExpression = true;
        e.literal = text.mid(open + 1, close - open - 1);
        QString error;
        e.expression = ReportExpression::parse(e.literal, &error);
        if (!e.expression.isValid()) {
            e.bad = true;
            if (errors)
                errors->append(QStringLiteral("bad expression [%1]: %2").arg(e.literal, error));
        }
        out.m_segments << e;
        // Cleared for bad expressions too; otherwise evaluate would return the source text with
        // its brackets.
        out.m_literal = false;
        pos = close + 1;
    }
    if (!literal.isEmpty()) {
        Segment s;
        s.literal = literal;
        out.m_segments << s;
    }
    return out;
}

QString ReportMemoText::evaluate(ReportEvalContext &ctx, const QString &format, bool hideZeros,
                                 bool htmlEscape) const
{
    if (m_literal)
        return m_text;
    QString out;
    for (const Segment &s : m_segments) {
        if (!s.isExpression) {
            out += s.literal;
            continue;
        }
        if (s.bad)
            continue;
        const QVariant v = s.expression.evaluate(ctx);
        // The raw value is tested, not the printed one, so 0.001 with "0.00" still prints "0.00".
        if (hideZeros && ReportValue::isNumeric(v) && ReportValue::toNumber(v) == 0)
            continue;
        const QString text = ReportFormat::apply(format, v);
        // Escaping comes after formatting, so literal text from the pattern is escaped as well.
        out += htmlEscape ? text.toHtmlEscaped() : text;
    }
    return out;
}

QVariant ReportMemoText::evaluateValue(ReportEvalContext &ctx) const
{
    // Even a space beside the brackets makes a second segment, and the result is then text. A bad
    // expression gives an invalid variant.
    if (m_segments.size() == 1 && m_segments[0].isExpression)
        return m_segments[0].bad ? QVariant() : m_segments[0].expression.evaluate(ctx);
    return evaluate(ctx);
}
