/*
 * Tests how an update descriptor is read and when the downloaded update program may be started.
 * ReadUpdateInfo gets literal descriptors, and its result, the session fields and new error log
 * lines are compared. For the start, the fixture signs a file with a new key, stores the public
 * key in the session and lets a test spoil one part before RunUpgrader. A recording launcher takes
 * the place of the real start, so nothing is executed.
 */
#include "tests/support/ErrorLogLines.h"
#include "core/protocol/UpdateCheck.h"
#include "core/runtime/Clock.h"
#include "core/session/ErrorLog.h"
#include "core/session/Session.h"
#include "platform/net/Base64.h"
#include "tests/support/MessageRecorder.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sodium.h>

namespace {

// The members are public because the spoil functions in a test's table reach them through an
// UpdateCheck reference, which protected access would refuse.
class UpdateCheck : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // sodium_init returns 1 when the library is already initialised, as for every test after
        // the first, so only a negative value is a failure.
        ASSERT_GE(sodium_init(), 0);
        Session &s = session();
        // TearDown reads this list by position, so both places must keep the same order.
        saved = {s.AppDir,        s.UpdateVersion,   s.UpdateTitle,
                 s.UpdateContent, s.UpdatePublicKey, s.UpgraderPath};
        savedSkip = s.SkipUpgrader;
        session().AppDir = dir.path();
        // Descriptor versions are compared with this serial: 19 is newer, 18 and 17 are not.
        session().UpdateSerial = 18;
        Clock::setFixed(QDateTime(QDate(2023, 8, 7), QTime(9, 30, 5)));
    }
    void TearDown() override
    {
        Clock::clearFixed();
        // The launcher set by launchWatch captures this fixture and must not outlive it.
        SetUpgraderLauncher({});
        Session &s = session();
        s.AppDir = saved[0];
        s.UpdateVersion = saved[1];
        s.UpdateTitle = saved[2];
        s.UpdateContent = saved[3];
        s.UpdatePublicKey = saved[4];
        s.UpgraderPath = saved[5];
        s.SkipUpgrader = savedSkip;
    }
    QStringList logLines() const { return ErrorLogLines(QDate(2023, 8, 7)); }
    // A signed update program in the program folder; the session trusts the signer.
    void signedProgram(const QByteArray &bytes)
    {
        // Makes a new key pair on each call and signs the whole content with a detached signature.
        // The public key goes into the session as Base64 text, while the signature file holds the
        // raw bytes.
        unsigned char pk[crypto_sign_PUBLICKEYBYTES];
        unsigned char sk[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(pk, sk);
        unsigned char sig[crypto_sign_BYTES];
        crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char *>(bytes.constData()),
                             static_cast<unsigned long long>(bytes.size()), sk);
        session().UpdatePublicKey =
            QString::fromLatin1(Base64::encode(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk)));
        program = dir.path() + QStringLiteral("/ZqvUpgrader.exe");
        write(program, bytes);
        write(UpdateSignaturePath(program), QByteArray(reinterpret_cast<const char *>(sig), sizeof sig));
        session().UpgraderPath = program;
        session().SkipUpgrader = false;
    }
    // Static, so that spoil functions without captures can call it. Truncate matters when a
    // shorter content replaces a longer one.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    void launchWatch()
    {
        SetUpgraderLauncher([this](const QString &path) {
            // Records the path and reports success without starting anything.
            launched << path;
            return true;
        });
    }

    QTemporaryDir dir;
    QStringList saved;
    bool savedSkip = true;
    QString program;
    QStringList launched;
};

