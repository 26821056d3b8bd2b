/*
 * Checks that number texts, formula results and Chinese amounts come out the same under three
 * locales. Each run sets the Qt default locale and, where one is installed, the matching process
 * locale, and only then builds the texts and compares them with fixed strings. The fixture pins
 * two amount settings beforehand and puts both locales and the settings back afterwards.
 */
#include "core/session/AccountSettings.h"
#include "core/numbers/ChineseAmount.h"
#include "core/numbers/FormulaEvaluator.h"
#include "core/numbers/NumberFormats.h"
#include "core/numbers/NumberText.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <iostream>
#include <string>

namespace {

struct Expected
{
    QString text;
    const char *expected;
};

// Number texts that a locale with "," as decimal point or other digit grouping would change
// if any of them went through the process or Qt default locale.
QList<Expected> numberTexts()
{
    // The conversions run while the list is built, so ask for it only after both locales are set.
    return {
        {NumberText::general(1234.5), "1234.5"},
        {NumberText::general(1e-6), "1E-6"},
        {NumberText::general(1234567890123456.0), "1.23456789012346E15"},
        {NumberText::plain(0.5), "0.5"},
        {NumberText::format(1234567.891, QStringLiteral("#,##0.00")), "1,234,567.89"},
        {NumberText::format(-0.5, QStringLiteral("#,##.####")), "-.5"},
        {NumberText::format(1234.5, QStringLiteral("0.00E+00")), "1.23E+03"},
        {FormatAmt(1234.567), "1234.57"},
        {FormatNumberPart(NumberPart::Integer, NumberAmount, 12345.6), "12,345"},
        {FormatNumberPart(NumberPart::Fraction, NumberAmount, 12345.6), ".60"},
        {AmtDigitAt(2, 1234.5), "4"},
        {CheckFormula(QStringLiteral("10 / 4")), "2.5"},
        {CheckFormula(QStringLiteral("1/100000+1")), "1.00001"},
        {AmtToCN(12345.67), "壹万贰仟叁佰肆拾伍元陆角柒分"},
        {AmtToNum(1, 0.5), "5"},
    };
}

class NumberLocale : public ::testing::TestWithParam<const char *>
{
protected:
    void SetUp() override
    {
        // A null locale only asks for the current name. The copy is needed because a later
        // setlocale may overwrite the returned storage.
        m_cLocale = std::setlocale(LC_ALL, nullptr);
        m_qtLocale = QLocale();
        accountSettings().point_amt = 2;
        accountSettings().comma_amt = 1;
    }
    void TearDown() override
    {
        std::setlocale(LC_ALL, m_cLocale.c_str());
        QLocale::setDefault(m_qtLocale);
        accountSettings() = m_saved;
    }

private:
    std::string m_cLocale;
    QLocale m_qtLocale;
    // Copied when the fixture is built, before SetUp changes the settings.
    AccountSettings m_saved = accountSettings();
};

TEST_P(NumberLocale, TextsDoNotDependOnTheLocale)
{
    const QString name = QString::fromLatin1(GetParam());
    QLocale::setDefault(QLocale(name));
    // QLocale falls back to another locale for a name it does not know, and the run would then
    // prove nothing.
    ASSERT_EQ(QLocale().name(), name);
    bool processLocale = false;
    // Systems spell the names differently. A refused spelling changes nothing, and the first
    // accepted one stays in force.
    for (const char *suffix : {".UTF-8", ".utf8", ""}) {
        const std::string full = std::string(GetParam()) + suffix;
        if (std::setlocale(LC_ALL, full.c_str())) {
            processLocale = true;
            break;
        }
    }
    if (!processLocale)
        std::cout << "[   NOTE   ] locale " << GetParam()
                  << " is not installed; only the Qt default is set\n";

    for (const Expected &e : numberTexts())
        EXPECT_EQ(e.text, QString::fromUtf8(e.expected));
}

INSTANTIATE_TEST_SUITE_P(Locales, NumberLocale, ::testing::Values("de_DE", "zh_CN", "fr_FR"));

} // namespace
