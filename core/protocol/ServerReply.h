#pragma once

#include "platform/json/JsonValue.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The result object of a server reply, read key by key in the sender's order. Every key
// is read as text (a JSON string's characters or a number's decimal text); the first
// missing key, or a number key that is no whole number, stops the reading: that key and
// every key after it keep the caller's defaults.
class ServerReply
{
public:
    ServerReply() = default;
    // From a reply body: a byte-order mark selects UTF-8 or UTF-16, otherwise GBK.
    static ServerReply fromBody(const QByteArray &body);
    static ServerReply failed(const QString &error);

    static QString decodeText(const QByteArray &body);
    // Element 0 of the array held by the first member of the reply object, if an object.
    // Long strings stay raw spans of the UTF-8 text (see JsonReader).
    static std::optional<JsonValue> resultObject(QByteArrayView utf8, QString *error = nullptr);
    // Whole number as the server's text holds it: optional sign and decimal digits.
    static std::optional<qint64> toWhole(const QString &text);

    bool ok() const { return m_result.has_value(); } // there is a result object
    const QString &error() const { return m_error; }
    const JsonValue *result() const { return m_result ? &*m_result : nullptr; }

    // Sequential reads; false once a key was missing or malformed.
    bool readText(const QString &key, QString &out);
    bool readWhole(const QString &key, qint64 &out);
    bool readInt(const QString &key, int &out);
    // A Base64 key (datacontent, filecontent) decoded to its bytes.
    bool readBase64(const QString &key, QByteArray &out);
    // The same bytes without a buffer of their own where the reply alone holds its text:
    // a large payload is decoded where its Base64 text stood (a later readText of that key
    // gives the bytes in Base64 anew). The view lasts as long as the reply.
    bool readBase64View(const QString &key, QByteArrayView &out);
    bool stopped() const { return m_stopped; }

private:
    const JsonValue *take(const QString &key);

    QByteArrayView inPlaceBytes() const;

    QByteArray m_text; // the reply as UTF-8, which raw strings point into
    // The raw string decoded in place in m_text (offset of its text, -1: none), and the
    // bytes readBase64View decoded apart (their views point into them).
    qsizetype m_inPlaceAt = -1;
    qsizetype m_inPlaceSize = 0;
    std::vector<QByteArray> m_decoded;
    std::optional<JsonValue> m_result;
    QString m_error;
    bool m_stopped = false;
};
