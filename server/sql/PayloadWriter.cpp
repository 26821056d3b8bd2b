/*
 * Writes a dataset as one JSON stream: the constructor puts the table head and the column list,
 * addRow() a row at a time, and finish() the closing brackets, so the calls must come in that
 * order. Values arrive as QVariants or straight from a SQLite row; the second path writes the
 * common storage kinds itself and hands the rest to writeValue(). Both append to m_out, whose
 * written length is m_size, and use the forms and keys the constructor prepared per column. A
 * value that cannot be written is rolled back and left out of its row, which stands for NULL. For
 * Output::Base64Json the bytes move on to m_text in pieces.
 */
#include "server/sql/PayloadWriter.h"

#include "server/sql/RequestLimits.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {
const char kHex[] = "0123456789ABCDEF";
// The bytes of the stream held before they are encoded: a few rows' worth that stays in
// the cache.
constexpr qsizetype kEncodedPiece = 48 * 1024;

// The stream's bytes as they are written: straight into the array's storage, which grows
// ahead of them, so that a value costs no call into QByteArray. `size` counts what is
// written; the array is cut to it when the writing ends.
class ByteSink
{
public:
    // Both the array and the count are held by reference, so sinks over the same pair see each
    // other's writes. The constructor relies on this when writeColumn() opens a sink of its own in
    // the middle of the list.
    ByteSink(QByteArray &bytes, qsizetype &size) : m_bytes(bytes), m_size(size) {}
    // Gives space for n bytes after what is written but does not count them; wrote() does that.
    // The pointer holds only until the next call that may grow the array.
    char *room(qsizetype n)
    {
        if (m_bytes.size() - m_size < n)
            grow(n);
        return m_bytes.data() + m_size;
    }
    void wrote(qsizetype n) { m_size += n; }
    ByteSink &put(const char *p, qsizetype n)
    {
        // The source must not lie in the array itself, since room() may move the storage before
        // the copy.
        std::memcpy(room(n), p, size_t(n));
        m_size += n;
        return *this;
    }
    ByteSink &put(const char *text) { return put(text, qsizetype(std::strlen(text))); }
    ByteSink &put(const QByteArray &b) { return put(b.constData(), b.size()); }
    ByteSink &put(char c)
    {
        *room(1) = c;
        ++m_size;
        return *this;
    }
    qsizetype size() const { return m_size; }
    // Takes back what was written after an earlier size(). Only the count drops; the bytes stay
    // and are overwritten by the next write.
    void truncate(qsizetype size) { m_size = size; }

private:
    // At least doubling keeps the number of reallocations small for long streams. An empty array
    // asked for 4096 bytes becomes max(0 + 4096 + 4096, 0) = 8192 long.
    void grow(qsizetype n) { m_bytes.resize(std::max(m_size + n + 4096, m_bytes.size() * 2)); }

    QByteArray &m_bytes;
    qsizetype &m_size;
};

QByteArray numberText(double d)
{
    if (d == 0)
        d = 0; // no "-0"
    // Shortest text that reads back as the same double, never with an exponent.
    return QString::number(d, 'f', QLocale::FloatingPointShortest).toLatin1();
}

// Accepts an optional sign, digits and at most one point, with no exponent: "-12.50" passes, "1e5"
// and "5." do not. The digit count is tested first, so back() is not called on an empty text.
bool isDecimalText(QStringView s)
{
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    qsizetype digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= u'0' && s[i] <= u'9')
            ++digits;
        else if (s[i] == u'.' && !point)
            point = true;
        else
            return false;
    }
    return digits > 0 && s.back() != u'.';
}

