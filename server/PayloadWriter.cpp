/*
 * Builds a JSON table document piece by piece in one byte buffer. The constructor writes the head
 * and the column list and settles a Form for each column; addRow then appends one row at a time,
 * and finish closes the brackets and hands the buffer over. The Form, not the type of the
 * QVariant, decides how writeValue spells a value, and a value that does not fit its Form is left
 * out of the row as NULL. Rows must be added before finish, because the closing brackets end the
 * row list.
 */
#include "server/PayloadWriter.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QUuid>

#include <cmath>

namespace {
const char kHex[] = "0123456789ABCDEF";

QByteArray numberText(double d)
{
    if (d == 0)
        d = 0; // no "-0"
    // Shortest text that reads back as the same double, never with an exponent.
    return QString::number(d, 'f', QLocale::FloatingPointShortest).toLatin1();
}

// Accepts an optional sign, digits and at most one point, so an exponent, a thousands separator or
// inner blanks are refused. "-12.50" passes, "12." does not.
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
    // The digit count is tested first, which also keeps back() from being called on an empty text.
    return digits > 0 && s.back() != u'.';
}

// Dates come as QDate/QDateTime from code and as 'yyyy-mm-dd' or 'yyyy-mm-dd hh:mm:ss[.zzz]'
// text from the database. Parsed by hand: a QDateTime would drag in the local time zone.
bool splitDateTime(const QVariant &v, QDate &date, QTime &time, bool &hasTime)
{
    // The result is spread over the arguments: a date without a time leaves hasTime false, and a
    // time alone leaves date invalid. Callers have to look at both.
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
    // A dash in fifth place marks a text that starts with a date; anything else is tried as a time
    // alone further down.
    if (s.size() >= 10 && s[4] == u'-') {
        date = QDate::fromString(s.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!date.isValid())
            return false;
        if (s.size() == 10)
            return true;
        if (s[10] != u' ' && s[10] != u'T')
            return false;
        const QString t = s.mid(11);
        // Each format has to match the whole rest of the text, so 14:30 fails the first two and is
        // read by the third.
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

// Digits without separators, padded to fixed widths: 5 March 2024 becomes 20240305.
QByteArray dateText(QDate d)
{
    return QByteArray::number(d.year()).rightJustified(4, '0') +
           QByteArray::number(d.month()).rightJustified(2, '0') +
           QByteArray::number(d.day()).rightJustified(2, '0');
}

QByteArray timeText(QTime t)
{
    QByteArray s = QByteArray::number(t.hour()).rightJustified(2, '0') +
                   QByteArray::number(t.minute()).rightJustified(2, '0') +
                   QByteArray::number(t.second()).rightJustified(2, '0');
    // Milliseconds appear only when there are some, in three digits: 09:05:07 gives 090507, and
    // with 40 ms it gives 090507.040.
    if (t.msec() != 0)
        s += '.' + QByteArray::number(t.msec()).rightJustified(3, '0');
    return s;
}
} // namespace

// m_forms is filled in step with m_columns, so one index serves both in addRow.
PayloadWriter::PayloadWriter(const QString &tableName, const QList<PayloadColumn> &columns)
    : m_columns(columns)
{
    m_out.reserve(4096);
    m_out.append(R"({"FDBS":{"Version":16,"Manager":{"TableList":[{"class":"Table","Name":)");
    writeString(m_out, tableName);
    m_out.append(R"(,"SourceName":)");
    writeString(m_out, tableName);
    m_out.append(R"(,"ColumnList":[)");
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i)
            m_out.append(',');
        writeColumn(m_columns[i]);
        m_forms.append(formOf(m_columns[i].dataType));
    }
    // The row list is left open here; addRow fills it and finish closes it.
    m_out.append(R"(],"ConstraintList":[],"ViewList":[],"RowList":[)");
}

void PayloadWriter::writeColumn(const PayloadColumn &c)
{
    m_out.append(R"({"class":"Column","Name":)");
    writeString(m_out, c.name);
    m_out.append(R"(,"SourceName":)");
    writeString(m_out, c.name);
    m_out.append(R"(,"DataType":)");
    writeString(m_out, c.dataType);
    // A precision, scale or size of zero counts as not given and is left out.
    if (c.precision)
        m_out.append(R"(,"Precision":)").append(QByteArray::number(c.precision));
    if (c.scale)
        m_out.append(R"(,"Scale":)").append(QByteArray::number(c.scale));
    if (c.size)
        m_out.append(R"(,"Size":)").append(QByteArray::number(c.size));
    m_out.append(R"(,"Searchable":true)");
    if (c.allowNull)
        m_out.append(R"(,"AllowNull":true)");
    if (isBlobType(c.dataType))
        m_out.append(R"(,"BlobData":true)");
    if (c.allowNull)
        m_out.append(R"(,"OAllowNull":true)");
    m_out.append(R"(,"OInUpdate":true,"OInWhere":true,"OriginColName":)");
    writeString(m_out, c.name);
    m_out.append('}');
}

