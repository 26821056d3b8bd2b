#pragma once

#include "platform/report/ReportExpression.h"

#include <QString>
#include <QStringList>
#include <QVector>

// A memo's text split once into literal pieces and [expressions]. A "[" without its "]"
// is literal text; an expression that does not parse prints nothing and is reported.
class ReportMemoText
{
public:
    struct Segment
    {
        QString literal;
        ReportExpression expression;
        bool isExpression = false;
        bool bad = false;
    };

    static ReportMemoText compile(const QString &text, bool allowExpressions, QStringList *errors = nullptr);

    bool isLiteral() const { return m_literal; }
    const QString &literalText() const { return m_text; }
    // The text with every expression replaced by its value in the display format; a
    // numeric zero prints nothing when hideZeros is set.
    // htmlEscape: values are escaped for rich text, literal pieces are left alone.
    QString evaluate(ReportEvalContext &ctx, const QString &format = {}, bool hideZeros = false,
                     bool htmlEscape = false) const;
    // Only the value of a text that is one expression (a check box, a picture field);
    // otherwise the evaluated text.
    QVariant evaluateValue(ReportEvalContext &ctx) const;
    const QVector<Segment> &segments() const { return m_segments; }

private:
    QVector<Segment> m_segments;
    QString m_text;
    bool m_literal = true;
};