// Dates come as QDate/QDateTime from code and as 'yyyy-mm-dd' or 'yyyy-mm-dd hh:mm:ss[.zzz]'
// text from the database. Parsed by hand: a QDateTime would drag in the local time zone.
bool splitDateTime(const QVariant &v, QDate &date, QTime &time, bool &hasTime)
{
    // On success a value without a date leaves date as the caller passed it, and a value without a
    // time leaves hasTime false; writeValue() decides from these whether the form can be written.
    hasTime = false;
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        date = v.toDate();
        return date.isValid();
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        date = dt.date();
        time = dt.time();
        hasTime = true;
        return date.isValid() && time.isValid();
    }
    case QMetaType::QTime:
        time = v.toTime();
        hasTime = true;
        return time.isValid();
    default:
        break;
    }
    const QString s = v.toString().trimmed();
    // The dash at index 4 tells a date from a bare time: "12:30:15.250" is long enough but has a
    // digit there, so it goes on to the time formats below.
    if (s.size() >= 10 && s[4] == u'-') {
        date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return false;
        if (s.size() == 10)
            return true;
        if (s[10] != u' ' && s[10] != u'T')
            return false;
        const QString t = s.mid(11);
        // The formats run from the fullest to the shortest, and one must fit the whole rest of the
        // text; if none does, time stays invalid and the value is refused.
        for (const char *f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
            time = QTime::fromString(t, QLatin1String(f));
            if (time.isValid())
                break;
        }
        hasTime = true;
        return time.isValid();
    }
    for (const char *f : {"HH:mm:ss.zzz", "HH:mm:ss", "HH:mm"}) {
        time = QTime::fromString(s, QLatin1String(f));
        if (time.isValid()) {
            hasTime = true;
            return true;
        }
    }
    return false;
}

// Writes the date without separators, each part padded to its full width: 5 March 2024 gives
// 20240305.
QByteArray dateText(QDate d)
{
    return QByteArray::number(d.year()).rightJustified(4, '0') +
           QByteArray::number(d.month()).rightJustified(2, '0') +
           QByteArray::number(d.day()).rightJustified(2, '0');
}

// Writes hours, minutes and seconds without separators, and milliseconds only when there are any:
// 08:05:09 gives 080509, and with 7 ms 080509.007.
QByteArray timeText(QTime t)
{
    QByteArray s = QByteArray::number(t.hour()).rightJustified(2, '0') +
                   QByteArray::number(t.minute()).rightJustified(2, '0') +
                   QByteArray::number(t.second()).rightJustified(2, '0');
    if (t.msec() != 0)
        s += '.' + QByteArray::number(t.msec()).rightJustified(3, '0');
    return s;
}
} // namespace

namespace {
// Digits of a whole number, straight into the stream.
void appendWhole(ByteSink &out, qint64 n)
{
    // 24 bytes hold any qint64: the longest, the smallest negative one, takes 20 characters. The
    // result of to_chars therefore needs no error check.
    char *at = out.room(24);
    out.wrote(std::to_chars(at, at + 24, n).ptr - at);
}

// numberText() without the detour through QString where the shortest fixed digits are the
// same by construction: below 1e15 every digit of the whole part is exact.
void appendNumber(ByteSink &out, double d)
{
    // Minus zero compares equal to 0, so this drops its sign, as numberText() does.
    if (d == 0)
        d = 0;
    if (std::fabs(d) < 1e15) {
        char *at = out.room(64);
        // A tiny value such as 1e-100 needs more than 64 characters in fixed form. to_chars then
        // reports an error, nothing has been counted as written, and numberText() takes over.
        const auto r = std::to_chars(at, at + 64, d, std::chars_format::fixed);
        if (r.ec == std::errc()) {
            out.wrote(r.ptr - at);
            return;
        }
    }
    out.put(numberText(d));
}

// The characters a JSON string may hold unchanged. Control characters, DEL and everything past
// ASCII go out escaped, which keeps the stream plain ASCII.
inline bool isPlainAscii(unsigned char c)
{
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// Writes one UTF-16 unit as a JSON escape of four hex digits, highest first: unit 0xE9 gives the
// digits 00E9.
void appendEscape(ByteSink &out, char16_t c)
{
    const char esc[6] = {'\\',        'u', kHex[(c >> 12) & 15], kHex[(c >> 8) & 15], kHex[(c >> 4) & 15],
                         kHex[c & 15]};
    out.put(esc, 6);
}

// A UTF-8 text as writeString() writes its UTF-16 form; false, with out as it was, for bytes
// that are not well-formed UTF-8 (the caller then takes SQLite's own UTF-16 of them).
bool appendUtf8String(ByteSink &out, const unsigned char *p, qsizetype n)
{
    // A failure further on returns to this point, opening quote included, because the caller then
    // writes the whole string again from its UTF-16 form.
    const qsizetype mark = out.size();
    out.put('"');
    qsizetype i = 0;
    while (i < n) {
        qsizetype run = i;
        while (run < n && isPlainAscii(p[run]))
            ++run;
        if (run > i) {
            out.put(reinterpret_cast<const char *>(p + i), run - i);
            i = run;
            // The plain run may end the text, and then there is no byte left to read at p[i].
            if (i == n)
                break;
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            if (c == '"' || c == '\\')
                out.put('\\').put(char(c));
            else
                appendEscape(out, c);
            ++i;
            continue;
        }
        char32_t cp;
        int len;
        // Lead bytes 0x80 to 0xC1 are refused: they are continuation bytes or could only begin an
        // overlong pair, which is why the check after the loop covers just three and four byte
        // forms. Those from 0xF5 on would pass U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            cp = c & 0x1F;
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            cp = c & 0x0F;
            len = 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            cp = c & 0x07;
            len = 4;
        } else {
            out.truncate(mark);
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (i + len > n) {
            out.truncate(mark);
            return false;
        }
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = p[i + k];
            if ((cc & 0xC0) != 0x80) {
                out.truncate(mark);
                return false;
            }
            // Each continuation byte adds six bits. For E2 82 AC, cp goes from 0x2 to 0x82 to
            // 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.truncate(mark);
            return false;
        }
        // JSON escapes hold 16 bits, so a higher code point goes out as a surrogate pair. For
        // U+1F600, v is 0xF600, which gives D83D and DE00, the same two units putString() would
        // escape.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            appendEscape(out, char16_t(0xD800 + (v >> 10)));
            appendEscape(out, char16_t(0xDC00 + (v & 0x3FF)));
        } else {
            appendEscape(out, char16_t(cp));
        }
        i += len;
    }
    out.put('"');
    return true;
}

