#pragma once

#include <QByteArray>

// Standard alphabet with "=" padding. Text sent to the server breaks its lines with CR LF
// after every 76 characters; text read from it is decoded with every character outside
// the alphabet skipped (line breaks, spaces, padding).
class Base64
{
public:
    static QByteArray encodeLines(const QByteArray &data);
    static QByteArray encode(const QByteArray &data);
    static QByteArray decode(QByteArrayView text);
};
