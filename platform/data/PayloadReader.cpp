#include "platform/data/PayloadReader.h"

#include "platform/data/MemTable.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
constexpr int kMaxDepth = 200;
constexpr qsizetype kPayloadSharedTextBytes = 96; // longer texts (remarks) seldom repeat
// Cells' texts up to this length share blocks of this many UTF-16 units (see cellTextOf).
constexpr qsizetype kPayloadBlockTextBytes = 128;
constexpr qsizetype kPayloadTextBlockUnits = 2048;
static_assert(kPayloadBlockTextBytes < kPayloadTextBlockUnits); // a text with its terminator fits
// The texts of a column looked at before it keeps sharing only when one in eight repeated.
constexpr int kPayloadSharedTextTrial = 512;
constexpr qint64 kPayloadReaderMsPerDay = 86400000;

// Member names in the order the enum lists them.
// clang-format off
enum class Member : quint8 {
    FDBS, Version, Manager,
    Name, CaseSensitive, EnforceConstraints, Locale, UpdatesRegistry, Round2Scale, CheckPrecision,
    StrsTrim2Len, CheckNotNull, CheckReadOnly, TableList, RelationList, UpdatesJournal,
    SourceName, SourceID, TabID, MinimumCapacity, Nested, InlineDataSize, ColumnList, ConstraintList,
    ViewList, RowList, TableRowList,
    DataType, Precision, Scale, Size, Searchable, AllowNull, FixedLen, BlobData, ReadOnly, AutoInc, ROWID,
    Default, RowVersion, Internal, Calculated, Volatile, Unnamed, Virtual, Base, Expr,
    AutoIncrement, AutoIncrementSeed, AutoIncrementStep, Caption, Expression,
    OAllowNull, OUnique, OReadOnly, OInUpdate, OInWhere, OInKey, OAfterInsChanged, OAfterUpdChanged,
    OriginTabName, OriginColName, OriginName, SourceDataType, SourcePrecision, SourceScale, SourceSize,
    SourceDataTypeName, SourceDirectory, SourceGenerator,
    RowID, RowState, RowPriorState, Exception, Original, Current, Proposed,
    Count
};

constexpr std::string_view kMemberNames[] = {
    "FDBS", "Version", "Manager",
    "Name", "CaseSensitive", "EnforceConstraints", "Locale", "UpdatesRegistry", "Round2Scale", "CheckPrecision",
    "StrsTrim2Len", "CheckNotNull", "CheckReadOnly", "TableList", "RelationList", "UpdatesJournal",
    "SourceName", "SourceID", "TabID", "MinimumCapacity", "Nested", "InlineDataSize", "ColumnList",
    "ConstraintList", "ViewList", "RowList", "TableRowList",
    "DataType", "Precision", "Scale", "Size", "Searchable", "AllowNull", "FixedLen", "BlobData", "ReadOnly",
    "AutoInc", "ROWID", "Default", "RowVersion", "Internal", "Calculated", "Volatile", "Unnamed", "Virtual",
    "Base", "Expr",
    "AutoIncrement", "AutoIncrementSeed", "AutoIncrementStep", "Caption", "Expression",
    "OAllowNull", "OUnique", "OReadOnly", "OInUpdate", "OInWhere", "OInKey", "OAfterInsChanged",
    "OAfterUpdChanged",
    "OriginTabName", "OriginColName", "OriginName", "SourceDataType", "SourcePrecision", "SourceScale",
    "SourceSize", "SourceDataTypeName", "SourceDirectory", "SourceGenerator",
    "RowID", "RowState", "RowPriorState", "Exception", "Original", "Current", "Proposed"};
// clang-format on
static_assert(std::size(kMemberNames) == size_t(Member::Count));

// The members an object may hold, in their order; some exist only in some versions.
struct MemberList
{
    std::array<quint8, 48> items{};
    int count = 0;
    void add(Member m, bool present = true)
    {
        if (present)
            items[size_t(count++)] = quint8(m);
    }
};

// How a column's values stand in a values object.
enum class Form : quint8
{
    Skip,
    Bool,
    Int,
    Float,
    Date,
    Time,
    DateTime,
    Text,
    Hex
};

// clang-format off
Form formFor(FieldDataType t)
{
    using D = FieldDataType;
    switch (t) {
    case D::Boolean: return Form::Bool;
    case D::SByte: case D::Int16: case D::Int32: case D::Int64:
    case D::Byte: case D::UInt16: case D::UInt32: case D::UInt64: return Form::Int;
    case D::Single: case D::Double: case D::Extended:
    case D::Currency: case D::BCD: case D::FmtBCD: return Form::Float;
    case D::Date: return Form::Date;
    case D::Time: return Form::Time;
    case D::DateTime: case D::DateTimeStamp: return Form::DateTime;
    case D::TimeIntervalFull: case D::TimeIntervalYM: case D::TimeIntervalDS:
    case D::AnsiString: case D::Memo: case D::HMemo:
    case D::WideString: case D::WideMemo: case D::XML: case D::WideHMemo:
    case D::GUID: return Form::Text;
    case D::ByteString: case D::Blob: case D::HBlob: case D::HBFile: return Form::Hex;
    default: return Form::Skip;
    }
}
// clang-format on

StorageClass storageOf(Form f)
{
    switch (f) {
    case Form::Float:
        return StorageClass::Float;
    case Form::Text:
        return StorageClass::Text;
    case Form::Hex:
        return StorageClass::Bytes;
    default:
        return StorageClass::Int;
    }
}

constexpr std::array<bool, 256> makeStringStops()
{
    std::array<bool, 256> t{};
    t['"'] = t['\\'] = t[0] = true;
    return t;
}

constexpr std::array<bool, 256> makeNumberChars()
{
    std::array<bool, 256> t{};
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = true;
    t['-'] = t['+'] = t['.'] = t['e'] = t['E'] = true;
    return t;
}

constexpr std::array<signed char, 256> makeHex()
{
    std::array<signed char, 256> t{};
    for (auto &v : t)
        v = -1;
    for (int c = 0; c < 10; ++c)
        t[size_t('0' + c)] = static_cast<signed char>(c);
    for (int c = 0; c < 6; ++c)
        t[size_t('a' + c)] = t[size_t('A' + c)] = static_cast<signed char>(10 + c);
    return t;
}