// Reads exactly count digits, or gives -1 when one of them is not a digit; a real number is not
// negative, so callers test for less than 0. The caller must know that count bytes are there.
inline int digitsAt(const unsigned char *p, int count)
{
    int v = 0;
    for (int k = 0; k < count; ++k) {
        if (p[k] < '0' || p[k] > '9')
            return -1;
        v = v * 10 + (p[k] - '0');
    }
    return v;
}

void putString(ByteSink &out, QStringView s)
{
    out.put('"');
    const char16_t *p = s.utf16();
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n;) {
        // A run that needs no escape goes in whole.
        qsizetype run = i;
        // The test against 0x80 has to come before the cast: 0x0141 cut to a byte would be 0x41
        // and pass for the letter A.
        while (run < n && p[run] < 0x80 && isPlainAscii(uchar(p[run])))
            ++run;
        if (run > i) {
            // Each unit of the run is ASCII and becomes one byte, so the run's length is the room
            // needed.
            char *dst = out.room(run - i);
            for (qsizetype k = i; k < run; ++k)
                *dst++ = char(p[k]);
            out.wrote(run - i);
            i = run;
            continue;
        }
        const char16_t c = p[i++];
        if (c == '"' || c == '\\') {
            out.put('\\').put(char(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.put(char(c));
        } else {
            appendEscape(out, c);
        }
    }
    out.put('"');
}
} // namespace

PayloadWriter::PayloadWriter(const QString &tableName, const QList<PayloadColumn> &columns, Output output)
    : m_output(output), m_columns(columns)
{
    ByteSink out(m_out, m_size);
    out.room(4096);
    out.put(R"({"FDBS":{"Version":16,"Manager":{"TableList":[{"class":"Table","Name":)");
    putString(out, tableName);
    out.put(R"(,"SourceName":)");
    putString(out, tableName);
    out.put(R"(,"ColumnList":[)");
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i)
            out.put(',');
        writeColumn(m_columns[i]);
        // The type name is resolved once per column here, so that rows need no lookup by name.
        m_forms.append(formOf(m_columns[i].dataType));
        QByteArray key;
        writeString(key, m_columns[i].name);
        // The quoted, escaped name with its colon is kept ready, and each row only copies the
        // bytes. m_keys and m_forms must stay in step with m_columns, as rows index all three
        // alike.
        m_keys.append(key + ':');
    }
    out.put(R"(],"ConstraintList":[],"ViewList":[],"RowList":[)");
}