TEST_F(UpdateCheck, DescriptorVersionAgainstTheSerial)
{
    // The result is 2 for a newer version, 1 for the same or an older one and 0 for an unusable
    // descriptor. Text without a descriptor is not logged, but a broken one is. Fields read before
    // the failure stay set: without a title, version 19 is kept though the result is 0. The
    // version may be a number or a string, but 1.9e1 is refused although it equals 19.
    struct Case
    {
        const char *descriptor;
        int result;
        const char *version;
        const char *title;
        int logged;
    } cases[] = {
        {R"({"version":19,"title":"新版","content":"说明"})", 2, "19", "新版", 0},
        {R"({"version":"19","title":"t","content":"c"})", 2, "19", "t", 0},
        {R"({"version":18,"title":"t","content":"c"})", 1, "18", "t", 0},
        {R"({"version":"17","title":"t","content":"c"})", 1, "17", "t", 0},
        {"<html>not found</html>", 0, "", "", 0},              // no descriptor at all
        {"", 0, "", "", 0},                                    // the site did not answer
        {"version = 19", 0, "", "", 1},                        // the word but no JSON
        {R"({"version":"19","content":"c"})", 0, "19", "", 1}, // a member missing
        {R"({"version":"1.9e1","title":"t","content":"c"})", 0, "1.9e1", "t", 1},
        {R"([{"version":19}])", 0, "", "", 1},
    };
    for (const Case &c : cases) {
        Session &s = session();
        s.UpdateVersion.clear();
        s.UpdateTitle.clear();
        s.UpdateContent.clear();
        // The cases share one day's log, so only lines added after this count are looked at.
        const qsizetype before = logLines().size();
        EXPECT_EQ(ReadUpdateInfo(QString::fromUtf8(c.descriptor)), c.result) << c.descriptor;
        EXPECT_EQ(s.UpdateVersion, QString::fromUtf8(c.version)) << c.descriptor;
        EXPECT_EQ(s.UpdateTitle, QString::fromUtf8(c.title)) << c.descriptor;
        const QStringList lines = logLines().mid(before);
        ASSERT_EQ(lines.size(), c.logged) << c.descriptor;
        if (c.logged) {
            EXPECT_TRUE(lines[0].startsWith(QStringLiteral("[2023-08-07 09:30:05] [U_10000] [0_-1_0] ")))
                << lines[0].toStdString();
        }
    }
}

TEST_F(UpdateCheck, ASignedProgramIsStarted)
{
    MessageRecorder boxes;
    launchWatch();
    signedProgram("#!/bin/sh\nexit 0\n");
    EXPECT_TRUE(VerifyUpdateProgram(program, UpdateSignaturePath(program)));
    RunUpgrader();
    EXPECT_EQ(launched, QStringList{program});
    EXPECT_EQ(boxes.count(), 0);
}

TEST_F(UpdateCheck, ATamperedProgramIsDeletedAndNeverStarted)
{
    MessageRecorder boxes;
    launchWatch();
    signedProgram("#!/bin/sh\nexit 0\n");
    // The content changes after signing, so the stored signature no longer matches. The program
    // and its signature file must both go, with one message.
    write(program, "#!/bin/sh\nrm -rf ~\n");

    RunUpgrader();
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_FALSE(QFile::exists(program));
    EXPECT_FALSE(QFile::exists(UpdateSignaturePath(program)));
    ASSERT_EQ(boxes.count(), 1);
    EXPECT_EQ(boxes.last().title, QString::fromUtf16(u"提示"));
    RunUpgrader(); // the file is gone: nothing happens
    EXPECT_EQ(boxes.count(), 1);
}

TEST_F(UpdateCheck, NoStartWithoutTrustOrWhenSkipped)
{
    MessageRecorder boxes;
    launchWatch();
    const QByteArray bytes = "program";
    // Each row breaks one condition of a valid setup. Skipping leaves the file alone; a missing
    // key, a foreign key and an absent or short signature all delete it.
    struct Case
    {
        const char *what;
        std::function<void(UpdateCheck &)> spoil;
        bool deleted;
    } cases[] = {
        {"skipped", [](UpdateCheck &) { session().SkipUpgrader = true; }, false},
        {"no public key", [](UpdateCheck &) { session().UpdatePublicKey.clear(); }, true},
        {"another signer",
         [](UpdateCheck &) {
             unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
             crypto_sign_keypair(pk, sk);
             session().UpdatePublicKey = QString::fromLatin1(
                 Base64::encode(QByteArray(reinterpret_cast<const char *>(pk), sizeof pk)));
         },
         true},
        {"no signature", [](UpdateCheck &t) { QFile::remove(UpdateSignaturePath(t.program)); }, true},
        {"short signature", [](UpdateCheck &t) { write(UpdateSignaturePath(t.program), "abc"); }, true},
    };
    for (const Case &c : cases) {
        // Signing again for each row restores the files, the key and the skip flag that the row
        // before has changed.
        signedProgram(bytes);
        c.spoil(*this);
        RunUpgrader();
        EXPECT_TRUE(launched.isEmpty()) << c.what;
        EXPECT_EQ(QFile::exists(program), !c.deleted) << c.what;
    }
    // Five rows but four messages, since the skipped one stays silent.
    EXPECT_EQ(boxes.count(), 4);

    // A path to a program that does not exist starts nothing and adds no message.
    session().UpgraderPath = dir.path() + QStringLiteral("/missing.exe");
    session().SkipUpgrader = false;
    RunUpgrader();
    EXPECT_TRUE(launched.isEmpty());
    EXPECT_EQ(boxes.count(), 4);
}

} // namespace