constexpr std::array<uchar, 256> makeLower()
{
    std::array<uchar, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[size_t(c)] = uchar(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return t;
}

constexpr std::array<bool, 256> kStringStop = makeStringStops();
constexpr std::array<bool, 256> kNumberChar = makeNumberChars();
constexpr std::array<signed char, 256> kHex = makeHex();
constexpr std::array<uchar, 256> kLower = makeLower();

constexpr quint64 kPayloadOnes = 0x0101010101010101ULL;
constexpr quint64 kPayloadHighs = 0x8080808080808080ULL;

// One of the eight bytes of w is c.
inline bool payloadHasByte(quint64 w, uchar c)
{
    const quint64 x = w ^ (c * kPayloadOnes);
    return ((x - kPayloadOnes) & ~x & kPayloadHighs) != 0;
}

// n bytes alike; names and cell texts are short, so no call for it. The last word of each
// overlaps the one before it.
inline bool payloadSameBytes(const uchar *a, const char *b, qsizetype n)
{
    if (n >= 8) {
        for (; n > 8; a += 8, b += 8, n -= 8) {
            quint64 x, y;
            std::memcpy(&x, a, 8);
            std::memcpy(&y, b, 8);
            if (x != y)
                return false;
        }
        quint64 x, y;
        std::memcpy(&x, a + n - 8, 8);
        std::memcpy(&y, b + n - 8, 8);
        return x == y;
    }
    if (n >= 4) {
        quint32 x0, y0, x1, y1;
        std::memcpy(&x0, a, 4);
        std::memcpy(&y0, b, 4);
        std::memcpy(&x1, a + n - 4, 4);
        std::memcpy(&y1, b + n - 4, 4);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    }
    for (; n > 0; ++a, ++b, --n)
        if (*a != uchar(*b))
            return false;
    return true;
}

// ASCII bytes as UTF-16 units.
inline void payloadWiden(const uchar *p, qsizetype n, char16_t *out)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
    if (i + 8 <= n) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p + i));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_unpacklo_epi8(v, zero));
        i += 8;
    }
#endif
    for (; i < n; ++i)
        out[i] = p[i];
}

// The rows of a row list, counted ahead by their "RowID" members so that the column
// stores are sized once. A close count is enough: it only sizes the stores.
int payloadCountRowIds(const uchar *from, const uchar *to)
{
    static constexpr char kName[] = "\"RowID\"";
    constexpr size_t kLength = sizeof kName - 1;
    int count = 0;
    // By its capital R, seldom met elsewhere in a stream and found faster than the name.
    const uchar *p = from + 1;
    while (to - p >= qsizetype(kLength - 1)) {
        const void *hit = std::memchr(p, 'R', size_t(to - p - qsizetype(kLength - 2)));
        if (!hit)
            break;
        const uchar *at = static_cast<const uchar *>(hit) - 1;
        if (std::memcmp(at, kName, kLength) == 0 && (at == from || at[-1] != '\\'))
            ++count;
        p = at + 2;
    }
    return count;
}

inline bool isContinuation(uchar c)
{
    return (c & 0xC0) == 0x80;
}

inline bool isHex4(const uchar *p)
{
    return (kHex[p[0]] | kHex[p[1]] | kHex[p[2]] | kHex[p[3]]) >= 0;
}

inline char16_t hex4(const uchar *p)
{
    return char16_t(kHex[p[0]] << 12 | kHex[p[1]] << 8 | kHex[p[2]] << 4 | kHex[p[3]]);
}

// Powers of ten that are exact doubles: a plain decimal of at most 15 digits is its digits as
// a whole number divided by one of them, correctly rounded as from_chars reads it.
constexpr double kPayloadPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

bool digits(const char *p, int n, int &out)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned d = unsigned(uchar(p[i])) - '0';
        if (d > 9)
            return false;
        v = v * 10 + int(d);
    }
    out = v;
    return true;
}

int daysInMonth(int y, int m)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)))
        return 29;
    return kDays[m - 1];
}

// Proleptic Gregorian, the same day numbers as QDate::toJulianDay for years 1 to 9999.
qint64 julianDay(int y, int m, int d)
{
    const int a = (14 - m) / 12;
    const qint64 yy = y + 4800 - a;
    const int mm = m + 12 * a - 3;
    return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// "yyyymmdd" as a Julian day.
bool parseDate(const char *p, qsizetype n, qint64 &jd)
{
    int y = 0, m = 0, d = 0;
    if (n != 8 || !digits(p, 4, y) || !digits(p + 4, 2, m) || !digits(p + 6, 2, d))
        return false;
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m))
        return false;
    jd = julianDay(y, m, d);
    return true;
}

// "hhnnss" with an optional ".zzz", as milliseconds. Older writers had no fraction, so one
// in an older stream is dropped as they would have.
bool parseClock(const char *p, qsizetype n, bool withMs, int maxHour, qint64 &ms)
{
    int h = 0, mi = 0, s = 0;
    if (n < 6 || !digits(p, 2, h) || !digits(p + 2, 2, mi) || !digits(p + 4, 2, s))
        return false;
    if (h > maxHour || mi > 59 || s > 59)
        return false;
    int frac = 0;
    if (n > 6) {
        if (p[6] != '.' || n == 7)
            return false;
        int scale = 100;
        for (qsizetype i = 7; i < n; ++i) {
            const unsigned d = unsigned(uchar(p[i])) - '0';
            if (d > 9)
                return false;
            frac += int(d) * scale;
            scale /= 10;
        }
        if (!withMs)
            frac = 0;
    }
    ms = ((h * 60 + mi) * 60 + s) * qint64(1000) + frac;
    return true;
}

// "yyyymmdd" or "yyyymmddThhnnss[.zzz]" as MemTable::dateTimeToStored keeps it.
bool parseDateTime(const char *p, qsizetype n, bool withMs, qint64 &v)
{
    qint64 jd = 0, ms = 0;
    if (n < 8 || !parseDate(p, 8, jd))
        return false;
    if (n > 8 && (p[8] != 'T' || !parseClock(p + 9, n - 9, withMs, 23, ms)))
        return false;
    v = jd * kPayloadReaderMsPerDay + ms;
    return true;
}

// The members of a column object, in their order; the origin is one "table.column" member in
// the oldest streams, two members after.
MemberList columnMembers(bool splitOrigin)
{
    using M = Member;
    MemberList l;
    // clang-format off
    for (M m : {M::Name, M::SourceName, M::SourceID, M::DataType, M::Precision, M::Scale, M::Size,
                M::Searchable, M::AllowNull, M::FixedLen, M::BlobData, M::ReadOnly, M::AutoInc, M::ROWID,
                M::Default, M::RowVersion, M::Internal, M::Calculated, M::Volatile, M::Unnamed, M::Virtual,
                M::Base, M::Expr, M::AutoIncrement, M::AutoIncrementSeed, M::AutoIncrementStep, M::Caption,
                M::Expression, M::OAllowNull, M::OUnique, M::OReadOnly, M::OInUpdate, M::OInWhere, M::OInKey,
                M::OAfterInsChanged, M::OAfterUpdChanged})
        l.add(m);
    if (splitOrigin) {
        l.add(M::OriginTabName);
        l.add(M::OriginColName);
    } else {
        l.add(M::OriginName);
    }
    for (M m : {M::SourceDataType, M::SourcePrecision, M::SourceScale, M::SourceSize, M::SourceDataTypeName,
                M::SourceDirectory, M::SourceGenerator})
        l.add(m);
    // clang-format on
    return l;
}
} // namespace