// Sizes of 0 and flags that are false are left out of the column's object rather than written.
void PayloadWriter::writeColumn(const PayloadColumn &c)
{
    ByteSink out(m_out, m_size);
    out.put(R"({"class":"Column","Name":)");
    putString(out, c.name);
    out.put(R"(,"SourceName":)");
    putString(out, c.name);
    out.put(R"(,"DataType":)");
    putString(out, c.dataType);
    if (c.precision)
        out.put(R"(,"Precision":)").put(QByteArray::number(c.precision));
    if (c.scale)
        out.put(R"(,"Scale":)").put(QByteArray::number(c.scale));
    if (c.size)
        out.put(R"(,"Size":)").put(QByteArray::number(c.size));
    out.put(R"(,"Searchable":true)");
    if (c.allowNull)
        out.put(R"(,"AllowNull":true)");
    if (isBlobType(c.dataType))
        out.put(R"(,"BlobData":true)");
    if (c.allowNull)
        out.put(R"(,"OAllowNull":true)");
    out.put(R"(,"OInUpdate":true,"OInWhere":true,"OriginColName":)");
    putString(out, c.name);
    out.put('}');
}

// Values are matched to columns by position. Those beyond the last column are ignored, and columns
// beyond the last value are left out like NULL.
void PayloadWriter::addRow(const QVariantList &values)
{
    ByteSink out(m_out, m_size);
    Q_ASSERT(!m_finished);
    if (m_rows)
        out.put(',');
    out.put(R"({"RowID":)");
    appendWhole(out, m_rows);
    out.put(R"(,"Original":{)");
    bool first = true;
    for (int i = 0; i < m_columns.size() && i < values.size(); ++i) {
        const QVariant &v = values[i];
        if (!v.isValid() || v.isNull())
            continue;
        // The mark lies before the comma, so a rolled-back value takes its comma and key with it.
        // As first is cleared only after a success, the next value that can be written still gets
        // the right separator.
        const qsizetype mark = out.size();
        if (!first)
            out.put(',');
        out.put(m_keys[i]);
        // Reset for each column: writeValue() also returns false for values that are simply left
        // out, and only a number outside its range is to be noted.
        m_failedNumber = false;
        if (writeValue(m_forms[i], v)) {
            first = false;
        } else {
            out.truncate(mark); // not representable: NULL
            if (m_failedNumber)
                noteUnwritable(i);
        }
    }
    out.put("}}");
    ++m_rows;
    // A stream encoded as it comes is held a piece at a time.
    if (m_output == Output::Base64Json && m_size >= kEncodedPiece)
        encodeWritten();
}

// Writes the row the statement stands on and does not step it. Separators, marks and roll-back
// work as in the other addRow(), and the two must keep producing the same layout.
void PayloadWriter::addRow(sqlite3_stmt *statement)
{
    ByteSink out(m_out, m_size);
    Q_ASSERT(!m_finished);
    if (m_rows)
        out.put(',');
    out.put(R"({"RowID":)");
    appendWhole(out, m_rows);
    out.put(R"(,"Original":{)");
    bool first = true;
    const int columns = std::min<int>(int(m_columns.size()), sqlite3_column_count(statement));
    for (int i = 0; i < columns; ++i) {
        // SQLite types each value, not the column, so this is asked anew for every row. It must
        // come before the value is read, since a conversion leaves the reported type undefined.
        const int storage = sqlite3_column_type(statement, i);
        if (storage == SQLITE_NULL)
            continue;
        const qsizetype mark = out.size();
        if (!first)
            out.put(',');
        out.put(m_keys[i]);
        m_failedNumber = false;
        if (writeSqlValue(m_forms[i], statement, i, storage)) {
            first = false;
        } else {
            out.truncate(mark);
            if (m_failedNumber)
                noteUnwritable(i);
        }
    }
    out.put("}}");
    ++m_rows;
    // A stream encoded as it comes is held a piece at a time.
    if (m_output == Output::Base64Json && m_size >= kEncodedPiece)
        encodeWritten();
}

// The value Qt's SQLite driver makes of a column: whole numbers as qlonglong, real ones as
// double, blobs as bytes, texts as SQLite's UTF-16 of them.
QVariant PayloadWriter::driverValue(sqlite3_stmt *st, int i, int storage)
{
    switch (storage) {
    case SQLITE_BLOB:
        // The bytes are copied, because SQLite's pointer does not outlive the next step of the
        // statement.
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_NULL:
        return QVariant();
    default:
        // SQLite counts bytes and QString counts units of two: 10 bytes make 5 characters.
        return QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(st, i)),
                       sqlite3_column_bytes16(st, i) / qsizetype(sizeof(QChar)));
    }
}

