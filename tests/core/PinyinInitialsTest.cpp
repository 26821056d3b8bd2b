/*
 * Checks the conversion of Chinese text to pinyin initials, once on QString and once on raw GB
 * bytes. Characters with an initial become one letter, and everything else has to pass through
 * unchanged without upsetting the characters after it. The table concentrates on the edges of the
 * code ranges, where a wrong comparison or a misread byte pair would show.
 */
#include "core/numbers/PinyinInitials.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

namespace {

// Lets the table name a character by its two code bytes. The text ends at the first zero byte.
QString fromGbk(const char *bytes)
{
    QStringDecoder decoder("GBK");
    return decoder.decode(QByteArray(bytes));
}

struct PinyinCase
{
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char *name;
    QString text;
    QString expected;
};

class Pinyin : public ::testing::TestWithParam<PinyinCase>
{
};

TEST_P(Pinyin, GivesTheInitials)
{
    EXPECT_EQ(PinyinInitials(GetParam().text), GetParam().expected);
}

// A code is area and cell, each stored as a byte with 0xA0 added: B0 A1 is area 16, cell 1, so
// 1601, and B0 C4 is 1636. D7 F9 is 5589, the last level-1 code, and D7 FA right after it has no
// initial and stays. In the byte pair 81 A1 the second byte alone looks like a GB2312 byte, so the
// pair must be skipped as a whole.
INSTANTIATE_TEST_SUITE_P(
    Table, Pinyin,
    ::testing::Values(PinyinCase{"Empty", QString(), QString()},
                      PinyinCase{"China", QStringLiteral("中国"), QStringLiteral("ZG")},
                      PinyinCase{"NameAndLatin", QStringLiteral("张三abc"), QStringLiteral("ZSabc")},
                      PinyinCase{"DigitFirst", QStringLiteral("1号"), QStringLiteral("1H")},
                      PinyinCase{"CaseKept", QStringLiteral("aB中-x"), QStringLiteral("aBZ-x")},
                      PinyinCase{"Sentence", QStringLiteral("送货单管理系统"), QStringLiteral("SHDGLXT")},
                      // Level-1 boundaries: codes 1601, 1636 | 1637, 5589.
                      PinyinCase{"FirstLevel1", fromGbk("\xB0\xA1"), QStringLiteral("A")},
                      PinyinCase{"Code1636", fromGbk("\xB0\xC4"), QStringLiteral("A")},
                      PinyinCase{"Code1637", fromGbk("\xB0\xC5"), QStringLiteral("B")},
                      PinyinCase{"Code5248And5249", fromGbk("\xD4\xD0\xD4\xD1"), QStringLiteral("YZ")},
                      PinyinCase{"LastLevel1", fromGbk("\xD7\xF9"), QStringLiteral("Z")},
                      // Level-2 table: first and last entry, and an entry without an initial.
                      PinyinCase{"FirstLevel2", fromGbk("\xD8\xA1"), QStringLiteral("C")},
                      PinyinCase{"LastLevel2", fromGbk("\xF7\xFE"), QStringLiteral("Z")},
                      PinyinCase{"NoInitial", fromGbk("\xD8\xAD"), QStringLiteral("[")},
                      // Symbols and full-width forms stay.
                      PinyinCase{"FullWidth", QStringLiteral("ＡＢ１２"), QStringLiteral("ＡＢ１２")},
                      PinyinCase{"Symbols", QStringLiteral("。（）"), QStringLiteral("。（）")},
                      // GBK characters outside GB2312 stay whole and do not shift the next character.
                      PinyinCase{"GbkOnly", QStringLiteral("丂中"), QStringLiteral("丂Z")},
                      PinyinCase{"GbkOnlyHighTrail", fromGbk("\x81\xA1\xD6\xD0"),
                                 fromGbk("\x81\xA1") + QStringLiteral("Z")},
                      PinyinCase{"GbkUnused55", fromGbk("\xD7\xFA"), fromGbk("\xD7\xFA")},
                      // Characters GBK cannot encode stay as they are.
                      PinyinCase{"NotInGbk", QStringLiteral("😀中"), QStringLiteral("😀Z")},
                      PinyinCase{"Euro", QStringLiteral("€1"), QStringLiteral("€1")}),
    [](const ::testing::TestParamInfo<PinyinCase> &info) { return std::string(info.param.name); });

// Here D6 D0 and B9 FA are the two characters of 中国. In the last check A1 is area 1 and F8 is area
// 88, just past the level-2 characters.
TEST(PinyinGb, WorksOnBytes)
{
    EXPECT_EQ(PinyinInitialsGb(QByteArray("\xD6\xD0\xB9\xFA")), QByteArray("ZG"));
    EXPECT_EQ(PinyinInitialsGb(QByteArray()), QByteArray());
    // A lone lead byte at the end, or before an ASCII byte, is copied.
    EXPECT_EQ(PinyinInitialsGb(QByteArray("a\xD6")), QByteArray("a\xD6"));
    // The literal is split because a hexadecimal escape takes in every hex digit that follows, and
    // the letter a is one.
    EXPECT_EQ(PinyinInitialsGb(QByteArray("\xD6"
                                          "a")),
              QByteArray("\xD6"
                         "a"));
    // Area 1 symbols and areas beyond 87 are copied whole.
    EXPECT_EQ(PinyinInitialsGb(QByteArray("\xA1\xA3\xF8\xA1")), QByteArray("\xA1\xA3\xF8\xA1"));
}

} // namespace