struct PayloadReader::Text
{
    const uchar *begin = nullptr;
    const uchar *end = nullptr;
    bool escaped = false; // holds a backslash escape
    bool high = false;    // holds bytes from 0x80 up
    bool plain() const { return !escaped && !high; }
};

struct PayloadReader::Slot
{
    QString name;
    QByteArray lower; // the name in lower case, when it is ASCII
    // The member's name as a writer puts it, quotes and colon included, when the name needs
    // no escape; matched as it stands wherever no other column's name differs from it only
    // in case.
    QByteArray written;
    bool unique = true;
    bool ascii = true;
    Form form = Form::Skip;
    // Texts of the column met lately, by their written form and the row that holds them: a
    // list repeats its customers, goods and units, and a repeated text shares that row's
    // string instead of a copy per row.
    struct Recent
    {
        const uchar *begin = nullptr; // in the stream
        qsizetype size = -1;
        int row = -1;
    };
    std::array<Recent, 32> recent;
    // A column whose texts seldom repeat (codes, numbers) stops looking for repeats.
    int looked = 0;
    int found = 0;
    bool shares = true;
};

PayloadReader::PayloadReader(MemTable &table, QByteArrayView stream)
    : m_table(table), m_begin(reinterpret_cast<const uchar *>(stream.data())), m_p(m_begin),
      m_end(m_begin + stream.size())
{
}

bool PayloadReader::load(MemTable &table, QByteArrayView stream, QString *error)
{
    table.close();
    PayloadReader reader(table, stream);
    if (reader.run())
        return true;
    table.close();
    if (error)
        *error = reader.m_error;
    return false;
}

bool PayloadReader::run()
{
    if (m_p == m_end)
        return fail("empty stream");
    if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
        m_p += 3;
    skipSpace();
    if (m_p == m_end || *m_p != '{')
        return fail("the stream does not start with '{'");
    if (!readRoot())
        return false;
    skipSpace();
    if (m_p != m_end)
        return fail("unexpected text after the stream");
    if (!m_columnsApplied)
        applyColumns({});
    m_table.open();
    return true;
}

bool PayloadReader::fail(const char *why)
{
    return fail(QString::fromLatin1(why));
}

bool PayloadReader::fail(const QString &why)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("Dataset payload: %1 at byte %2").arg(why).arg(m_p - m_begin);
    return false;
}

bool PayloadReader::failValue(int col)
{
    return fail(QStringLiteral("unexpected value for column \"%1\"").arg(m_slots[size_t(col)].name));
}

// --- Tokens ------------------------------------------------------------------------------

// At the opening quote. Escapes are checked here, so decoding can trust them.
bool PayloadReader::scanString(Text &out)
{
    const uchar *p = m_p + 1;
    uchar any = 0;
    quint64 anyWord = 0;
    bool escaped = false;
    for (;;) {
        bool atStop = false;
#if defined(__SSE2__)
        // Sixteen bytes at a time: a cell's text mostly ends in the first block. A NUL stops
        // the scan too.
        while (m_end - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i quotes = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
            const __m128i backslashes = _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'));
            const __m128i nuls = _mm_cmpeq_epi8(v, _mm_setzero_si128());
            const unsigned stops =
                unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quotes, backslashes), nuls)));
            const unsigned highs = unsigned(_mm_movemask_epi8(v));
            if (stops) {
                if (highs & ((stops & (0u - stops)) - 1)) // a high byte before the stop
                    any |= 0x80;
                p += std::countr_zero(stops);
                atStop = true;
                break;
            }
            if (highs)
                any |= 0x80;
            p += 16;
        }
#endif
        if (!atStop) {
            while (m_end - p >= 8) {
                quint64 w;
                std::memcpy(&w, p, 8);
                if (payloadHasByte(w, '"') || payloadHasByte(w, '\\') || payloadHasByte(w, 0))
                    break;
                anyWord |= w;
                p += 8;
            }
            while (p < m_end && !kStringStop[*p]) {
                any |= *p;
                ++p;
            }
        }
        if (p >= m_end) {
            m_p = p;
            return fail("unterminated string");
        }
        if (*p == '"')
            break;
        if (*p == 0) {
            m_p = p;
            return fail("NUL in string");
        }
        if (m_end - p < 2) {
            m_p = p;
            return fail("unterminated string");
        }
        switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            p += 2;
            break;
        case 'u': {
            if (m_end - p < 6 || !isHex4(p + 2)) {
                m_p = p;
                return fail("bad \\u escape");
            }
            // Text that no Unicode string holds, as the reply's own reader refuses it: the NUL
            // that ends a C string, and half of a surrogate pair. Both begin with 0 or D, so
            // the first digit passes every other escape.
            if (const int lead = kHex[p[2]]; lead == 0 || lead == 0xD) {
                const char16_t unit = hex4(p + 2);
                const char *unclean = nullptr;
                if (unit == 0)
                    unclean = "\\u0000 in string";
                else if (QChar::isLowSurrogate(unit))
                    unclean = "lone low surrogate";
                else if (QChar::isHighSurrogate(unit) &&
                         (m_end - p < 12 || p[6] != '\\' || p[7] != 'u' || !isHex4(p + 8) ||
                          !QChar::isLowSurrogate(hex4(p + 8))))
                    unclean = "lone high surrogate";
                if (unclean) {
                    m_p = p;
                    return fail(unclean);
                }
                if (QChar::isHighSurrogate(unit))
                    p += 6; // its low half
            }
            p += 6;
            break;
        }
        default:
            m_p = p;
            return fail("invalid escape");
        }
        escaped = true;
    }
    out.begin = m_p + 1;
    out.end = p;
    out.escaped = escaped;
    out.high = (any & 0x80) != 0 || (anyWord & kPayloadHighs) != 0;
    m_p = p + 1;
    return true;
}

bool PayloadReader::scanNumber(const char *&begin, const char *&end)
{
    const uchar *p = m_p;
    while (p < m_end && kNumberChar[*p])
        ++p;
    if (p == m_p)
        return fail("expected a number");
    begin = reinterpret_cast<const char *>(m_p);
    end = reinterpret_cast<const char *>(p);
    m_p = p;
    return true;
}

bool PayloadReader::literal(const char *word, int len)
{
    if (m_end - m_p < len || std::memcmp(m_p, word, size_t(len)) != 0)
        return fail("bad literal");
    m_p += len;
    return true;
}

bool PayloadReader::skipValue(int depth)
{
    if (depth > kMaxDepth)
        return fail("nesting too deep");
    skipSpace();
    if (m_p >= m_end)
        return fail("unexpected end");
    switch (*m_p) {
    case '"': {
        Text t;
        return scanString(t);
    }
    case '{':
        ++m_p;
        return skipObjectRest(true, depth);
    case '[': {
        ++m_p;
        bool first = true, has = false;
        for (;;) {
            if (!nextElement(first, has))
                return false;
            if (!has)
                return true;
            if (!skipValue(depth + 1))
                return false;
        }
    }
    case 't':
        return literal("true", 4);
    case 'f':
        return literal("false", 5);
    case 'n':
        return literal("null", 4);
    default: {
        const char *b = nullptr, *e = nullptr;
        if (!scanNumber(b, e))
            return false;
        double d = 0;
        const auto r = std::from_chars(b, e, d);
        if (r.ec != std::errc() || r.ptr != e)
            return fail("bad number");
        return true;
    }
    }
}

