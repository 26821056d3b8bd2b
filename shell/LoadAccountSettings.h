#pragma once

#include <QString>

class HttpClient;
class MemTable;
struct AccountSettings;

// How one account-set setting row was taken.
enum class SettingRow
{
    Stored,    // a known key, its value converted and stored
    Ignored,   // pagesize_p or a key the client does not know
    Malformed, // a yes/no key whose value is no whole number: the reading stops here
};

// Converts and stores one row (cfgkey, cfgvalues) into the settings. Numeric keys fall
// back to their defaults, yes/no keys are true for any whole number but 0, texts are
// taken as they stand. Keys compare whole and case-sensitively.
SettingRow ApplyAccountSetting(AccountSettings &settings, const QString &key, const QString &value);

// Reads the account-set settings (xt_accountset, typeflag 0) into accountSettings() and
// then the user company's data into the session, blocking on the calling thread. Rows are
// applied in the order of the reply (accountsetid descending), so the smaller id wins a
// key that occurs twice. A malformed yes/no row ends the reading there, with a line in the
// error log: the later rows and the company data are not read, and false is returned.
bool LoadAccountSettings(HttpClient &client, MemTable &table);

// XT_GetUserInfo/: reg_name .. reg_zip into CompanyName .. CompanyZip, in that order; the
// first missing key ends the reading, a failed request changes nothing.
void LoadCompanyData(HttpClient &client);
