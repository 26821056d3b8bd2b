#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class ReportEvalContext;

// One expression of a template, as written between [ and ]: numbers, 'texts', fields
// (frxDBDataset1."单据编号", also <frxDBDataset1."单据编号">), variables (Page#, TotalPages#,
// Line#, Date, Time, Now), arithmetic, comparison, and/or/not, + on texts for
// concatenation, and function calls (IIF, SUM, COUNT, … and the functions the caller
// registers). Parsing makes a tree; nothing in it can run code.
class ReportExpression
{
public:
    enum class Aggregate
    {
        Sum,
        Count,
        Avg,
        Min,
        Max
    };
    struct Node;

    ReportExpression() = default;
    // An invalid expression when the text does not parse; *error then says why.
    static ReportExpression parse(const QString &text, QString *error = nullptr);

    bool isValid() const { return bool(m_root); }
    QVariant evaluate(ReportEvalContext &context) const; // null for an invalid expression
    const QString &source() const { return m_source; }

private:
    friend class ReportExpressionEvaluator;

    std::shared_ptr<const Node> m_root;
    QString m_source;
};

// What an expression can reach while it is evaluated.
class ReportEvalContext
{
public:
    virtual ~ReportEvalContext() = default;
    virtual QVariant field(const QString &dataset, const QString &field) = 0; // null when unknown
    virtual QVariant variable(const QString &name) = 0;                       // invalid when unknown
    // The aggregate of arg over the rows that the band being printed sums up; band names
    // the data band when given.
    virtual QVariant aggregate(ReportExpression::Aggregate kind, const ReportExpression &arg,
                               const QString &band) = 0;
    // A function the caller registered; false when there is none of that name.
    virtual bool callFunction(const QString &name, const QVariantList &args, QVariant *result) = 0;
    virtual QDateTime now() = 0;
};