// Writes the usual text layouts without building a QDate or QString. Returns 1 when written, 0
// when the value is known to be left out, and -1 when the text has another layout and needs the
// full parse. Every check precedes the first put, so 0 and -1 leave the stream untouched.
int PayloadWriter::writeDateText(Form form, const unsigned char *p, int n)
{
    ByteSink out(m_out, m_size);
    // The lengths are those of a date, a date with seconds, and one with milliseconds as well.
    // Testing them first makes the fixed positions below valid to read.
    if ((n != 10 && n != 19 && n != 23) || p[4] != '-' || p[7] != '-')
        return -1;
    const int y = digitsAt(p, 4), m = digitsAt(p + 5, 2), d = digitsAt(p + 8, 2);
    if (y < 0 || m < 0 || d < 0 || !QDate::isValid(y, m, d))
        return -1;
    const bool hasTime = n > 10;
    if (hasTime) {
        if ((p[10] != ' ' && p[10] != 'T') || p[13] != ':' || p[16] != ':')
            return -1;
        const int h = digitsAt(p + 11, 2), mi = digitsAt(p + 14, 2), s = digitsAt(p + 17, 2);
        if (h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
            return -1;
        if (n == 23 && (p[19] != '.' || digitsAt(p + 20, 3) < 0))
            return -1;
    } else if (form == Form::Time) {
        // A date alone has no time of day; writeValue() would refuse it too, so there is no need
        // to try.
        return 0;
    }
    const char *c = reinterpret_cast<const char *>(p);
    out.put('"');
    // The offsets step over the dashes and colons. "2024-03-05 08:30:00.250" becomes 20240305 as a
    // date, 083000.250 as a time and 20240305T083000.250 as both.
    if (form != Form::Time)
        out.put(c, 4).put(c + 5, 2).put(c + 8, 2);
    if (hasTime && form != Form::Date) {
        if (form == Form::DateTime)
            out.put('T');
        out.put(c + 11, 2).put(c + 14, 2).put(c + 17, 2);
        // Milliseconds of 000 are dropped, as timeText() does, so both paths write the same text.
        if (n == 23 && digitsAt(p + 20, 3) != 0)
            out.put('.').put(c + 20, 3);
    }
    out.put('"');
    return 1;
}

// A return here is final, while a break means that this storage has no short way and the value
// goes through driverValue() and writeValue(). A short way must write what writeValue() would for
// the same value.
bool PayloadWriter::writeSqlValue(Form form, sqlite3_stmt *st, int i, int storage)
{
    ByteSink out(m_out, m_size);
    switch (form) {
    case Form::Text:
        if (storage == SQLITE_TEXT) {
            const unsigned char *text = sqlite3_column_text(st, i);
            // Asked after the text call, sqlite3_column_bytes() gives the length of the UTF-8
            // form.
            if (appendUtf8String(out, text, sqlite3_column_bytes(st, i)))
                return true;
        } else if (storage == SQLITE_INTEGER) {
            out.put('"');
            appendWhole(out, sqlite3_column_int64(st, i));
            out.put('"');
            return true;
        }
        break;
    case Form::Integer:
    case Form::Unsigned:
        if (storage == SQLITE_INTEGER) {
            const qint64 n = sqlite3_column_int64(st, i);
            // A negative number in an unsigned column is left to writeValue().
            if (form == Form::Integer || n >= 0) {
                appendWhole(out, n);
                return true;
            }
        } else if (storage == SQLITE_FLOAT) {
            const double d = sqlite3_column_double(st, i);
            // The bound lies just under 2^63, about 9.223e18, so llround() cannot overflow. Halves
            // round away from zero: 2.5 gives 3 and -2.5 gives -3.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                return failedNumber();
            appendWhole(out, qint64(std::llround(d)));
            return true;
        }
        break;
    case Form::Float:
    case Form::Currency:
    case Form::Decimal:
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
            double d = storage == SQLITE_INTEGER ? double(sqlite3_column_int64(st, i))
                                                 : sqlite3_column_double(st, i);
            if (!representable(form, d))
                return failedNumber();
            // Rounds to four decimals: 1.23456 becomes 12345.6, then 12346, then 1.2346.
            if (form == Form::Currency)
                d = std::round(d * 10000.0) / 10000.0;
            appendNumber(out, d);
            return true;
        }
        break;
    case Form::Boolean:
        if (storage == SQLITE_INTEGER) {
            out.put(sqlite3_column_int64(st, i) != 0 ? "true" : "false");
            return true;
        }
        break;
    case Form::Date:
    case Form::Time:
    case Form::DateTime:
        if (storage == SQLITE_TEXT) {
            const unsigned char *text = sqlite3_column_text(st, i);
            const int written = writeDateText(form, text, sqlite3_column_bytes(st, i));
            // Only -1 goes on to the slower parse; 0 is already the answer that the value is left
            // out.
            if (written >= 0)
                return written == 1;
        }
        break;
    case Form::Hex:
    case Form::Guid:
        break;
    }
    return writeValue(form, driverValue(st, i, storage));
}

