/*
 * Seals and opens short texts with a key file in a temporary folder, and checks the file's size
 * and permissions. The path of the key file is static state of the store, so it is set before each
 * test and set again after it. Text that cannot be opened is handed back unchanged.
 */
#include "platform/sys/SecretStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SecretStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        SecretStore::setKeyFile(keyFile());
    }
    // The temporary folder goes with the fixture right after this, so the store must not keep
    // pointing into it.
    void TearDown() override { SecretStore::setKeyFile(QString()); }
    QString keyFile() const { return dir.path() + QStringLiteral("/config/delivery-client/secret.key"); }
    QTemporaryDir dir;
};

TEST_F(SecretStoreTest, ASealedValueOpensAgainAndHidesThePlainText)
{
    for (const QString &plain : {QStringLiteral("admin123"), QStringLiteral("密码 with ' and \"")}) {
        const QString sealed = SecretStore::protect(plain);
        ASSERT_FALSE(sealed.isEmpty());
        EXPECT_FALSE(sealed.contains(plain));
        EXPECT_NE(SecretStore::protect(plain), sealed) << "every sealing has its own nonce";
        EXPECT_EQ(SecretStore::unprotect(sealed), plain);
    }
    EXPECT_TRUE(SecretStore::protect(QString()).isEmpty());
    EXPECT_TRUE(SecretStore::unprotect(QString()).isEmpty());
}

TEST_F(SecretStoreTest, TheKeyFileIsTheUsersAlone)
{
    // Called for its side effect: the first sealing has to create the key file, along with the
    // folders above it, which the test never makes.
    SecretStore::protect(QStringLiteral("x"));
    const QFileInfo info(keyFile());
    ASSERT_TRUE(info.exists());
    EXPECT_EQ(info.size(), 32);
    EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions());
}

// Values an earlier version wrote in clear, and values sealed under another key, come
// back as they were stored.
TEST_F(SecretStoreTest, WhatDoesNotOpenIsTakenAsPlain)
{
    // Sealed under the first key, before the path changes, so it is well formed but must not open
    // under the second.
    const QString foreign = SecretStore::protect(QStringLiteral("secret"));
    SecretStore::setKeyFile(dir.path() + QStringLiteral("/other.key"));
    SecretStore::protect(QStringLiteral("make the other key"));
    for (const QString &stored :
         {QStringLiteral("zxm123"), QStringLiteral("abcd"), QStringLiteral("YWJjZA=="),
          QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"),
          QStringLiteral("中文密码"), foreign}) {
        QString plain;
        EXPECT_FALSE(SecretStore::tryUnprotect(stored, &plain)) << stored.toStdString();
        EXPECT_EQ(SecretStore::unprotect(stored), stored);
    }
}

} // namespace
