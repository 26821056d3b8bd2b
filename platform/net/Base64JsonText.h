#pragma once

#include <QByteArray>

// Base64 (standard alphabet, "=" padding) written as it would stand inside a JSON string,
// the solidus escaped as "\/" as our JSON writer escapes it, from bytes that come in
// pieces: a large payload is encoded as it is made, never held whole, and its text goes
// into the reply as it stands.
class Base64JsonText
{
public:
    Base64JsonText() = default;
    // Whole groups of three bytes are written at once; up to two wait for the next piece.
    void add(const char *data, qsizetype n);
    // The text, the last group and its padding included; the writer is spent.
    QByteArray finish();
    // The text of bytes given whole.
    static QByteArray of(const QByteArray &data);

private:
    void addGroups(const unsigned char *p, qsizetype groups);

    QByteArray m_out; // grown ahead of m_size, the characters written
    qsizetype m_size = 0;
    unsigned char m_held[3] = {};
    int m_heldCount = 0;
};
