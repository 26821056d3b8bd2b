/*
 * Checks that SetupNumberEdit gives a CurrencyEdit the decimals and format of a number kind, and
 * how typed text turns into the value. The tests write to the shared account settings before the
 * setup call that reads them. The fixture copies those settings when it is built and restores them
 * after each test.
 */
#include "core/session/AccountSettings.h"
#include "core/numbers/NumberFormats.h"
#include "platform/widgets/CurrencyEdit.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class NumberEdit : public ::testing::Test
{
protected:
    void TearDown() override { accountSettings() = m_saved; }
    AccountSettings m_saved = accountSettings();
};

TEST_F(NumberEdit, TakesTheKindsDecimalsAndFormat)
{
    AccountSettings &s = accountSettings();
    s.point_price = 3;
    s.comma_price = 1;
    s.point_qty = 0;
    s.comma_qty = 0;
    CurrencyEdit price;
    SetupNumberEdit(1, &price);
    EXPECT_EQ(price.decimalPlaces(), 3);
    EXPECT_EQ(price.displayFormat(), NumberDisplayFormat(1));
    // With three decimals the shown text is rounded, not cut: 12345.6789 becomes 12,345.679.
    price.setValue(12345.6789);
    EXPECT_EQ(price.text(), QStringLiteral("12,345.679"));

    CurrencyEdit qty;
    SetupNumberEdit(0, &qty);
    EXPECT_EQ(qty.decimalPlaces(), 0);
    qty.setValue(7);
    EXPECT_EQ(qty.text(), QStringLiteral("7"));
}

TEST_F(NumberEdit, TypedTextBecomesTheValueAndBadTextKeepsIt)
{
    accountSettings().point_amt = 2;
    accountSettings().comma_amt = 1;
    CurrencyEdit amt;
    SetupNumberEdit(2, &amt);
    amt.setValue(10);
    amt.setText(QStringLiteral("1234.5"));
    // Setting the text from code does not end an edit, so the signal is sent by hand to make the
    // box take the text over.
    Q_EMIT amt.editingFinished();
    EXPECT_DOUBLE_EQ(amt.value(), 1234.5);
    EXPECT_EQ(amt.text(), QStringLiteral("1,234.50"));
    amt.setText(QStringLiteral("abc"));
    Q_EMIT amt.editingFinished();
    EXPECT_DOUBLE_EQ(amt.value(), 1234.5);
    // Empty text counts as 0, whereas text that is no number leaves 1234.5 in place.
    amt.setText(QString());
    Q_EMIT amt.editingFinished();
    EXPECT_DOUBLE_EQ(amt.value(), 0.0);
}

} // namespace
