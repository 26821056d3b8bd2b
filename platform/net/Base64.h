#pragma once

#include <QByteArray>
#include <QStringView>

// Standard alphabet with "=" padding. Text sent to the server breaks its lines with CR LF
// after every 76 characters; text read from it is decoded with every character outside
// the alphabet skipped (line breaks, spaces, padding).
class Base64
{
public:
    static QByteArray encodeLines(const QByteArray &data);
    static QByteArray encode(const QByteArray &data);
    // The 64 characters, in the order of their values.
    static const char *alphabet();
    static QByteArray decode(QByteArrayView text);
    static QByteArray decode(QStringView text);
    // Decodes the written form of a JSON string (escapes unresolved) without first
    // turning it into text: a large payload in a reply body is read in one pass.
    static QByteArray decodeJsonString(QByteArrayView written);
    // The same into out, which holds at least written.size() / 4 * 3 + 3 bytes or is
    // written.data() itself (the bytes never overtake the text); returns their number.
    static qsizetype decodeJsonStringTo(QByteArrayView written, char *out);
};
