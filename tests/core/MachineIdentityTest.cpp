/*
 * Checks the texts that identify a machine and a program build, and the small string functions
 * behind the site lookups. Fixed inputs are compared with exact results. Where the result depends
 * on the computer running the test, only its form is checked, or it is compared with the functions
 * that supply its parts.
 */
#include "core/session/MachineIdentity.h"
#include "core/session/SiteLookups.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(MachineIdentity, AdapterHashIsTheMd5OfTheDashedUpperCaseAddress)
{
    const QString hash = QStringLiteral("3542869C3B6EC293A0013A9484664E4D"); // MD5 of "00-1A-2B-3C-4D-5E"
    // Letters are raised to upper case and colons become dashes before hashing. In the longer list
    // below, the empty, all-zero and eight-byte entries are skipped, and the first usable address
    // wins over the one after it.
    EXPECT_EQ(MacHashOf({QStringLiteral("00:1a:2b:3c:4d:5e")}), hash);
    // Adapters without a usable six-byte address are passed over.
    EXPECT_EQ(
        MacHashOf({QString(), QStringLiteral("00:00:00:00:00:00"), QStringLiteral("00:11:22:33:44:55:66:77"),
                   QStringLiteral("00:1A:2B:3C:4D:5E"), QStringLiteral("AA:BB:CC:DD:EE:FF")}),
        hash);
    // Without a usable address the result is the error number ENODEV as decimal text, not an empty
    // string.
    EXPECT_EQ(MacHashOf({}), QString::number(ENODEV));
    EXPECT_EQ(MacHashOf({QStringLiteral("00:00:00:00:00:00")}), QString::number(ENODEV));
    const QString own = GetMacHash();
    EXPECT_TRUE(own == QString::number(ENODEV) ||
                QRegularExpression(QStringLiteral("^[0-9A-F]{32}$")).match(own).hasMatch())
        << own.toStdString();
}

TEST(MachineIdentity, ProgramVersionText)
{
    struct Case
    {
        const char *version;
        const char *text;
    } cases[] = {
        {"9.2.0.1", "9.2.0.0001"}, {"9.2", "9.2.0.0000"},    {"10.11.12.12345", "10.11.12.12345"}, {"", "()"},
        {"9.x", "1.0.0.0"},        {"1.2.3.4.5", "1.0.0.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormatExeVersion(QLatin1String(c.version)), QLatin1String(c.text)) << c.version;
    EXPECT_EQ(GetExeVersionText(), QStringLiteral("9.2.0.0000"));
}

TEST(MachineIdentity, MachineTextAndGuid)
{
    const QString machine = GetMachineText();
    const QStringList parts = machine.split(QLatin1Char('@'));
    // ASSERT, because the parts are indexed below. The text begins with '@', which makes the first
    // part empty.
    ASSERT_EQ(parts.size(), 5) << machine.toStdString();
    EXPECT_TRUE(parts[0].isEmpty());
    EXPECT_EQ(parts[1], GetHostNameText());
    EXPECT_EQ(parts[2], GetMacHash());
    EXPECT_EQ(parts[4], QStringLiteral("9.2.0.0000(Build2023080701)"));

    const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"));
    const QString a = NewGuidText();
    EXPECT_TRUE(guid.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, NewGuidText());
    EXPECT_EQ(IntText(-42), QStringLiteral("-42"));
}

TEST(SiteLookups, TheAddressIsEverythingAfterTheFirstMarker)
{
    // Nothing after the marker is trimmed, so a line end or a second marker stays in the address.
    // A reply without a marker gives empty text.
    struct Case
    {
        const char *reply;
        const char *address;
    } cases[] = {
        {"ip:1.2.3.4", "1.2.3.4"},
        {"your address is ip:5.6.7.8", "5.6.7.8"},
        {"ip:1.2.3.4\r\n", "1.2.3.4\r\n"},
        {"ip:1.2.3.4 ip:9.9.9.9", "1.2.3.4 ip:9.9.9.9"},
        {"ip:", ""},
        {"<html>404</html>", ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TextAfterIpMarker(QLatin1String(c.reply)), QLatin1String(c.address)) << c.reply;
}

TEST(SiteLookups, UpdateUrlsCarryTheVersionWithOneDecimal)
{
    EXPECT_EQ(SiteUpdateIniUrl(QStringLiteral("http://site"), 9.2),
              QStringLiteral("http://site/down/upload/soft/x86/9.2/c/clt.ini"));
    EXPECT_EQ(SiteUpdateExeUrl(QStringLiteral("http://site"), 9.2),
              QStringLiteral("http://site/down/upload/soft/x86/9.2/c/cltupdate.exe"));
}

} // namespace
