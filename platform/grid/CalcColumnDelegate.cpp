/*
 * Lets a cell be edited as arithmetic: the editor opens with the stored number as text, and on
 * commit the text is evaluated and the result written to the model. Evaluation is a recursive
 * descent over the text with one method per level of precedence, all moving one shared position
 * forward. A failure at any level ends the whole evaluation, and nothing is then written.
 */
#include "platform/grid/CalcColumnDelegate.h"

#include "platform/grid/GridModel.h"
#include "platform/grid/GridNumberText.h"

#include <QLineEdit>

#include <cmath>

namespace {

// Holds the text by reference, so the string must outlive the parser. One object serves one run,
// as the position is not reset. For "12*3+4.5", term yields 36 and expression adds 4.5 to give
// 40.5.
class CalcParser
{
public:
    explicit CalcParser(const QString &text) : m_text(text) {}

    bool run(double &value)
    {
        if (!expression(value))
            return false;
        // Whatever is left after a complete expression makes the text unreadable, as in "2 3". The
        // finite test rejects results that overflowed a double.
        skipSpaces();
        return m_pos == m_text.size() && std::isfinite(value);
    }

private:
    void skipSpaces()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool take(QChar c)
    {
        skipSpaces();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    bool expression(double &v)
    {
        if (!term(v))
            return false;
        // Looping here, rather than recursing, groups from the left: 10-4-3 is 3, not 9.
        for (;;) {
            double r = 0;
            if (take(QLatin1Char('+'))) {
                if (!term(r))
                    return false;
                v += r;
            } else if (take(QLatin1Char('-'))) {
                if (!term(r))
                    return false;
                v -= r;
            } else {
                return true;
            }
        }
    }
    bool term(double &v)
    {
        if (!factor(v))
            return false;
        for (;;) {
            double r = 0;
            if (take(QLatin1Char('*'))) {
                if (!factor(r))
                    return false;
                v *= r;
            } else if (take(QLatin1Char('/'))) {
                // A zero divisor fails the evaluation instead of yielding infinity.
                if (!factor(r) || r == 0)
                    return false;
                v /= r;
            } else {
                return true;
            }
        }
    }
    bool factor(double &v)
    {
        // A sign applies to the factor after it and may be repeated, so "2*-3" gives -6 and "--3"
        // gives 3.
        if (take(QLatin1Char('-'))) {
            if (!factor(v))
                return false;
            v = -v;
            return true;
        }
        if (take(QLatin1Char('+')))
            return factor(v);
        if (take(QLatin1Char('('))) {
            if (!expression(v))
                return false;
            return take(QLatin1Char(')'));
        }
        skipSpaces();
        const int start = m_pos;
        while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
            ++m_pos;
        if (m_pos == start)
            return false;
        bool ok = false;
        v = m_text.mid(start, m_pos - start).toDouble(&ok);
        return ok;
    }

    const QString &m_text;
    int m_pos = 0;
};

} // namespace

bool CalcColumnDelegate::evaluate(const QString &text, double &value)
{
    if (text.trimmed().isEmpty())
        return false;
    double v = 0;
    CalcParser parser(text);
    if (!parser.run(v))
        return false;
    // The caller's value is touched on success only.
    value = v;
    return true;
}

QWidget *CalcColumnDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                          const QModelIndex &) const
{
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

void CalcColumnDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant v = index.data(GridModel::RawValueRole);
    // The cast relies on createEditor having made a QLineEdit. A null field opens as an empty
    // editor rather than as 0.
    static_cast<QLineEdit *>(editor)->setText(v.isNull() ? QString()
                                                         : GridNumberText::format(v.toDouble(), {}));
}

void CalcColumnDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                      const QModelIndex &index) const
{
    double v = 0;
    // A sum that does not read leaves the value as it was.
    if (evaluate(static_cast<QLineEdit *>(editor)->text(), v))
        model->setData(index, v, Qt::EditRole);
}
