/*
 * Turns text into a code of initials by arithmetic on GBK byte pairs. PinyinInitials encodes the
 * text, hands the bytes to PinyinInitialsGb and decodes the result; when some character cannot be
 * encoded, it takes the same path one character at a time. PinyinInitialsGb walks the bytes and
 * finds a letter in one of two constant tables, by range for the characters sorted by sound and by
 * position for those sorted by radical. The tables are never written, so calls do not depend on
 * each other.
 */
#include "core/numbers/PinyinInitials.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <iterator>

namespace {

// First area-position code of each initial among the level-1 characters (codes 1601 to
// 5589, sorted by pronunciation); a character takes the letter of the last boundary that is
// not above its code.
struct Boundary
{
    // Area times 100 plus position, both counted from 1: 1601 is area 16, position 1.
    int code;
    char letter;
};
// The codes must stay in ascending order, because level1Letter stops at the first one above the
// code it looks for.
constexpr Boundary kLevel1[] = {
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'}, {2433, 'G'}, {2594, 'H'},
    {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'}, {3635, 'N'}, {3722, 'O'}, {3730, 'P'}, {3858, 'Q'},
    {4027, 'R'}, {4086, 'S'}, {4390, 'T'}, {4558, 'W'}, {4684, 'X'}, {4925, 'Y'}, {5249, 'Z'},
};

// The initial of every level-2 character (areas 56 to 87, sorted by radical), one row of 94
// positions per area; "[" marks the characters that have no initial of their own.
constexpr char kLevel2[] =
    "CJWGNSPGCGNE[Y[BTYYZDXYKYGT[JNNJQMBSGZSCYJSYY[PGKBZGY[YWJKGKLJYWKPJQHY[W[DZLSGMRYPYWWCCKZNKYYG" // 56
    "TTNJJNYKKZYTCJNMCYLQLYPYQFQRPZSLWBTGKJFYXJWZLTBNCXJJJJTXDTTSQZYCDXXHGCK[PHFFSS[YBGXLPPBYLL[HLX" // 57
    "S[ZM[JHSOJNGHDZQYKLGJHSGQZHXQGKEZZWYSCSCJXYEYXADZPMDSSMZJZQJYZC[J[WQJBYZPXGZNZCPWHKXHQKMWFBPBY" // 58
    "DTJZZKQHYLYGXFPTYJYYZPSZLFCHMQSHGMXXSXJ[[DCSBBQBEFSJYHXWGZKPYLQBGLDLCCTNMAYDDKSSNGYCSGXLYZAYBN" // 59
    "PTSDKDYLHGYMYLCXPY[JNDQJWXQXFYYFJLEJPZRXCCQWQQSBNKYMGPLBMJRQCFLNYMYQMSQYRBCJTHZTQFRXQHXMJJCJLX" // 60
    "QGJMSHZKBSWYEMYLTXFSYDSWLYCJQXSJNQBSCTYHBFTDCYZDJWYGHQFRXWCKQKXEBPTLPXJZSRMEBWHJLBJSLYYSMDXLCL" // 61
    "QKXLHXJRZJMFQHXHWYWSBHTRXXGLHQHFNM[YKLDYXZPYLGG[MTCFPAJJZYLJTYANJGBJPLQGDZYQYAXBKYSECJSZNSLYZH" // 62
    "SXLZCGHPXZHZNYTDSBCJKDLZAYFMYDLEBBGQYZKXGLDNDNYSKJSHDLYXBCGHXYPKDJMMZNGMMCLGWZSZXZJFZNMLZZTHCS" // 63
    "YDBDLLSCDDNLKJYKJSYCJLKWHQASDKNHCSGANHDAASHTCPLCPQYBSDMPJLPZJOQLCDHJJYSPRCHN[NNLHLYYQYHWZPTCZG" // 64
    "WWMZFFJQQQQYXACLBHKDJXDGMMYDJXZLLSYGXGKJRYWZWYCLZMSSJZLDBYD[FCXYHLXCHYZJQ[[QAGMNYXPFRKSSBJLYXY" // 65
    "SYGLNSCMHZWWMNZJJLXXHCHSY[[TTXRYCYXBYHCSMXJSZNPWGPXXTAYBGAJCXLY[DCCWZOCWKCCSBNHCPDYZNFCYYTYCKX" // 66
    "KYBSQKKYTQQXFCWCHCYKELZQBSQYJQCCLMTHSYWHMKTLKJLYCXWHEQQHTQH[PQ[QSCFYMNDMGBWHWLGSLLYSDLMLXPTHMJ" // 67
    "HWLJZYHZJXHTXJLHXRSWLWZJCBXMHZQXSDZPMGFCSGLSXYMJSHXPJXWMYQKSMYPLRTHBXFTPMHYXLCHLHLZYLXGSSSSTCL" // 68
    "SLDCLRPBHZHXYYFHB[GDMYCNQQWLQHJJ[YWJZYEJJDHPBLQXTQKWHLCHQXAGTLXLJXMSL[HTZKZJECXJCJNMFBY[SFYWYB" // 69
    "JZGNYSDZSQYRSLJPCLPWXSDWEJBJCBCNAYTWGMPAPCLYQPCLZXSBNMSGGFNZJJBZSFZYNDXHPLQKZCZWALSBCCJX[YZGWK" // 70
    "YPSGXFZFCDKHJGXDLQFSGDSLQWZKXTMHSBGZMJZRGLYJBPMLMSXLZJQQHZYJCZYDJWBMYKLDDPMJEGXYHYLXHLQYQHKYCW" // 71
    "CJMYYXNATJHYCCXZPCQLBZWWYTWBQCMLPMYRJCCCXFPZNZZLJPLXXYZTZLGDLDCKLYRZZGQTGJHHGJLJAXFGFJZSLCFDQZ" // 72
    "LCLGJDJCSNZLLJPJQDCCLCJXMYZFTSXGCGSBRZXJQQCTZHGYQTJQQLZXJYLYLBCYAMCSTYLPDJBYREGKLZYZHLYSZQLZNW" // 73
    "CZCLLWJQJJJKDGJZOLBBZPPGLGHTGZXYGHZMYCNQSYCYHBHGXKAMTXYXNBSKYZZGJZLQJDFCJXDYGJQJJPMGWGJJJPKQSB" // 74
    "GBMMCJSSCLPQPDXCDYYKY[CJDDYYGYWRHJRTGZNYQLDKLJSZZGZQZJGDYKSHPZMTLCPWNJAFYZDJCNMWESCYGLBTZCGMSS" // 75
    "LLYXQSXSBSJSBBSGGHFJLYPMZJNLYYWDQSHZXTYYWHMZYHYWDBXBTLMSYYYFSXJC[DXXLHJHF[SXZQHFZMZCZTQCXZXRTT" // 76
    "DJHNNYZQQMNQDMMG[YDXMJGDHCDYZBFFALLZTDLTFXMXQZDNGWQDBDCZJDXBZGSQQDDJCMBKZFFXMKDMDSYYSZCMLJDSYN" // 77
    "SBRSKMKMPCKLGDBQTFZSWTFGGLYPLLJZHGJ[GYPZLTCSMCNBTJBQFKTHBYZGKPBBYMTDSSXTBNPDKLEYCJNYDDYKZDDHQH" // 78
    "SDZSCTARLLTKZLGECLLKJLQJAQNBDKKGHPJTZQKSECSHALQFMMGJNLYJBBTMLYZXDCJPLDLPCQDHZYCBZSCZBZMSLJFLKR" // 79
    "ZJSNFRGJHXPDHYJYBZGDLQCSEZGXLBLGYXTWMABCHECMWYJYZLLJJYHLG[DJLSLYGKDZPZXJYYZLWCXSZFGWYYDLYHCLJS" // 80
    "CMBJHBLYZLYCBLYDPDQYSXQZBYTDKYXJY[CNRJMPDJGKLCLJBCTBJDDBBLBLCZQRPPXJCJLZCSHLTOLJNMDDDLNGKAQHQH" // 81
    "JGYKHEZNMSHRP[QQJCHGMFPRXHJGDYCHGHLYRZQLCYQJNZSQTKQJYMSZSWLCFQQQXYFGGYPTQWLMCRNFKKFSYYLQBMQAMM" // 82
    "MYXCTPSHCPTXXZZSMPHPSHMCLMLDQFYQXSZYYDYJZZHQPDSZGLSTJBCKBXYQZJSGPSXQZQZRQTBDKYXZKHHGFLBCSMDLDG" // 83
    "DZDBLZYYCXNNCSYBZBFGLZZXSWMSCCMQNJQSBDQSJTXXMBLTXZCLZSHZCXRQJGJYLXZFJPHYMZQQYDFQJJLZZNZJCDGZYG" // 84
    "CTXMZYSCTLKPHTXHTLBJXJLXSCDQXCBBTJFQZFSLTJBTKQBXXJJLJCHCZDBZJDCZJDCPRNPQCJPFCZLCLZXZDMXMPHJSGZ" // 85
    "GSZZQLYLWTJPFSYASMCJBTZKYCWMYTCSJJLJCQLWZMALBXYFBPNLSFHTGJWEJJXXGLLJSTGSHJQLZFKCGNNNSZFDEQFHBS" // 86
    "AQTGYLBXMMYGSZLDYDQMJJRGBJTKGDHGKBLQKBDMBYLXWCXYTTYBKMRTJZXQJBHLMHMJJZMQASLDCYXYQDLQCAFYWYXQHZ" // 87
    ;
constexpr int kLevel2Count = 32 * 94;
// sizeof also counts the terminating null, hence the + 1. A row that loses or gains a character
// would shift the letters of the areas behind it; only the total length is checked here, so two
// errors that cancel out still compile.
static_assert(sizeof kLevel2 == kLevel2Count + 1);

// Expects a level-1 code, which the caller has checked. For 2590 the scan passes 2433 (G) and
// stops at 2594 (H), so the answer is G. A code below the first boundary would give A.
char level1Letter(int code)
{
    char letter = kLevel1[0].letter;
    for (const Boundary &b : kLevel1) {
        if (b.code > code)
            break;
        letter = b.letter;
    }
    return letter;
}

bool isGbkLead(unsigned char b)
{
    return b >= 0x81 && b <= 0xFE;
}

// This range overlaps ASCII letters and digits' neighbours such as "A" (0x41), so a byte counts as
// a trail byte only directly behind a lead byte, never on its own.
bool isGbkTrail(unsigned char b)
{
    return b >= 0x40 && b <= 0xFE && b != 0x7F;
}

} // namespace

QByteArray PinyinInitialsGb(const QByteArray &gbk)
{
    QByteArray out;
    // A pair yields one or two bytes and a single byte yields itself, so the output never outgrows
    // the input.
    out.reserve(gbk.size());
    const qsizetype n = gbk.size();
    for (qsizetype i = 0; i < n;) {
        const auto h = static_cast<unsigned char>(gbk.at(i));
        // A last byte without a partner gets 0, which fails both pair tests below, so it is copied
        // alone.
        const auto t = i + 1 < n ? static_cast<unsigned char>(gbk.at(i + 1)) : 0;
        // This test has to come before the wider GBK one, which also accepts trail bytes from 0xA1
        // up and would copy these characters unconverted.
        if (h >= 0xA1 && t >= 0xA1) {
            // Both bytes carry an offset of 160, and 160 * 100 + 160 is 16160. The bytes D6 D0
            // (214, 208) give 21400 + 208 - 16160 = 5448, area 54, position 48, which is Z.
            const int code = h * 100 + t - 16160;
            // The index into kLevel2, counted from 0 at area 56, position 1: the bytes D8 A1 (216,
            // 161) give 20304 + 161 - 20465 = 0.
            const int k = h * 94 + t - 20465;
            // The positions 5590 to 5594 behind the last level-1 character give k from -5 to -1,
            // so they fail both tests and are copied. The bounds on k also keep the table access
            // inside kLevel2.
            if (code >= 1601 && code <= 5589)
                out.append(level1Letter(code));
            else if (k >= 0 && k < kLevel2Count)
                out.append(kLevel2[k]);
            else
                out.append(char(h)).append(char(t));
            i += 2;
        } else if (isGbkLead(h) && isGbkTrail(t)) {
            // A GBK character outside GB2312 stays whole, so its trail byte is never taken
            // for the lead byte of the next character.
            out.append(char(h)).append(char(t));
            i += 2;
        } else {
            out.append(char(h));
            i += 1;
        }
    }
    return out;
}

QString PinyinInitials(const QString &text)
{
    if (text.isEmpty())
        return QString();
    QStringEncoder encoder("GBK");
    // Storing the result in a QByteArray makes the encoder run now; hasError() below tells nothing
    // before that.
    const QByteArray gbk = encoder.encode(text);
    if (!encoder.hasError()) {
        QStringDecoder decoder("GBK");
        return decoder.decode(PinyinInitialsGb(gbk));
    }
    // Some character has no GBK code: convert character by character and keep those as
    // they are, rather than the encoder's replacement mark.
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character and must be encoded as a whole. A high surrogate at
        // the very end of the text is taken alone.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString one = text.mid(i, len);
        // A new encoder for each character, so that an error from an earlier one does not count
        // against this one.
        QStringEncoder single("GBK");
        const QByteArray bytes = single.encode(one);
        if (single.hasError()) {
            out += one;
        } else {
            QStringDecoder decoder("GBK");
            out += decoder.decode(PinyinInitialsGb(bytes));
        }
        i += len;
    }
    return out;
}