// 2^63 / 10000 is about 922337203685477.58, so the limit keeps the scaled amount within a qint64.
bool PayloadWriter::representable(Form form, double d)
{
    // A currency value is a whole number of ten-thousandths in 64 bits.
    return std::isfinite(d) && (form != Form::Currency || std::fabs(d) < 922337203685477.0);
}

// Marks the refusal as a number out of range, which addRow() reports, unlike a value that is
// merely left out.
bool PayloadWriter::failedNumber()
{
    m_failedNumber = true;
    return false;
}

void PayloadWriter::noteUnwritable(int column)
{
    // Only the first failing column's name is kept, and that name is passed on even when a later
    // column fails. Without a current RequestLimits it is just stored.
    if (m_unwritable.isEmpty())
        m_unwritable = m_columns[column].name;
    if (RequestLimits *limits = RequestLimits::current())
        limits->refuseValue(m_unwritable);
}

// Hands the written bytes on and starts again at 0 in the same storage. It may run only between
// values, as here after a whole row: a mark taken earlier would no longer fit the buffer.
void PayloadWriter::encodeWritten()
{
    m_text.add(m_out.constData(), m_size);
    m_encoded += m_size;
    m_size = 0;
}

QByteArray PayloadWriter::finish()
{
    if (!m_finished) {
        // Closes, in order, the row list, the table and the table list, then adds the empty
        // relation list and closes the three outer objects.
        ByteSink(m_out, m_size).put(R"(]}],"RelationList":[]}}})");
        m_finished = true;
        if (m_output == Output::Base64Json) {
            encodeWritten();
            m_out = m_text.finish();
            m_size = m_out.size();
        }
        // Cuts off the storage that was grown ahead but not written.
        m_out.truncate(m_size);
    }
    // The payload is moved out, so it belongs to the caller of the first finish().
    return std::move(m_out);
}

QByteArray PayloadWriter::write(const QString &tableName, const QList<PayloadColumn> &columns,
                                const QList<QVariantList> &rows)
{
    PayloadWriter w(tableName, columns);
    for (const QVariantList &r : rows)
        w.addRow(r);
    return w.finish();
}

// Appends to what out already holds, since the count starts at its size, and cuts the spare room
// off afterwards.
void PayloadWriter::writeString(QByteArray &out, QStringView s)
{
    qsizetype size = out.size();
    ByteSink sink(out, size);
    putString(sink, s);
    out.truncate(size);
}

PayloadWriter::Form PayloadWriter::formOf(const QString &t)
{
    static const QHash<QString, Form> forms = {
        {QStringLiteral("boolean"), Form::Boolean},
        {QStringLiteral("sbyte"), Form::Integer},
        {QStringLiteral("int16"), Form::Integer},
        {QStringLiteral("int32"), Form::Integer},
        {QStringLiteral("int64"), Form::Integer},
        {QStringLiteral("byte"), Form::Unsigned},
        {QStringLiteral("uint16"), Form::Unsigned},
        {QStringLiteral("uint32"), Form::Unsigned},
        {QStringLiteral("uint64"), Form::Unsigned},
        {QStringLiteral("single"), Form::Float},
        {QStringLiteral("double"), Form::Float},
        {QStringLiteral("extended"), Form::Float},
        {QStringLiteral("currency"), Form::Currency},
        {QStringLiteral("bcd"), Form::Decimal},
        {QStringLiteral("fmtbcd"), Form::Decimal},
        {QStringLiteral("date"), Form::Date},
        {QStringLiteral("time"), Form::Time},
        {QStringLiteral("datetime"), Form::DateTime},
        {QStringLiteral("datetimestamp"), Form::DateTime},
        {QStringLiteral("bytestring"), Form::Hex},
        {QStringLiteral("blob"), Form::Hex},
        {QStringLiteral("hblob"), Form::Hex},
        {QStringLiteral("hbfile"), Form::Hex},
        {QStringLiteral("guid"), Form::Guid},
    };
    // Text types, intervals and anything unknown travel as strings. Each thread keeps the
    // forms of the names it met, as they were spelt.
    thread_local QHash<QString, Form> known;
    // The lookup uses the exact spelling, so the lower-case copy is made only for a name this
    // thread does not hold yet.
    const auto it = known.constFind(t);
    if (it != known.cend())
        return *it;
    // Bounds the memory: the 257th different name empties the list before it is added.
    if (known.size() >= 256)
        known.clear();
    return *known.insert(t, forms.value(t.toLower(), Form::Text));
}

