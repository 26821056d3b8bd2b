#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringView>
#include <QVarLengthArray>

#include <utility>

class ZipXmlPart;

// A worksheet part read as XML tokens straight from its unpacked bytes: start and end tags
// with their attributes, and character data. A million cells cost QXmlStreamReader most of
// a second in tokens alone; this reads the same document the same way at a fraction of it,
// and checks what makes a document well formed as that reader does (matching tags, one
// root, entities, characters, encoding, the declaration, namespace prefixes declared), so
// that a damaged part is refused, not guessed at.
// Comments and processing instructions are passed over; a document type declaration ends
// the reading as the part's own error. Element names are compared without their prefix.
class XlsxSheetScanner
{
public:
    enum class Token
    {
        Start,
        End,
        Text,
        Done,   // the document ended well formed
        Failed, // the part's error() holds why
    };

    explicit XlsxSheetScanner(ZipXmlPart &part);
    XlsxSheetScanner(const XlsxSheetScanner &) = delete;
    XlsxSheetScanner &operator=(const XlsxSheetScanner &) = delete;

    Token next();

    // On a start or end tag: whether its name without prefix is `localName`.
    bool isNamed(QByteArrayView localName) const { return m_localName == localName; }
    // On a start tag: the value of the attribute of that qualified name (or, byLocalName,
    // of the first whose name without prefix is that), normalised as XML wants and put in
    // `room`; empty when the tag has none.
    QStringView attribute(QByteArrayView name, QString &room, bool byLocalName = false) const;
    // On character data: appends it to `text` until that holds `max` UTF-16 units.
    void appendText(QString &text, qsizetype max) const;

private:
    struct Attribute
    {
        qsizetype name;
        qsizetype nameSize;
        qsizetype value;
        qsizetype valueSize;
    };

    // Reads on so that at least `wanted` bytes lie from m_pos on; false at the part's end
    // (or on its failure: m_failed).
    bool fill(qsizetype wanted);
    bool readMore();
    void checkBytes(bool atEnd);
    Token fail(const QString &reason);
    Token startTag();
    Token endTag();
    Token text();
    Token markup();
    Token cdata();
    bool skipPast(QByteArrayView end);
    bool prolog();
    // Checks the character data of [from, to): entity references and "]]>".
    bool checkCharacters(qsizetype from, qsizetype to, bool attribute);
    bool declarePrefixes(QByteArrayView name);
    void forgetPrefixes();
    static void decode(const char *from, const char *to, bool attribute, bool entities, QString &out,
                       qsizetype max);

    ZipXmlPart &m_part;
    QByteArray m_buffer;
    qsizetype m_pos = 0;     // next byte to read
    qsizetype m_checked = 0; // bytes before this are checked UTF-8 and XML characters
    bool m_bad = false;      // the byte at m_checked is no character of the document
    bool m_atEnd = false;
    bool m_failed = false;
    bool m_sniffed = false; // the first bytes were looked at for UTF-16
    bool m_started = false; // past the start of the document (the declaration's place)
    bool m_inCdata = false;
    bool m_rootSeen = false;
    bool m_pendingEnd = false; // an empty-element tag's end is the next token
    QStringDecoder m_decoder;  // for a part not in UTF-8: its bytes, into UTF-8
    QByteArray m_raw;
    // The names of the elements open, one after the other, and where each starts.
    QByteArray m_openNames;
    qsizetype m_openEnd = 0;
    QVarLengthArray<qsizetype, 16> m_openStarts;
    // Namespace prefixes declared, each with the depth of the element that declares it.
    QVarLengthArray<std::pair<QByteArray, int>, 8> m_prefixes;
    // The token in hand: a name and attributes within m_buffer, or the character data.
    QByteArrayView m_localName;
    QVarLengthArray<Attribute, 8> m_attributes;
    qsizetype m_textFrom = 0;
    qsizetype m_textTo = 0;
    bool m_textEntities = false; // the data in hand may hold references (not a CDATA section)
};
