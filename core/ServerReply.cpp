/*
 * Turns the bytes of a server reply into one result object and reads typed values from it.
 * fromBody() decodes the text, parses it and picks the result out; the read methods then build on
 * each other, from text to whole number to int. The first failed read stops the reply, so later
 * reads fail too, and a failed read leaves its output as it was.
 */
#include "core/ServerReply.h"

#include "platform/json/JsonReader.h"

#include <QStringDecoder>

#include <limits>

ServerReply ServerReply::failed(const QString &error)
{
    ServerReply r;
    r.m_error = error;
    r.m_stopped = true;
    return r;
}

QString ServerReply::decodeText(const QByteArray &body)
{
    if (body.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(body.constData() + 3, body.size() - 3);
    if (body.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringConverter::Utf16LE);
        return d(QByteArrayView(body).sliced(2));
    }
    if (body.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringConverter::Utf16BE);
        return d(QByteArrayView(body).sliced(2));
    }
    // The server writes pure ASCII; other bytes are read in the Chinese ANSI code page.
    QStringDecoder gbk("GBK");
    // GBK is not among Qt's built-in encodings, so the decoder may be invalid; Latin-1 still reads
    // ASCII correctly.
    if (gbk.isValid())
        return gbk(body);
    return QString::fromLatin1(body);
}

// The first member counts whatever its name, and only its first element: {"r":[{"a":1},{"a":2}]}
// gives {"a":1}.
std::optional<JsonValue> ServerReply::resultObject(const QString &text, QString *error)
{
    QString why;
    std::optional<JsonValue> doc = JsonReader::parse(text, &why);
    auto fail = [&](const QString &e) -> std::optional<JsonValue> {
        if (error)
            *error = e;
        return std::nullopt;
    };
    if (!doc)
        return fail(why);
    if (!doc->isObject() || doc->members().empty())
        return fail(QStringLiteral("reply is no object with members"));
    const JsonValue &first = doc->members().front().value;
    if (!first.isArray() || first.size() == 0)
        return fail(QStringLiteral("reply's first member is no array with elements"));
    if (!first.at(0).isObject())
        return fail(QStringLiteral("reply's result is no object"));
    return first.at(0);
}

ServerReply ServerReply::fromBody(const QByteArray &body)
{
    QString error;
    std::optional<JsonValue> result = resultObject(decodeText(body), &error);
    if (!result)
        return failed(error);
    ServerReply r;
    r.m_result = std::move(result);
    return r;
}

// Takes leading spaces, one sign and then digits to the end: "  -42" gives -42, while "42 ",
// "4.0", "-" and an empty text give nothing.
std::optional<qint64> ServerReply::toWhole(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+')))
        negative = text[i++] == QLatin1Char('-');
    if (i >= text.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < '0' || c > '9')
            return std::nullopt;
        // Checked before multiplying, so v cannot overflow: after 922337203685477580 a 7 still
        // fits and an 8 is refused. The negation below is therefore in range as well.
        if (v > (std::numeric_limits<qint64>::max() - (c - '0')) / 10)
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return negative ? -v : v;
}

bool ServerReply::readText(const QString &key, QString &out)
{
    if (m_stopped || !m_result)
        return false;
    const JsonValue *v = m_result->find(key);
    // Numbers are accepted as their text, so 5 and "5" read alike.
    if (!v || !(v->isString() || v->isNumber())) {
        m_stopped = true;
        return false;
    }
    out = v->text();
    return true;
}

bool ServerReply::readWhole(const QString &key, qint64 &out)
{
    QString text;
    if (!readText(key, text))
        return false;
    const std::optional<qint64> n = toWhole(text);
    if (!n) {
        m_stopped = true;
        return false;
    }
    out = *n;
    return true;
}

bool ServerReply::readInt(const QString &key, int &out)
{
    qint64 v = 0;
    if (!readWhole(key, v))
        return false;
    // 2147483648 fits a qint64 but not an int, so it stops the reply rather than being cut.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        m_stopped = true;
        return false;
    }
    out = int(v);
    return true;
}