bool PayloadReader::skipObjectRest(bool first, int depth)
{
    bool has = false;
    Text name;
    for (;;) {
        if (!nextMember(first, has, name))
            return false;
        if (!has)
            return true;
        if (!skipValue(depth + 1))
            return false;
    }
}

bool PayloadReader::openObject(bool &present)
{
    skipSpace();
    if (m_p < m_end && *m_p == '{') {
        ++m_p;
        present = true;
        return true;
    }
    present = false;
    if (m_p < m_end && *m_p == 'n')
        return literal("null", 4);
    return fail("expected an object");
}

bool PayloadReader::openArray(bool &present)
{
    skipSpace();
    if (m_p < m_end && *m_p == '[') {
        ++m_p;
        present = true;
        return true;
    }
    present = false;
    if (m_p < m_end && *m_p == 'n')
        return literal("null", 4);
    return fail("expected an array");
}

// Steps to the next member: past the ',' and the name up to its value, or past the '}'.
bool PayloadReader::nextMember(bool &first, bool &has, Text &name)
{
    skipSpace();
    if (m_p >= m_end)
        return fail("unexpected end in object");
    if (*m_p == '}') {
        ++m_p;
        has = false;
        return true;
    }
    if (!first) {
        if (*m_p != ',')
            return fail("expected ',' or '}'");
        ++m_p;
        skipSpace();
    }
    first = false;
    if (m_p >= m_end || *m_p != '"')
        return fail("expected a member name");
    if (!scanString(name))
        return false;
    skipSpace();
    if (m_p >= m_end || *m_p != ':')
        return fail("expected ':'");
    ++m_p;
    skipSpace();
    if (m_p >= m_end)
        return fail("unexpected end in object");
    has = true;
    return true;
}

bool PayloadReader::nextElement(bool &first, bool &has)
{
    skipSpace();
    if (m_p >= m_end)
        return fail("unexpected end in array");
    if (*m_p == ']') {
        ++m_p;
        has = false;
        return true;
    }
    if (!first) {
        if (*m_p != ',')
            return fail("expected ',' or ']'");
        ++m_p;
        skipSpace();
        if (m_p >= m_end)
            return fail("unexpected end in array");
    }
    first = false;
    has = true;
    return true;
}

// An array element names its kind by its first member, "class".
bool PayloadReader::openElement(const char *kind)
{
    const auto wrongKind = [&](const QString &found) {
        const QString what = QStringLiteral("expected a %1 object").arg(QLatin1StringView(kind));
        return fail(found.isNull() ? what : QStringLiteral("%1, found \"%2\"").arg(what, found));
    };
    if (m_p >= m_end || *m_p != '{')
        return wrongKind({});
    ++m_p;
    bool first = true, has = false;
    Text name;
    if (!nextMember(first, has, name))
        return false;
    if (!has || !nameIs(name, "class", 5) || *m_p != '"')
        return wrongKind({});
    Text value;
    if (!scanString(value))
        return false;
    if (!nameIs(value, kind, qsizetype(std::strlen(kind))))
        return wrongKind(textOf(value));
    return true;
}

// --- Names and text ----------------------------------------------------------------------