// Decides only the BlobData flag of the column head. The memo types count as blobs here although
// formOf() sends their values as text.
bool PayloadWriter::isBlobType(const QString &t)
{
    static const QStringList blobs = {"memo", "hmemo", "widememo", "widehmemo",
                                      "xml",  "blob",  "hblob",    "hbfile"};
    return blobs.contains(t, Qt::CaseInsensitive);
}

// Returns false for a value to be left out. Each case checks before it writes, so a refusal adds
// nothing to the stream.
bool PayloadWriter::writeValue(Form form, const QVariant &v)
{
    ByteSink out(m_out, m_size);
    const int type = v.metaType().id();
    switch (form) {
    case Form::Boolean:
        out.put(v.toBool() ? "true" : "false");
        return true;
    case Form::Integer:
    case Form::Unsigned: {
        bool ok = false;
        if (type == QMetaType::Double || type == QMetaType::Float) {
            const double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                return failedNumber();
            out.put(QByteArray::number(qint64(std::llround(d))));
            return true;
        }
        if (form == Form::Unsigned) {
            const qulonglong u = v.toULongLong(&ok);
            if (ok)
                out.put(QByteArray::number(u));
        } else {
            const qlonglong n = v.toLongLong(&ok);
            if (ok)
                out.put(QByteArray::number(n));
        }
        return ok;
    }
    case Form::Decimal:
        if (type == QMetaType::QString || type == QMetaType::QByteArray) {
            QString s = v.toString().trimmed();
            if (!isDecimalText(s))
                return false;
            // JSON numbers take no leading plus. The rest stays as it is, so "+0.10" goes out as
            // 0.10, not 0.1.
            if (s.startsWith(u'+'))
                s.remove(0, 1);
            out.put(s.toLatin1()); // kept as written: no binary rounding
            return true;
        }
        Q_FALLTHROUGH();
    case Form::Float:
    case Form::Currency: {
        bool ok = false;
        // Text that is no number is left out without the out-of-range mark; only a failed
        // representable() sets it.
        double d = v.toDouble(&ok);
        if (!ok)
            return false;
        if (!representable(form, d))
            return failedNumber();
        if (form == Form::Currency)
            d = std::round(d * 10000.0) / 10000.0; // currency holds four decimals
        out.put(numberText(d));
        return true;
    }
    case Form::Date:
    case Form::Time:
    case Form::DateTime: {
        QDate date;
        QTime time;
        bool hasTime = false;
        if (!splitDateTime(v, date, time, hasTime))
            return false;
        QByteArray text;
        if (form == Form::Time) {
            if (!hasTime)
                return false;
            text = timeText(time);
        } else if (!date.isValid()) {
            return false;
        } else {
            text = dateText(date);
            // A date without a time is written as the date alone, with no T and no zeros made up
            // for it.
            if (form == Form::DateTime && hasTime)
                text += 'T' + timeText(time);
        }
        out.put('"').put(text).put('"');
        return true;
    }
    case Form::Hex: {
        // Text is taken as its UTF-8 bytes, so "AB" goes out as 4142.
        const QByteArray bytes = type == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        out.put('"').put(bytes.toHex().toUpper()).put('"');
        return true;
    }
    case Form::Guid: {
        // Text that does not parse gives a null id, so one test covers both cases.
        const QUuid u = type == QMetaType::QUuid ? v.toUuid() : QUuid::fromString(v.toString().trimmed());
        if (u.isNull())
            return false;
        out.put('"').put(u.toString(QUuid::WithBraces).toUpper().toLatin1()).put('"');
        return true;
    }
    case Form::Text:
        putString(out, v.toString());
        return true;
    }
    return false;
}
