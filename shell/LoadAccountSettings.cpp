/*
 * Reads the account-set rows from the server and turns their texts into typed settings, then
 * fetches the company data. LoadAccountSettings hands each row to ApplyAccountSetting, which looks
 * the key up in the table built by targets() and converts the value by its Kind. The results go
 * into the shared accountSettings() and session() objects, in place and row by row, so what was
 * stored before a stop remains.
 */
#include "shell/LoadAccountSettings.h"

#include "core/session/AccountSettings.h"
#include "core/protocol/Endpoints.h"
#include "core/session/ErrorLog.h"
#include "core/protocol/RecordRequests.h"
#include "core/protocol/ServerReply.h"
#include "core/protocol/ServerRequest.h"
#include "core/session/Session.h"
#include "platform/data/MemTable.h"

#include <QHash>

#include <cmath>
#include <limits>
#include <optional>

namespace {
// The error-log code of a settings row the client cannot read.
const QString kSettingsLogCode = QStringLiteral("S_10000");

// Empty when the text is no whole number or lies outside int, so that callers choose between a
// fallback and a refusal. The range check has to come before the narrowing cast: 3000000000 fits
// qint64 but not int.
std::optional<int> wholeNumber(const QString &text)
{
    const std::optional<qint64> v = ServerReply::toWhole(text.trimmed());
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

std::optional<double> decimalNumber(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok); // locale-free: "." is the separator
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// How a value is converted. A new kind needs its own case in ApplyAccountSetting, since a row
// whose kind has none would still be reported as Stored.
enum class Kind
{
    Flag,
    Text,
    Int,
    TaxRate,
    CalcFlag,
};

// Where a key's value goes. Flag, Text and Int each set the one member pointer that matches;
// TaxRate and CalcFlag leave all three null, because ApplyAccountSetting writes their fields by
// name. The fallback is used for Int only.
struct Target
{
    Kind kind;
    bool AccountSettings::*flag = nullptr;
    QString AccountSettings::*text = nullptr;
    int AccountSettings::*number = nullptr;
    int fallback = 0;
};

// Maps each known key to its target, built on the first call and constant afterwards. A key
// missing here is ignored when its row arrives, so a new setting needs an entry.
const QHash<QString, Target> &targets()
{
    static const QHash<QString, Target> map = [] {
        QHash<QString, Target> m;
        auto flag = [&m](const char *key, bool AccountSettings::*member) {
            m.insert(QLatin1String(key), Target{Kind::Flag, member, nullptr, nullptr, 0});
        };
        auto text = [&m](const char *key, QString AccountSettings::*member) {
            m.insert(QLatin1String(key), Target{Kind::Text, nullptr, member, nullptr, 0});
        };
        auto number = [&m](const char *key, int AccountSettings::*member, int fallback) {
            m.insert(QLatin1String(key), Target{Kind::Int, nullptr, nullptr, member, fallback});
        };
        using S = AccountSettings;
        flag("printpreview", &S::printpreview);
        text("softname", &S::softname);
        flag("useaccountname", &S::useaccountname);
        flag("amtminus", &S::amtminus);
        text("amtunit", &S::amtunit);
        flag("printfixed", &S::printfixed);
        flag("lower2upper", &S::lower2upper);
        flag("editbillcode", &S::editbillcode);
        flag("editbilldate", &S::editbilldate);
        m.insert(QStringLiteral("taxrate"), Target{Kind::TaxRate});
        m.insert(QStringLiteral("calcflag"), Target{Kind::CalcFlag});
        text("modalcalc", &S::modalcalc);
        text("definecalc0", &S::definecalc0);
        text("definecalc1", &S::definecalc1);
        text("definecalc2", &S::definecalc2);
        text("definecalc3", &S::definecalc3);
        flag("defaultprint", &S::defaultprint);
        number("point_qty", &S::point_qty, S::PointFallback);
        number("point_weight", &S::point_weight, S::PointFallback);
        number("point_marea", &S::point_marea, S::PointFallback);
        number("point_price", &S::point_price, S::PointFallback);
        number("point_amt", &S::point_amt, S::PointFallback);
        number("point_ratio", &S::point_ratio, S::PointFallback);
        number("comma_qty", &S::comma_qty, S::CommaFallback);
        number("comma_weight", &S::comma_weight, S::CommaFallback);
        number("comma_marea", &S::comma_marea, S::CommaFallback);
        number("comma_price", &S::comma_price, S::CommaFallback);
        number("comma_amt", &S::comma_amt, S::CommaFallback);
        flag("autosave_billboxdata", &S::autosave_billboxdata);
        flag("input_companyname", &S::input_companyname);
        return m;
    }();
    return map;
}

// One line of the error log holds one row: line breaks of a stored value are flattened.
QString oneLine(QString text)
{
    // Both characters are replaced, so a CR LF pair becomes two blanks.
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}
} // namespace

SettingRow ApplyAccountSetting(AccountSettings &settings, const QString &key, const QString &value)
{
    const auto it = targets().constFind(key);
    if (it == targets().cend())
        return SettingRow::Ignored; // pagesize_p is not among them either
    const Target &t = *it;
    switch (t.kind) {
    case Kind::Flag: {
        const std::optional<int> v = wholeNumber(value);
        // A flag has no fallback. An unreadable value leaves the setting as it was and is reported
        // to the caller, which stops; "-1" and "2" both count as true.
        if (!v)
            return SettingRow::Malformed;
        settings.*t.flag = *v != 0;
        break;
    }
    case Kind::Text:
        // Stored untrimmed, unlike the numbers, which lose surrounding blanks before conversion.
        settings.*t.text = value;
        break;
    case Kind::Int:
        settings.*t.number = wholeNumber(value).value_or(t.fallback);
        break;
    case Kind::TaxRate:
        settings.taxrate = decimalNumber(value).value_or(AccountSettings::TaxRateFallback);
        break;
    case Kind::CalcFlag: {
        const int v = wholeNumber(value).value_or(AccountSettings::CalcFlagFallback);
        // Only 0 to 3 are accepted: "2" is kept, while "7", "-1" and "abc" all end at the
        // fallback.
        settings.calcflag = v < 0 || v > 3 ? AccountSettings::CalcFlagFallback : v;
        break;
    }
    }
    return SettingRow::Stored;
}

// Returns false only for a malformed flag row. The table is the caller's and holds the fetched
// rows afterwards.
bool LoadAccountSettings(HttpClient &client, MemTable &table)
{
    // The descending order decides which duplicate wins: if ids 9 and 4 carry the same key, 9 is
    // stored first and 4 overwrites it.
    SrvGetPackData(table, client, 0, QStringLiteral("xt_accountset a"), QStringLiteral("cfgkey,cfgvalues"),
                   QStringLiteral("accountsetid desc"), 1, QStringLiteral("typeflag=0"));
    const int keyCol = table.fieldIndex(QStringLiteral("cfgkey"));
    const int valueCol = table.fieldIndex(QStringLiteral("cfgvalues"));
    // Without an open table or one of the two columns no setting changes, yet the company data is
    // still read and the result is true.
    if (table.isActive() && keyCol >= 0 && valueCol >= 0) {
        AccountSettings &settings = accountSettings();
        for (int row = 0; row < table.rowCount(); ++row) {
            const QString key = table.value(row, keyCol).toString();
            const QString value = table.value(row, valueCol).toString();
            if (ApplyAccountSetting(settings, key, value) == SettingRow::Malformed) {
                // The row is logged counting from 1. Rows before it have already been applied and
                // are not undone.
                WriteErrorLog(session().AccountID, row + 1, 0, kSettingsLogCode,
                              QStringLiteral("账套参数【%1】的值“%2”不是整数，参数读取已中止")
                                  .arg(oneLine(key), oneLine(value)));
                return false;
            }
        }
    }
    LoadCompanyData(client);
    return true;
}

// Copies the fields one at a time, so a reply can be taken in part: if reg_fax is missing, name,
// linkman and telephone are new while fax, address and zip keep their old values. The caller isn't
// told.
void LoadCompanyData(HttpClient &client)
{
    ServerReply reply =
        ServerRequest(Endpoint::XT_GetUserInfo, ServerRequest::Envelope::LoginOnly).post(client);
    if (!reply.ok())
        return;
    Session &s = session();
    // This array and keys below are matched by position, and the loop's 6 is the length of both;
    // change all three together.
    QString *const fields[] = {&s.CompanyName, &s.CompanyLinkman, &s.CompanyTel,
                               &s.CompanyFax,  &s.CompanyAddr,    &s.CompanyZip};
    const char *const keys[] = {"reg_name", "reg_linkman", "reg_tel", "reg_fax", "reg_adr", "reg_zip"};
    for (int i = 0; i < 6; ++i) {
        // Read into a local first, so a failed read can't touch the session field.
        QString value;
        if (!reply.readText(QLatin1String(keys[i]), value))
            return;
        *fields[i] = value;
    }
}