// Decodes escapes and UTF-8 into UTF-16. Never more units than bytes, so room for the raw
// length suffices. Malformed UTF-8 becomes U+FFFD, one per byte.
qsizetype PayloadReader::decodeTo(const Text &t, char16_t *const to)
{
    char16_t *out = to;
    const uchar *p = t.begin;
    const uchar *const e = t.end;
    while (p < e) {
        const uchar c = *p;
        if (c < 0x80) {
            if (c != '\\') {
                *out++ = c;
                ++p;
                continue;
            }
            switch (p[1]) {
            case 'b':
                *out++ = u'\b';
                break;
            case 'f':
                *out++ = u'\f';
                break;
            case 'n':
                *out++ = u'\n';
                break;
            case 'r':
                *out++ = u'\r';
                break;
            case 't':
                *out++ = u'\t';
                break;
            case 'u':
                // A surrogate pair arrives as two escapes and stays two UTF-16 units: one character.
                *out++ = hex4(p + 2);
                p += 6;
                continue;
            default:
                *out++ = p[1];
                break; // " \ /
            }
            p += 2;
            continue;
        }
        if (c >= 0xC2 && c <= 0xDF && e - p >= 2 && isContinuation(p[1])) {
            *out++ = char16_t((c & 0x1F) << 6 | (p[1] & 0x3F));
            p += 2;
        } else if (c >= 0xE0 && c <= 0xEF && e - p >= 3 && isContinuation(p[1]) && isContinuation(p[2])) {
            const char32_t u = char32_t((c & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
            if (u >= 0x800 && (u < 0xD800 || u > 0xDFFF)) {
                *out++ = char16_t(u);
                p += 3;
            } else {
                *out++ = 0xFFFD;
                ++p;
            }
        } else if (c >= 0xF0 && c <= 0xF4 && e - p >= 4 && isContinuation(p[1]) && isContinuation(p[2]) &&
                   isContinuation(p[3])) {
            const char32_t u =
                char32_t((c & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F));
            if (u >= 0x10000 && u <= 0x10FFFF) {
                *out++ = char16_t(0xD800 + ((u - 0x10000) >> 10));
                *out++ = char16_t(0xDC00 + ((u - 0x10000) & 0x3FF));
                p += 4;
            } else {
                *out++ = 0xFFFD;
                ++p;
            }
        } else {
            *out++ = 0xFFFD;
            ++p;
        }
    }
    return out - to;
}

qsizetype PayloadReader::decodeToScratch(const Text &t)
{
    const size_t n = size_t(t.end - t.begin);
    if (m_scratch.size() < n)
        m_scratch.resize(std::max(n, m_scratch.size() * 2));
    return decodeTo(t, m_scratch.data());
}

void PayloadReader::putText(int col, const Text &t)
{
    const qsizetype n = t.end - t.begin;
    Slot &slot = m_slots[size_t(col)];
    // An empty text is no allocation of its own.
    if (n == 0 || n > kPayloadSharedTextBytes || !slot.shares) {
        m_table.setLoadedText(col, cellTextOf(t));
        return;
    }
    if (++slot.looked == kPayloadSharedTextTrial)
        slot.shares = slot.found * 8 >= slot.looked;
    quint64 head = 0, tail = 0;
    if (m_end - t.begin >= 8) {
        std::memcpy(&head, t.begin, 8);
        if (n < 8)
            head &= ~quint64(0) >> (64 - 8 * n);
    } else {
        std::memcpy(&head, t.begin, size_t(n));
    }
    if (n > 8)
        std::memcpy(&tail, t.end - 8, 8);
    const quint64 h = (head * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL) ^ quint64(n);
    Slot::Recent &r = slot.recent[size_t(h >> 59)];
    // Only an earlier row's cell is final: the current row's may still be replaced.
    if (r.size == n && r.row < m_row && r.row >= 0 &&
        payloadSameBytes(r.begin, reinterpret_cast<const char *>(t.begin), n)) {
        ++slot.found;
        m_table.setLoadedText(col, QString(m_table.storedText(r.row, col)));
        return;
    }
    r.begin = t.begin;
    r.size = n;
    r.row = m_row;
    m_table.setLoadedText(col, cellTextOf(t));
}

QString PayloadReader::textOf(const Text &t)
{
    if (t.plain())
        return QString::fromLatin1(reinterpret_cast<const char *>(t.begin), t.end - t.begin);
    // Built from the exact length, so the cell holds no spare capacity.
    const qsizetype n = decodeToScratch(t);
    return QString(reinterpret_cast<const QChar *>(m_scratch.data()), n);
}

// A cell's text up to kPayloadBlockTextBytes is laid in a block it shares with the next cells'
// texts, each with its terminator: one allocation a block instead of one a cell. Every cell
// holds a reference to its block, so the text lives as long as any copy of it, as a string of
// its own would; a copy that grows is copied out first, as any shared string is.
QString PayloadReader::cellTextOf(const Text &t)
{
    const qsizetype raw = t.end - t.begin;
    if (raw == 0 || raw > kPayloadBlockTextBytes)
        return textOf(t);
    if (m_textRoom < raw + 1) {
        auto [block, data] = QTypedArrayData<char16_t>::allocate(kPayloadTextBlockUnits);
        if (!block)
            return textOf(t);
        m_textBlock = QString::DataPointer(block, data, 0); // lets the last block go
        m_textAt = data;
        m_textRoom = block->allocatedCapacity();
    }
    char16_t *const out = m_textAt;
    qsizetype n = raw;
    if (t.plain())
        payloadWiden(t.begin, raw, out);
    else
        n = decodeTo(t, out);
    out[n] = 0;
    m_textAt += n + 1;
    m_textRoom -= n + 1;
    m_textBlock.d_ptr()->ref();
    return QString(QString::DataPointer(m_textBlock.d_ptr(), out, n));
}

bool PayloadReader::nameIs(const Text &name, const char *expected, qsizetype len)
{
    if (name.plain()) {
        if (name.end - name.begin != len)
            return false;
        for (qsizetype i = 0; i < len; ++i)
            if (kLower[name.begin[i]] != kLower[uchar(expected[i])])
                return false;
        return true;
    }
    const qsizetype n = decodeToScratch(name);
    return QStringView(m_scratch.data(), n).compare(QLatin1StringView(expected, len), Qt::CaseInsensitive) ==
           0;
}

int PayloadReader::matchMember(const Text &name, const quint8 *list, int from, int count)
{
    if (name.plain()) {
        // Most names are passed over by their length alone.
        const size_t len = size_t(name.end - name.begin);
        for (int i = from; i < count; ++i) {
            const std::string_view n = kMemberNames[list[i]];
            if (n.size() != len)
                continue;
            size_t k = 0;
            while (k < len && kLower[name.begin[k]] == kLower[uchar(n[k])])
                ++k;
            if (k == len)
                return i;
        }
        return -1;
    }
    for (int i = from; i < count; ++i) {
        const std::string_view n = kMemberNames[list[i]];
        if (nameIs(name, n.data(), qsizetype(n.size())))
            return i;
    }
    return -1;
}

int PayloadReader::matchColumn(const Text &name, int from)
{
    const int count = int(m_slots.size());
    if (name.plain()) {
        const qsizetype len = name.end - name.begin;
        for (int i = from; i < count; ++i) {
            const Slot &s = m_slots[size_t(i)];
            if (!s.ascii || s.lower.size() != len)
                continue;
            const uchar *q = reinterpret_cast<const uchar *>(s.lower.constData());
            qsizetype k = 0;
            while (k < len && kLower[name.begin[k]] == q[k])
                ++k;
            if (k == len)
                return i;
        }
        return -1;
    }
    // The decoding may grow the scratch: take its data only afterwards.
    const qsizetype n = decodeToScratch(name);
    const QStringView decoded(m_scratch.data(), n);
    for (int i = from; i < count; ++i)
        if (decoded.compare(m_slots[size_t(i)].name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Reads an object's members in the order of list. Only the next member is looked at: the
// expected one is read; one expected later is read and those between keep their defaults;
// one not expected any more (unknown, or out of order) is skipped with its value.
template <typename Read>
bool PayloadReader::readMembers(const quint8 *list, const int &count, bool first, Read &&read, int next)
{
    bool has = false;
    Text name;
    for (;;) {
        if (!nextMember(first, has, name))
            return false;
        if (!has)
            return true;
        const int i = matchMember(name, list, next, count);
        if (i < 0) {
            if (!skipValue())
                return false;
            continue;
        }
        next = i + 1;
        if (!read(Member(list[i])))
            return false;
    }
}

bool PayloadReader::readBool(bool &out)
{
    switch (*m_p) {
    case 't':
        out = true;
        return literal("true", 4);
    case 'f':
        out = false;
        return literal("false", 5);
    case 'n':
        return literal("null", 4);
    default:
        return fail("expected true or false");
    }
}

bool PayloadReader::readInt(int &out)
{
    if (*m_p == 'n')
        return literal("null", 4);
    const char *b = nullptr, *e = nullptr;
    if (!scanNumber(b, e))
        return false;
    qint64 v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ptr != e || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
        return fail("expected a whole number");
    if (r.ec == std::errc::result_out_of_range)
        v = *b == '-' ? INT_MIN : INT_MAX;
    out = int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
    return true;
}

bool PayloadReader::readString(QString &out)
{
    if (*m_p == 'n')
        return literal("null", 4);
    if (*m_p != '"')
        return fail("expected a string");
    Text t;
    if (!scanString(t))
        return false;
    out = textOf(t);
    return true;
}

// --- Structure ---------------------------------------------------------------------------

bool PayloadReader::readRoot()
{
    ++m_p; // '{'
    static constexpr quint8 kList[] = {quint8(Member::FDBS)};
    bool seen = false;
    const bool ok = readMembers(kList, 1, true, [&](Member) {
        seen = true;
        return readFdbs();
    });
    if (ok && !seen)
        return fail("no FDBS member");
    return ok;
}

bool PayloadReader::readFdbs()
{
    if (*m_p != '{')
        return fail("FDBS is not an object");
    ++m_p;
    static constexpr quint8 kList[] = {quint8(Member::Version), quint8(Member::Manager)};
    return readMembers(kList, 2, true, [&](Member m) {
        if (m == Member::Version)
            return readInt(m_version);
        return readManager();
    });
}

bool PayloadReader::readManager()
{
    bool present = false;
    if (!openObject(present))
        return false;
    if (!present)
        return true;
    using M = Member;
    MemberList l;
    for (M m :
         {M::Name, M::CaseSensitive, M::EnforceConstraints, M::Locale, M::UpdatesRegistry, M::Round2Scale})
        l.add(m);
    l.add(M::CheckPrecision, m_version > 13);
    l.add(M::StrsTrim2Len, m_version > 6);
    l.add(M::CheckNotNull);
    l.add(M::CheckReadOnly, m_version > 5);
    l.add(M::TableList);
    l.add(M::RelationList);
    l.add(M::UpdatesJournal);
    int count = l.count - 1; // the journal exists only when updates are registered
    return readMembers(l.items.data(), count, true, [&](Member m) {
        switch (m) {
        case M::UpdatesRegistry: {
            bool registry = false;
            if (!readBool(registry))
                return false;
            count = registry ? l.count : l.count - 1;
            return true;
        }
        case M::TableList:
            return readTableList();
        default:
            return skipValue();
        }
    });
}

bool PayloadReader::readTableList()
{
    bool present = false;
    if (!openArray(present))
        return false;
    if (!present)
        return true;
    bool first = true, has = false;
    for (;;) {
        if (!nextElement(first, has))
            return false;
        if (!has)
            return true;
        if (!openElement("Table"))
            return false;
        // The server sends one table; the table holds the first.
        if (m_tableRead ? !skipObjectRest(false, 0) : !readTable())
            return false;
        m_tableRead = true;
    }
}

bool PayloadReader::readTable()
{
    using M = Member;
    MemberList l;
    for (M m : {M::Name, M::SourceName, M::SourceID, M::TabID, M::CaseSensitive, M::EnforceConstraints,
                M::Locale, M::MinimumCapacity, M::Nested, M::Round2Scale})
        l.add(m);
    l.add(M::CheckPrecision, m_version > 13);
    l.add(M::StrsTrim2Len, m_version > 6);
    l.add(M::CheckNotNull);
    l.add(M::CheckReadOnly, m_version > 5);
    l.add(M::InlineDataSize, m_version > 11);
    l.add(M::ColumnList);
    l.add(M::ConstraintList);
    l.add(M::ViewList);
    l.add(m_version > 9 ? M::RowList : M::TableRowList);
    QVector<MemColumn> columns;
    const bool ok = readMembers(l.items.data(), l.count, false, [&](Member m) {
        switch (m) {
        case M::ColumnList:
            return readColumns(columns);
        case M::RowList:
        case M::TableRowList:
            if (!m_columnsApplied)
                applyColumns(columns);
            return readRowList();
        default:
            return skipValue();
        }
    });
    if (ok && !m_columnsApplied)
        applyColumns(columns);
    return ok;
}

// A window pages through one query, whose every reply describes its columns in the same
// bytes: the list this thread read last is kept with what was made of it, and a list that
// stands in exactly those bytes (in a stream of the same version) is passed, not read again.
struct PayloadReader::ColumnCache
{
    QByteArray written; // the list as it stood, from its '[' to its ']'
    int version = -1;
    QVector<MemColumn> columns;
    std::vector<Slot> columnSlots; // before any row was read
};

bool PayloadReader::readColumns(QVector<MemColumn> &columns)
{
    static thread_local ColumnCache last;
    const qsizetype n = last.written.size();
    if (n > 0 && last.version == m_version && m_end - m_p >= n &&
        std::memcmp(m_p, last.written.constData(), size_t(n)) == 0) {
        m_p += n;
        columns = last.columns;
        m_table.setColumns(columns);
        m_slots = last.columnSlots;
        m_columnsApplied = true;
        return true;
    }
    const uchar *const from = m_p;
    if (!readColumnList(columns))
        return false;
    applyColumns(columns);
    last.written = QByteArray(reinterpret_cast<const char *>(from), m_p - from);
    last.version = m_version;
    last.columns = columns;
    last.columnSlots = m_slots;
    return true;
}

bool PayloadReader::readColumnList(QVector<MemColumn> &columns)
{
    bool present = false;
    if (!openArray(present))
        return false;
    if (!present)
        return true;
    bool first = true, has = false;
    for (;;) {
        if (!nextElement(first, has))
            return false;
        if (!has)
            return true;
        MemColumn column;
        if (!openElement("Column") || !readColumn(column))
            return false;
        columns.append(std::move(column));
    }
}

bool PayloadReader::readColumn(MemColumn &c)
{
    using M = Member;
    // The same for every column of a stream: made once for each form of the origin.
    static const MemberList kSplitOrigin = columnMembers(true);
    static const MemberList kJoinedOrigin = columnMembers(false);
    const MemberList &l = m_version > 1 ? kSplitOrigin : kJoinedOrigin;
    QString typeName;
    QString caption;
    QString originName;
    bool allowNull = false, fixedLen = false, readOnly = false, autoInc = false;
    bool optAllowNull = false, optReadOnly = false;
    bool autoIncrement = false, autoIncrementSeen = false;
    const bool ok = readMembers(l.items.data(), l.count, false, [&](Member m) {
        switch (m) {
        case M::Name:
            return readString(c.name);
        case M::DataType:
            return readString(typeName);
        case M::Precision:
            return readInt(c.precision);
        case M::Scale:
            return readInt(c.scale);
        case M::Size:
            return readInt(c.size);
        case M::AllowNull:
            return readBool(allowNull);
        case M::FixedLen:
            return readBool(fixedLen);
        case M::ReadOnly:
            return readBool(readOnly);
        case M::AutoInc:
            return readBool(autoInc);
        case M::AutoIncrement:
            autoIncrement = autoInc; // its default is the flag
            autoIncrementSeen = true;
            return readBool(autoIncrement);
        case M::Caption:
            return readString(caption);
        case M::OAllowNull:
            return readBool(optAllowNull);
        case M::OReadOnly:
            return readBool(optReadOnly);
        case M::OriginTabName:
            return readString(c.originTable);
        case M::OriginColName:
            return readString(c.originColumn);
        case M::OriginName:
            return readString(originName);
        default:
            return skipValue();
        }
    });
    if (!ok)
        return false;
    if (!typeName.isNull()) {
        bool known = false;
        c.dataType = fieldDataTypeFromName(typeName, &known);
        if (!known)
            return fail(QStringLiteral("unknown data type \"%1\"").arg(typeName));
    }
    c.allowNull = allowNull || optAllowNull;
    c.readOnly = readOnly || optReadOnly;
    c.fixedLen = fixedLen;
    c.autoInc = autoInc || (autoIncrementSeen && autoIncrement);
    c.kind = fieldKindFor(c.dataType, c.fixedLen, c.size, c.autoInc);
    c.caption = caption.isNull() ? c.name : caption;
    if (!originName.isEmpty()) {
        // Old streams name the origin as "table.column".
        const qsizetype dot = originName.lastIndexOf(u'.');
        c.originTable = dot < 0 ? QString() : originName.left(dot);
        c.originColumn = originName.mid(dot + 1);
    }
    return true;
}

void PayloadReader::applyColumns(const QVector<MemColumn> &columns)
{
    m_table.setColumns(columns);
    m_slots.clear();
    m_slots.resize(size_t(columns.size()));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const MemColumn &c = columns[i];
        Slot &s = m_slots[size_t(i)];
        s.name = c.name;
        bool plain = true;
        for (QChar ch : c.name) {
            s.ascii = s.ascii && ch.unicode() < 0x80;
            plain = plain && ch.unicode() >= 0x20 && ch.unicode() < 0x7F && ch != u'"' && ch != u'\\';
        }
        const qsizetype n = c.name.size();
        if (s.ascii) {
            s.lower = QByteArray(n, Qt::Uninitialized);
            char *out = s.lower.data();
            for (qsizetype k = 0; k < n; ++k)
                out[k] = char(kLower[uchar(c.name[k].unicode())]);
        }
        if (plain) {
            s.written = QByteArray(n + 3, Qt::Uninitialized);
            char *out = s.written.data();
            out[0] = '"';
            for (qsizetype k = 0; k < n; ++k)
                out[k + 1] = char(c.name[k].unicode());
            out[n + 1] = '"';
            out[n + 2] = ':';
        }
        // Two ASCII names are alike in any case when their lower-case bytes are; a name
        // beyond ASCII may still fold onto an ASCII one (the Kelvin sign onto k).
        for (qsizetype j = 0; j < i; ++j) {
            const Slot &o = m_slots[size_t(j)];
            const bool alike = s.ascii && o.ascii ? s.lower == o.lower
                                                  : columns[j].name.compare(c.name, Qt::CaseInsensitive) == 0;
            if (alike)
                s.unique = m_slots[size_t(j)].unique = false;
        }
        s.form = formFor(c.dataType);
        if (s.form != Form::Skip && storageOf(s.form) != storageClassOf(c.kind))
            s.form = Form::Skip;
    }
    m_columnsApplied = true;
}

bool PayloadReader::readRowList()
{
    bool present = false;
    if (!openArray(present))
        return false;
    if (!present)
        return true;
    // Reserve for the rows counted ahead; past them (or without RowID members) by the
    // average row size so far: the stores grow a few times instead of doubling.
    const uchar *const start = m_p;
    int rows = 0;
    int reserveAt = 8;
    if (const int counted = payloadCountRowIds(m_p, m_end); counted > 0) {
        m_table.reserveRows(counted);
        reserveAt = counted;
    }
    bool first = true, has = false;
    for (;;) {
        if (!nextElement(first, has))
            return false;
        if (!has)
            return true;
        if (rows == reserveAt) {
            const qint64 more = qint64(m_end - m_p) * rows / std::max<qint64>(1, m_p - start);
            reserveAt = int(std::min<qint64>(rows + more + more / 16 + 16, INT_MAX / 2));
            m_table.reserveRows(reserveAt);
        }
        if (!readRow())
            return false;
        ++rows;
    }
}

bool PayloadReader::readRow()
{
    if (*m_p != '{')
        return fail("expected a row object");
    ++m_p;
    m_row = m_table.addLoadedRow();
    using M = Member;
    static constexpr quint8 kList[] = {quint8(M::RowID),     quint8(M::RowState), quint8(M::RowPriorState),
                                       quint8(M::Exception), quint8(M::Original), quint8(M::Current),
                                       quint8(M::Proposed)};
    bool haveValues = false;
    MemTable::RowState state = MemTable::RowState::Unchanged;
    // A row as the server writes it begins {"RowID":n,"Original":{...}: those two members are
    // passed as they stand, and the rest is read as any row.
    bool first = true;
    int next = 0;
    if (const uchar *const mark = m_p; skipAsWritten(R"("RowID":)", 8)) {
        const uchar *p = m_p;
        while (p < m_end && *p >= '0' && *p <= '9')
            ++p;
        m_p = p;
        if (p > mark + 8 && p - (mark + 8) < 19 && skipAsWritten(R"(,"Original":)", 12) && m_p < m_end &&
            *m_p == '{') {
            haveValues = true;
            if (!readValues())
                return false;
            first = false;
            next = 5; // past Original
        } else {
            m_p = mark;
        }
    }
    const bool ok = readMembers(
        kList, int(std::size(kList)), first,
        [&](Member m) {
            switch (m) {
            case M::RowState:
                return readRowState(state);
            case M::Original:
                haveValues = true;
                return readValues();
            case M::Current:
                // The current values replace the original ones whole; a modified row keeps
                // those as its values before the edit.
                if (haveValues) {
                    if (state == MemTable::RowState::Modified)
                        m_table.keepLoadedOriginal();
                    for (int c = 0; c < int(m_slots.size()); ++c)
                        m_table.setLoadedNull(c);
                    // The texts just dropped are shared with no later row.
                    for (Slot &slot : m_slots)
                        for (Slot::Recent &r : slot.recent)
                            if (r.row == m_row)
                                r.row = -1;
                }
                haveValues = true;
                return readValues();
            default:
                return skipValue();
            }
        },
        next);
    if (ok && state != MemTable::RowState::Unchanged)
        m_table.setLoadedRowState(state);
    return ok;
}

// The states a loaded row can stand in; every other name (Detached, Initializing, …) is
// a row without a pending change.
bool PayloadReader::readRowState(MemTable::RowState &state)
{
    if (*m_p == 'n')
        return literal("null", 4);
    if (*m_p != '"')
        return fail("expected a string");
    Text t;
    if (!scanString(t))
        return false;
    if (nameIs(t, "Inserted", 8))
        state = MemTable::RowState::Inserted;
    else if (nameIs(t, "Modified", 8))
        state = MemTable::RowState::Modified;
    else if (nameIs(t, "Deleted", 7))
        state = MemTable::RowState::Deleted;
    return true;
}

// The member ahead, when it names one of the next columns as a writer puts it: its name and
// colon are passed and the value is next. -1, with nothing read, for anything else; the
// member is then read as any other.
int PayloadReader::columnAsWritten(bool first, int from)
{
    const uchar *p = m_p;
    // A writer seldom puts white space here: one comparison passes a byte that is none.
    const auto space = [&] {
        while (p < m_end && *p <= ' ' && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    };
    space();
    if (!first) {
        if (p >= m_end || *p != ',')
            return -1;
        ++p;
        space();
    }
    if (p >= m_end || *p != '"')
        return -1;
    // A column left out (NULL) is skipped by its successor's name; a few are looked at.
    const int last = std::min(int(m_slots.size()), from + 8);
    for (int c = from; c < last; ++c) {
        const Slot &s = m_slots[size_t(c)];
        const qsizetype n = s.written.size();
        if (n == 0 || (c > from && !s.unique) || m_end - p < n ||
            !payloadSameBytes(p, s.written.constData(), n))
            continue;
        p += n;
        space();
        if (p >= m_end)
            return -1;
        m_p = p;
        return c;
    }
    return -1;
}

// Passes text that stands exactly as given; false, with nothing read, otherwise.
bool PayloadReader::skipAsWritten(const char *text, qsizetype len)
{
    if (m_end - m_p < len || std::memcmp(m_p, text, size_t(len)) != 0)
        return false;
    m_p += len;
    return true;
}

bool PayloadReader::readValues()
{
    bool present = false;
    if (!openObject(present))
        return false;
    if (!present)
        return true;
    bool first = true, has = false;
    Text name;
    int next = 0;
    for (;;) {
        if (const int c = columnAsWritten(first, next); c >= 0) {
            first = false;
            next = c + 1;
            if (!readCell(c))
                return false;
            continue;
        }
        if (!nextMember(first, has, name))
            return false;
        if (!has)
            return true;
        const int c = matchColumn(name, next);
        if (c < 0) {
            if (!skipValue())
                return false;
            continue;
        }
        next = c + 1;
        if (!readCell(c))
            return false;
    }
}

bool PayloadReader::readCell(int col)
{
    const uchar ch = *m_p;
    if (ch == 'n')
        return literal("null", 4); // the cell stays NULL
    switch (m_slots[size_t(col)].form) {
    case Form::Skip:
        return skipValue();
    case Form::Bool:
        if (ch == 't' || ch == 'f') {
            if (!(ch == 't' ? literal("true", 4) : literal("false", 5)))
                return false;
            m_table.setLoadedInt(col, ch == 't' ? 1 : 0);
            return true;
        }
        return failValue(col);
    case Form::Int:
        return readNumber(col, true);
    case Form::Float:
        return readNumber(col, false);
    case Form::Date:
    case Form::Time:
    case Form::DateTime:
        return readClock(col);
    case Form::Text: {
        if (ch != '"')
            return failValue(col);
        Text t;
        if (!scanString(t))
            return false;
        putText(col, t);
        return true;
    }
    case Form::Hex:
        return readBlob(col);
    }
    return false;
}

bool PayloadReader::readNumber(int col, bool integer)
{
    if (!kNumberChar[*m_p])
        return failValue(col);
    // The common forms in one pass: an optional minus, up to 15 digits, for a Float column
    // one decimal point among them (not last). The value is the one from_chars gives; any
    // other form is read by it below.
    {
        const uchar *p = m_p;
        const bool negative = *p == '-';
        p += negative ? 1 : 0;
        const uchar *const digitsFrom = p;
        quint64 m = 0;
        int decimals = -1;
        for (; p < m_end && p - digitsFrom <= 16; ++p) {
            const unsigned d = unsigned(*p) - '0';
            if (d <= 9) {
                m = m * 10 + d;
                decimals += decimals >= 0 ? 1 : 0;
            } else if (*p == '.' && !integer && decimals < 0) {
                decimals = 0;
            } else {
                break;
            }
        }
        const qsizetype digitCount = (p - digitsFrom) - (decimals >= 0 ? 1 : 0);
        if (digitCount > 0 && digitCount <= 15 && decimals != 0 && (p == m_end || !kNumberChar[*p])) {
            m_p = p;
            if (integer) {
                m_table.setLoadedInt(col, negative ? -qint64(m) : qint64(m));
            } else {
                const double v = double(m) / kPayloadPowersOfTen[decimals < 0 ? 0 : decimals];
                m_table.setLoadedFloat(col, negative ? -v : v);
            }
            return true;
        }
    }
    const char *b = nullptr, *e = nullptr;
    if (!scanNumber(b, e))
        return false;
    if (integer) {
        qint64 v = 0;
        auto r = std::from_chars(b, e, v);
        if (r.ec == std::errc() && r.ptr == e) {
            m_table.setLoadedInt(col, v);
            return true;
        }
        quint64 u = 0; // UInt64 above the signed range keeps its bits
        r = std::from_chars(b, e, u);
        if (r.ec == std::errc() && r.ptr == e) {
            m_table.setLoadedInt(col, qint64(u));
            return true;
        }
    }
    double d = 0;
    const auto r = std::from_chars(b, e, d);
    if (r.ec != std::errc() || r.ptr != e)
        return fail("bad number");
    if (!integer) {
        m_table.setLoadedFloat(col, d);
        return true;
    }
    // A whole-number column written with a fraction or exponent: its whole part.
    if (!(d > -9.2e18 && d < 9.2e18))
        return fail("number out of range");
    m_table.setLoadedInt(col, qint64(d));
    return true;
}

bool PayloadReader::readClock(int col)
{
    if (*m_p != '"')
        return failValue(col);
    Text t;
    if (!scanString(t))
        return false;
    char buf[32];
    const char *s = reinterpret_cast<const char *>(t.begin);
    qsizetype n = t.end - t.begin;
    if (!t.plain()) {
        n = decodeToScratch(t);
        if (n > qsizetype(sizeof buf))
            return failValue(col);
        for (qsizetype i = 0; i < n; ++i) {
            if (m_scratch[size_t(i)] > 0x7F)
                return failValue(col);
            buf[i] = char(m_scratch[size_t(i)]);
        }
        s = buf;
    }
    const bool withMs = m_version >= 16;
    qint64 v = 0;
    bool ok = false;
    switch (m_slots[size_t(col)].form) {
    case Form::Date:
        ok = parseDate(s, n, v);
        break;
    case Form::Time: {
        const int sign = n > 0 && *s == '-' ? 1 : 0;
        ok = parseClock(s + sign, n - sign, withMs, 99, v);
        if (sign)
            v = -v;
        break;
    }
    default:
        ok = parseDateTime(s, n, withMs, v);
        break;
    }
    if (!ok)
        return failValue(col);
    m_table.setLoadedInt(col, v);
    return true;
}

bool PayloadReader::readBlob(int col)
{
    if (*m_p != '"')
        return failValue(col);
    Text t;
    if (!scanString(t))
        return false;
    qsizetype n = t.end - t.begin;
    if (!t.plain())
        n = decodeToScratch(t);
    if (n % 2)
        return failValue(col);
    QByteArray bytes(n / 2, Qt::Uninitialized);
    char *out = bytes.data();
    for (qsizetype i = 0; i < n; i += 2) {
        const unsigned a = t.plain() ? t.begin[i] : m_scratch[size_t(i)];
        const unsigned b = t.plain() ? t.begin[i + 1] : m_scratch[size_t(i + 1)];
        const int hi = a < 256 ? kHex[a] : -1;
        const int lo = b < 256 ? kHex[b] : -1;
        if (hi < 0 || lo < 0)
            return failValue(col);
        *out++ = char(hi << 4 | lo);
    }
    m_table.setLoadedBytes(col, std::move(bytes));
    return true;
}