void PayloadWriter::addRow(const QVariantList &values)
{
    Q_ASSERT(!m_finished);
    // m_rows serves both as the sign that a comma is needed and as the RowID, which therefore
    // starts at 0 and follows the order of the calls.
    if (m_rows)
        m_out.append(',');
    m_out.append(R"({"RowID":)").append(QByteArray::number(m_rows)).append(R"(,"Original":{)");
    bool first = true;
    // Stops at the shorter of the two lists: missing values at the end read as NULL, and surplus
    // ones are ignored.
    for (int i = 0; i < m_columns.size() && i < values.size(); ++i) {
        const QVariant &v = values[i];
        if (!v.isValid() || v.isNull())
            continue;
        // Taken before the comma, so that truncating removes the comma, the name and the colon
        // together. If the first of two columns cannot be written, first stays true and the second
        // one starts the object without a stray comma.
        const qsizetype mark = m_out.size();
        if (!first)
            m_out.append(',');
        writeString(m_out, m_columns[i].name);
        m_out.append(':');
        if (writeValue(m_forms[i], v))
            first = false;
        else
            m_out.truncate(mark); // not representable: NULL
    }
    m_out.append("}}");
    ++m_rows;
}

QByteArray PayloadWriter::finish()
{
    // The flag keeps the closing text from being added twice. The buffer itself is moved out, so
    // the document can be taken only once.
    if (!m_finished) {
        m_out.append(R"(]}],"RelationList":[]}}})");
        m_finished = true;
    }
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

void PayloadWriter::writeString(QByteArray &out, QStringView s)
{
    out.append('"');
    for (QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c == '"' || c == '\\') {
            out.append('\\').append(char(c));
        } else if (c >= 0x20 && c < 0x7F) {
            out.append(char(c));
        } else {
            const char esc[6] = {
                '\\', 'u', kHex[(c >> 12) & 15], kHex[(c >> 8) & 15], kHex[(c >> 4) & 15], kHex[c & 15]};
            out.append(esc, 6);
        }
    }
    out.append('"');
}

PayloadWriter::Form PayloadWriter::formOf(const QString &t)
{
    // The keys must be in lower case, because the lookup lowers the name it is given.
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
    // Text types, intervals and anything unknown travel as strings.
    return forms.value(t.toLower(), Form::Text);
}

// This only sets the BlobData mark of a column and is separate from formOf: memo and xml types are
// marked here but written as text, while bytestring is written as hex without the mark.
bool PayloadWriter::isBlobType(const QString &t)
{
    static const QStringList blobs = {"memo", "hmemo", "widememo", "widehmemo",
                                      "xml",  "blob",  "hblob",    "hbfile"};
    return blobs.contains(t.toLower());
}

// Appends the value to m_out and returns true, or returns false when the value has no spelling in
// this form; addRow then drops the column from the row.
bool PayloadWriter::writeValue(Form form, const QVariant &v)
{
    const int type = v.metaType().id();
    switch (form) {
    case Form::Boolean:
        m_out.append(v.toBool() ? "true" : "false");
        return true;
    case Form::Integer:
    case Form::Unsigned: {
        bool ok = false;
        // Floating values are rounded to the nearest whole number, halves away from zero: 2.5
        // gives 3. NaN and infinity have no integer and are refused.
        if (type == QMetaType::Double || type == QMetaType::Float) {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                return false;
            m_out.append(QByteArray::number(qint64(std::llround(d))));
            return true;
        }
        if (form == Form::Unsigned) {
            const qulonglong u = v.toULongLong(&ok);
            if (ok)
                m_out.append(QByteArray::number(u));
        } else {
            const qlonglong n = v.toLongLong(&ok);
            if (ok)
                m_out.append(QByteArray::number(n));
        }
        return ok;
    }
    case Form::Decimal:
        // Only text keeps its digits exactly, so "+12.50" goes out as 12.50 with its last zero.
        // Other types fall through and are written by way of a double.
        if (type == QMetaType::QString || type == QMetaType::QByteArray) {
            QString s = v.toString().trimmed();
            if (!isDecimalText(s))
                return false;
            if (s.startsWith(u'+'))
                s.remove(0, 1);
            m_out.append(s.toLatin1()); // kept as written: no binary rounding
            return true;
        }
        Q_FALLTHROUGH();
    case Form::Float:
    case Form::Currency: {
        bool ok = false;
        double d = v.toDouble(&ok);
        // JSON has no spelling for NaN or infinity, so they are refused along with text that is
        // not a number.
        if (!ok || !std::isfinite(d))
            return false;
        // 1.23456 becomes 12345.6, is rounded to 12346 and goes out as 1.2346.
        if (form == Form::Currency)
            d = std::round(d * 10000.0) / 10000.0; // currency holds four decimals
        m_out.append(numberText(d));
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
        // A time column takes the time part of a full date and time, but refuses a bare date.
        if (form == Form::Time) {
            if (!hasTime)
                return false;
            text = timeText(time);
        } else if (!date.isValid()) {
            return false;
        } else {
            text = dateText(date);
            // A datetime without a time stays a bare date, as in 20240305; with one it reads
            // 20240305T143000. A date column drops the time.
            if (form == Form::DateTime && hasTime)
                text += 'T' + timeText(time);
        }
        m_out.append('"').append(text).append('"');
        return true;
    }
    case Form::Hex: {
        // Text is turned into its UTF-8 bytes first, so "Az" is written as 417A.
        const QByteArray bytes = type == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
        m_out.append('"').append(bytes.toHex().toUpper()).append('"');
        return true;
    }
    case Form::Guid: {
        const QUuid u = type == QMetaType::QUuid ? v.toUuid() : QUuid::fromString(v.toString().trimmed());
        // Text that does not parse as a GUID gives a null QUuid, so this test catches it too.
        if (u.isNull())
            return false;
        m_out.append('"').append(u.toString(QUuid::WithBraces).toUpper().toLatin1()).append('"');
        return true;
    }
    case Form::Text:
        writeString(m_out, v.toString());
        return true;
    }
    return false;
}
