#pragma once

#include <QString>
#include <QStringList>

// What the login tells the server about this computer and this program.

QString GetHostNameText();
// The first IPv4 address of the host name, dotted; empty when the name does not resolve.
QString GetLocalAddress();
// GetLocalAddress + "[" + GetWanAddress + "]".
QString GetClientAddressText();

// The MD5 digest, 32 upper-case hex digits, of the first network adapter's hardware
// address written "%02X-%02X-%02X-%02X-%02X-%02X" (UTF-8). Loopback and adapters without
// a six-byte address do not count; with none left, the error number ENODEV as text.
QString GetMacHash();
// The same from a list of hardware addresses ("00:1A:2B:3C:4D:5E"), in adapter order.
QString MacHashOf(const QStringList &hardwareAddresses);

// The program's version "major.minor.release.build", the build with at least four
// digits; "()" without version information, "1.0.0.0" when it cannot be read.
QString GetExeVersionText();
QString FormatExeVersion(const QString &version);

// "@" host "@" adapter hash "@" operating system "@" program version "(Build" ClientBuild ")".
QString GetMachineText();

QString IntText(int number);
// A new GUID in registry form: 38 characters, upper-case, with braces and hyphens.
QString NewGuidText();
