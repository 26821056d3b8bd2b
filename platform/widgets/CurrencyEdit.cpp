#include "platform/widgets/CurrencyEdit.h"

#include <cmath>

namespace {
CurrencyEdit::Formatter &formatter()
{
    static CurrencyEdit::Formatter f;
    return f;
}
CurrencyEdit::Parser &parser()
{
    static CurrencyEdit::Parser p;
    return p;
}
} // namespace

CurrencyEdit::CurrencyEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::editingFinished, this, [this] { takeTypedText(); });
    showValue();
}

void CurrencyEdit::setNumberText(Formatter format, Parser parse)
{
    formatter() = std::move(format);
    parser() = std::move(parse);
}

void CurrencyEdit::setDecimalPlaces(int decimals)
{
    m_decimals = std::clamp(decimals, -1, 10);
    showValue();
}

void CurrencyEdit::setDisplayFormat(const QString &pattern)
{
    m_displayFormat = pattern;
    showValue();
}

void CurrencyEdit::setValue(double value)
{
    if (!std::isfinite(value))
        value = 0.0;
    const bool changed = value != m_value;
    m_value = value;
    showValue();
    if (changed)
        Q_EMIT valueChanged(m_value);
}

QString CurrencyEdit::plainText() const
{
    // A calculator edit (-1) keeps every digit of its value while it is typed in.
    return m_decimals < 0 ? QString::number(m_value, 'g', 15) : QString::number(m_value, 'f', m_decimals);
}

void CurrencyEdit::showValue()
{
    if (hasFocus() || m_displayFormat.isEmpty() || !formatter())
        setText(plainText());
    else
        setText(formatter()(m_value, m_displayFormat));
}

void CurrencyEdit::takeTypedText()
{
    // Leaving or confirming the box without an edit keeps every digit of the value: the text
    // shown for typing has only the box's places, and reading it back would round the value.
    const bool shownAsDisplayed =
        !m_displayFormat.isEmpty() && formatter() && text() == formatter()(m_value, m_displayFormat);
    if (!isModified() && (text() == plainText() || shownAsDisplayed)) {
        showValue();
        return;
    }
    double v = 0.0;
    const QString typed = text().trimmed();
    const bool ok = parser() ? parser()(typed, v) : false;
    if (typed.isEmpty())
        setValue(0.0);
    else if (ok)
        setValue(v);
    else
        showValue(); // not a number: the last value stands
}

void CurrencyEdit::focusInEvent(QFocusEvent *event)
{
    setText(plainText());
    QLineEdit::focusInEvent(event);
}

void CurrencyEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    takeTypedText();
    showValue();
}
