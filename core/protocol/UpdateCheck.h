#pragma once

#include <QString>

#include <functional>

// The update check against the site and the start of a downloaded update program.

enum class UpdateInfo
{
    Unreadable = 0,
    UpToDate = 1,
    NewerExists = 2
};

// Reads the descriptor at session().UpdateIniUrl, fills UpdateVersion, UpdateTitle and
// UpdateContent, and compares the version with UpdateSerial.
int FetchUpdateInfo();
// The same for a descriptor text already fetched. No "version" in it: 0 and nothing
// logged; a descriptor that cannot be read: 0 and one "U_10000" line (values read before
// the fault keep their new text).
int ReadUpdateInfo(const QString &descriptor);

// The key the client is built with (the build setting DELIVERY_UPDATE_PUBLIC_KEY, else the
// build tree's own key pair), Base64.
QString BuiltInUpdatePublicKey();

// Where the detached signature of the update program at `programPath` is kept.
QString UpdateSignaturePath(const QString &programPath);

// True when the signature file holds an Ed25519 signature of the program's bytes by the
// key session().UpdatePublicKey (Base64). Otherwise the program and its signature are
// deleted, so that it can never be started, and the user is told.
bool VerifyUpdateProgram(const QString &programPath, const QString &signaturePath);

// Starts the update program at session().UpgraderPath when SkipUpgrader is off, the file
// exists and its signature verifies; does not wait for it and reports nothing when it
// does not start.
void RunUpgrader();

// How a verified program is started; tests put a recorder here. Empty: the default.
using UpgraderLauncher = std::function<bool(const QString &programPath)>;
void SetUpgraderLauncher(UpgraderLauncher launcher);
