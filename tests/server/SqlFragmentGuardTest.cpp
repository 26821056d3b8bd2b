/*
 * Feeds SqlFragmentGuard pieces of SQL and table sources, and checks which it accepts against a
 * small set of known names. check() and checkSource() both report by text: an empty string
 * accepts, anything else is the reason for refusing. A last test covers the tokenizer's splitting
 * of scripts.
 */
#include "server/SqlFragmentGuard.h"
#include "server/SqlTokenizer.h"

#include <gtest/gtest.h>

namespace {
// Names are held in lower case. "AA_GOODS as G" below is still accepted and comes back as
// aa_goods, so the match ignores case and the result takes this spelling.
const QSet<QString> kKnown = {"aa_goods", "v_aa_goodslist", "aa_company"};

struct FragmentCase
{
    const char *fragment;
    bool accepted;
};

// GoogleTest finds PrintTo by the namespace of its argument, so it has to stand in the same
// namespace as the struct. It names the case in a failure's output.
void PrintTo(const FragmentCase &c, std::ostream *os)
{
    *os << (c.accepted ? "accepts " : "refuses ") << c.fragment;
}

class ServerFragmentGuardCheck : public ::testing::TestWithParam<FragmentCase>
{
};

struct SourceCase
{
    const char *fragment;
    const char *source; // nullptr when refused
};

void PrintTo(const SourceCase &c, std::ostream *os)
{
    *os << c.fragment << " -> " << (c.source ? c.source : "refused");
}

class ServerFragmentGuardSource : public ::testing::TestWithParam<SourceCase>
{
};
} // namespace

TEST_P(ServerFragmentGuardCheck, AcceptsOnlyOnePartOfOneStatementOnKnownTables)
{
    const FragmentCase &c = GetParam();
    const QString why = SqlFragmentGuard(kKnown).check(QString::fromUtf8(c.fragment));
    EXPECT_EQ(why.isEmpty(), c.accepted) << c.fragment << " -> " << why.toStdString();
}

// Accepted rows hold semicolons, comment marks and command words inside quotes or brackets, where
// they are only text. Outside them a single semicolon is enough to refuse, as in "1=1;" with
// nothing after it. A table name is looked up in sub-queries and joins too, quoted or not.
INSTANTIATE_TEST_SUITE_P(
    Fragments, ServerFragmentGuardCheck,
    ::testing::Values(FragmentCase{"", true}, FragmentCase{"a.useflag=0 and a.levelcode like '01%'", true},
                      FragmentCase{"name like '%;%'", true}, FragmentCase{"name = 'a--b /* c */'", true},
                      FragmentCase{"name='O''Brien; drop table aa_goods'", true},
                      FragmentCase{"remark = 'attach pragma'", true},
                      FragmentCase{"\"odd;name\" = 1 and [x--y] = 2", true},
                      FragmentCase{"goodsid in (select goodsid from aa_goods where useflag=0)", true},
                      FragmentCase{"name = '中文；名称'", true},
                      FragmentCase{"defaultflag asc,name asc", true},
                      FragmentCase{"1=1; delete from aa_goods", false}, FragmentCase{"1=1;", false},
                      FragmentCase{"1=1 -- and useflag=0", false}, FragmentCase{"1=1 /* hidden */", false},
                      FragmentCase{"name = 'unterminated", false}, FragmentCase{"[unterminated = 1", false},
                      FragmentCase{"attach database 'x.db' as x", false},
                      FragmentCase{"1=1 and DETACH", false}, FragmentCase{"Pragma user_version", false},
                      FragmentCase{"goodsid in (select 1 from sqlite_master)", false},
                      FragmentCase{"goodsid in (select cid from pragma_table_info('aa_goods'))", false},
                      FragmentCase{"goodsid in (select 1 from xt_other)", false},
                      FragmentCase{"goodsid in (select 1 from \"xt_other\")", false},
                      FragmentCase{"goodsid in (select 1 from aa_goods g join xt_other o on 1=1)", false}));

TEST_P(ServerFragmentGuardSource, AcceptsAKnownSourceWithAnAlias)
{
    const SourceCase &c = GetParam();
    QString source;
    const QString why = SqlFragmentGuard(kKnown).checkSource(QString::fromUtf8(c.fragment), &source);
    if (c.source) {
        EXPECT_TRUE(why.isEmpty()) << c.fragment << " -> " << why.toStdString();
        EXPECT_EQ(source, QString::fromLatin1(c.source));
    } else {
        // On a refusal only the reason is checked; what source holds then is left open.
        EXPECT_FALSE(why.isEmpty()) << c.fragment;
    }
}

// One name with at most one alias passes. "aa_goods where" and "aa_goods as" fail because a
// keyword cannot serve as the alias.
INSTANTIATE_TEST_SUITE_P(
    Sources, ServerFragmentGuardSource,
    ::testing::Values(SourceCase{"v_aa_goodslist a", "v_aa_goodslist"}, SourceCase{"aa_goods", "aa_goods"},
                      SourceCase{"AA_GOODS as G", "aa_goods"}, SourceCase{"[aa_goods] g", "aa_goods"},
                      SourceCase{"xt_other a", nullptr}, SourceCase{"aa_goods a b", nullptr},
                      SourceCase{"aa_goods a join aa_company b on 1=1", nullptr},
                      SourceCase{"aa_goods where", nullptr}, SourceCase{"aa_goods as", nullptr},
                      SourceCase{"aa_goods;", nullptr}, SourceCase{"", nullptr},
                      SourceCase{"(select * from aa_goods) a", nullptr},
                      SourceCase{"sqlite_master", nullptr}));

TEST(ServerSqlTokenizer, SplitsAScriptAtSemicolonsOutsideQuotesAndComments)
{
    // The script holds seven semicolons, but only the two that close the statements count; the
    // others stand in comments or quotes, and the trailing comment makes no third statement.
    // endsWith() leaves open whether a leading comment stays with its statement.
    const QStringList statements =
        SqlTokenizer::splitStatements(u"-- head; comment\ncreate table t (a varchar(5) default ';');\n"
                                      u"/* ; */ insert into t values ('x;y');\n  -- only a comment;\n");
    ASSERT_EQ(statements.size(), 2);
    EXPECT_TRUE(statements[0].endsWith(u"create table t (a varchar(5) default ';')"));
    EXPECT_TRUE(statements[1].endsWith(u"insert into t values ('x;y')"));
}
