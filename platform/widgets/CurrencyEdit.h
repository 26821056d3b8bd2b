#pragma once

#include <QLineEdit>

#include <functional>

// A number box: shows its value in a display format while it has no focus and the plain
// number with its decimal places while the user types.
class CurrencyEdit : public QLineEdit
{
    Q_OBJECT
public:
    using Formatter = std::function<QString(double value, const QString &pattern)>;
    using Parser = std::function<bool(const QString &text, double &value)>;

    explicit CurrencyEdit(QWidget *parent = nullptr);

    // The number text functions of the program (locale-free); set once at start.
    static void setNumberText(Formatter format, Parser parse);

    int decimalPlaces() const { return m_decimals; }
    // 0 to 10; -1 for a calculator edit, whose typed text keeps all the value's digits.
    void setDecimalPlaces(int decimals);
    QString displayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &pattern);

    double value() const { return m_value; }
    void setValue(double value);

Q_SIGNALS:
    void valueChanged(double value);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void takeTypedText();
    void showValue();
    QString plainText() const;

    double m_value = 0.0;
    int m_decimals = 2;
    QString m_displayFormat;
};
