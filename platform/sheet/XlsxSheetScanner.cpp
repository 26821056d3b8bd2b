/*
 * Splits an XML part into start tags, end tags and text, one token for each next(), and refuses
 * malformed input as it meets it. readMore() brings bytes into m_buffer as UTF-8, checkBytes()
 * moves m_checked over those found valid, and the parsing functions call fill() when they need
 * more between m_pos and m_checked. Attributes and text are kept as offsets into m_buffer, so
 * attribute() and appendText() must be called before next() is called again, as it may shift the
 * buffer. After a failure next() answers Failed for good.
 */
#include "platform/sheet/XlsxSheetScanner.h"

#include "platform/sheet/ZipXmlPart.h"

#include <cstring>
#include <limits>

namespace {

constexpr qsizetype kScanChunk = 1 << 16; // below the allocator's threshold for a mapping of its own
// Character data longer than this without markup is handed on in pieces, and a tag longer
// than kScanMaxTag is refused (the part's run limit bounds a tag unless quoted ">" break it up,
// which only a hostile part does), so the buffer never grows past a few megabytes.
constexpr qsizetype kScanMaxPiece = 1 << 16;
constexpr qsizetype kScanMaxTag = 4 << 20;

bool scanIsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool scanIsNameStart(uchar c)
{
    // Bytes from 0x80 up all pass, so a character outside ASCII counts as part of a name without
    // being looked up; that its UTF-8 is valid has been checked before.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

bool scanIsNameChar(uchar c)
{
    return scanIsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

QByteArrayView scanLocalName(QByteArrayView name)
{
    // "x:row" gives "row"; a name without a colon comes back whole.
    const qsizetype colon = name.lastIndexOf(':');
    return colon < 0 ? name : name.sliced(colon + 1);
}

bool scanIsXmlChar(char32_t c)
{
    // Leaves out the surrogates 0xD800 to 0xDFFF as well as 0xFFFE and 0xFFFF, for raw bytes and
    // numeric references alike. As 0 is not allowed either, scanReference() can use it to say that
    // there is no valid reference.
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The reference at `from` ("&amp;", "&#x4E2D;"), whose ";" lies before `to`: its character,
// and past it in `end`; 0 when it is none of XML's own.
char32_t scanReference(const char *from, const char *to, const char **end)
{
    const char *semicolon = static_cast<const char *>(std::memchr(from, ';', size_t(to - from)));
    if (!semicolon)
        return 0;
    *end = semicolon + 1;
    const QByteArrayView name(from + 1, semicolon - from - 1);
    if (name.startsWith('#')) {
        const bool hex = name.size() > 1 && name.at(1) == 'x';
        QByteArrayView digits = name.sliced(hex ? 2 : 1);
        if (digits.isEmpty())
            return 0;
        // Leading zeros go first, so the length test counts only digits that matter:
        // "&#x0000000041;" is cut down to "41" and gives "A". The last digit stays, so "&#0;" gets
        // as far as scanIsXmlChar() and is refused there.
        while (digits.size() > 1 && digits.front() == '0')
            digits = digits.sliced(1);
        if (digits.size() > 8) // past any character, and past char32_t
            return 0;
        char32_t c = 0;
        for (char d : digits) {
            int v = -1;
            if (d >= '0' && d <= '9')
                v = d - '0';
            else if (hex && d >= 'a' && d <= 'f')
                v = d - 'a' + 10;
            else if (hex && d >= 'A' && d <= 'F')
                v = d - 'A' + 10;
            if (v < 0)
                return 0;
            // With at most 8 digits nothing overflows: the largest values are 0xFFFFFFFF in hex
            // and 99999999 in decimal. "4E2D" goes through 4, 0x4E and 0x4E2 to 0x4E2D.
            c = c * (hex ? 16 : 10) + char32_t(v);
        }
        return scanIsXmlChar(c) ? c : 0;
    }
    if (name == "lt")
        return '<';
    if (name == "gt")
        return '>';
    if (name == "amp")
        return '&';
    if (name == "quot")
        return '"';
    if (name == "apos")
        return '\'';
    return 0;
}

} // namespace

XlsxSheetScanner::XlsxSheetScanner(ZipXmlPart &part) : m_part(part) {}

XlsxSheetScanner::Token XlsxSheetScanner::fail(const QString &reason)
{
    // Only the first fault goes to the part, so a caller may fail again on its way out without
    // replacing the reason.
    if (!m_failed)
        m_part.fail(ZipXmlPart::Fault::Damaged, reason);
    m_failed = true;
    return Token::Failed;
}

bool XlsxSheetScanner::readMore()
{
    if (m_atEnd || m_failed)
        return false;
    // Bytes already used go away here, and m_checked moves with them. An offset that a caller
    // holds across a read must therefore be counted from m_pos.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        m_checked -= m_pos;
        m_pos = 0;
    }
    const qsizetype old = m_buffer.size();
    qint64 got = 0;
    // The decoder keeps a character split between two chunks until its rest comes. What it gives
    // is turned into UTF-8, so the code after this deals with one encoding only.
    if (m_decoder.isValid()) {
        m_raw.resize(kScanChunk);
        got = m_part.readBytes(m_raw.data(), kScanChunk);
        if (got > 0)
            m_buffer += QString(m_decoder.decode(QByteArrayView(m_raw.constData(), got))).toUtf8();
    } else {
        m_buffer.resize(old + kScanChunk);
        got = m_part.readBytes(m_buffer.data() + old, kScanChunk);
        m_buffer.resize(old + qMax<qint64>(got, 0));
    }
    if (got < 0) {
        m_failed = true; // the part holds why
        return false;
    }
    // The end of the part still returns true: checkBytes() runs once more with m_atEnd set and
    // then takes a character cut off at the end for a fault.
    if (got == 0)
        m_atEnd = true;
    // Done once, as soon as two bytes are there. With 3C 00 at the start, the bytes read so far
    // are decoded here, and later chunks go through the same decoder above.
    if (!m_sniffed && m_buffer.size() >= 2) {
        m_sniffed = true;
        // A part in UTF-16 shows it in its first bytes: a byte order mark, or "<" and a zero
        // (big-endian without the mark Qt's reader refuses, and so does this one).
        const uchar b0 = uchar(m_buffer.at(0));
        const uchar b1 = uchar(m_buffer.at(1));
        const bool little = (b0 == 0xFF && b1 == 0xFE) || (b0 == '<' && b1 == 0);
        const bool big = b0 == 0xFE && b1 == 0xFF;
        if (little || big) {
            m_decoder = QStringDecoder(little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
            m_buffer = QString(m_decoder.decode(m_buffer)).toUtf8();
        }
    }
    if (m_decoder.isValid() && m_decoder.hasError()) {
        fail(QStringLiteral("Encountered incorrectly encoded content."));
        return false;
    }
    checkBytes(m_atEnd);
    return true;
}

// UTF-8 and XML's characters, checked as far as a whole character reaches; m_checked stops
// before a fault, which is met when the reading gets there.
void XlsxSheetScanner::checkBytes(bool atEnd)
{
    const auto *b = reinterpret_cast<const uchar *>(m_buffer.constData());
    const qsizetype n = m_buffer.size();
    qsizetype i = m_checked;
    while (i < n) {
        const uchar c = b[i];
        if (c >= 0x20 && c < 0x80) {
            ++i;
            continue;
        }
        if (c < 0x20) {
            if (c != '\t' && c != '\n' && c != '\r')
                break;
            ++i;
            continue;
        }
        int length = 0;
        char32_t code = 0;
        char32_t least = 0;
        if ((c & 0xE0) == 0xC0) {
            length = 2, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            length = 3, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            length = 4, code = c & 0x07, least = 0x10000;
        } else {
            break;
        }
        // A character cut off by the end of the buffer is no fault while more may come: m_checked
        // waits before it, and the next call starts again from there.
        if (i + length > n) {
            if (atEnd)
                break;
            m_checked = i;
            m_bad = false;
            return;
        }
        bool whole = true;
        for (int k = 1; k < length; ++k) {
            whole = whole && (b[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (b[i + k] & 0x3F);
        }
        // `least` refuses a character written with more bytes than it needs: C0 80 gives 0, below
        // 0x80. C3 A9 gives (3 << 6) | 0x29 = 0xE9 and passes.
        if (!whole || code < least || !scanIsXmlChar(code))
            break;
        i += length;
    }
    m_checked = i;
    m_bad = i < n;
}

bool XlsxSheetScanner::fill(qsizetype wanted)
{
    // Reads until `wanted` checked bytes lie from m_pos on. False means a fault, with m_failed
    // set, or only that the part has ended, so callers that can do with fewer bytes test m_failed.
    // A bad byte is reported only when the bytes before it are not enough, so the tokens ahead of
    // it are still handed out.
    while (m_checked - m_pos < wanted) {
        if (m_bad) {
            fail(m_decoder.isValid() || uchar(m_buffer.at(m_checked)) >= 0x80
                     ? QStringLiteral("Encountered incorrectly encoded content.")
                     : QStringLiteral("Invalid XML character."));
            return false;
        }
        if (m_atEnd && m_checked < m_buffer.size()) {
            fail(QStringLiteral("Encountered incorrectly encoded content."));
            return false;
        }
        if (!readMore())
            return false;
    }
    return true;
}

XlsxSheetScanner::Token XlsxSheetScanner::next()
{
    if (m_failed)
        return Token::Failed;
    // An element such as <c/> gave its Start last time. Its End is made here from the stack of
    // open names without any reading, so the caller sees the same pair as for <c></c>.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        const qsizetype from = m_openStarts.last();
        m_openStarts.removeLast();
        m_localName = scanLocalName(QByteArrayView(m_openNames.constData() + from, m_openEnd - from));
        m_openEnd = from;
        forgetPrefixes();
        return Token::End;
    }
    if (!m_started && !prolog())
        return Token::Failed;
    for (;;) {
        // A long CDATA section is handed on in pieces, and its next piece must not be taken for
        // text or markup.
        if (m_inCdata)
            return cdata();
        if (!fill(1)) {
            if (m_failed)
                return Token::Failed;
            // Running out of bytes is a proper end only when there was a root and no element is
            // still open.
            if (!m_openStarts.isEmpty() || !m_rootSeen)
                return fail(QStringLiteral("Premature end of document."));
            return Token::Done;
        }
        if (m_buffer.at(m_pos) != '<') {
            const Token t = text();
            if (t == Token::Done)
                continue; // white space outside the root
            return t;
        }
        const Token t = markup();
        // From text() and markup(), Done means that there was nothing to hand on, as for a
        // comment, and the loop goes round. To the caller of next() it means the end of the
        // document.
        if (t != Token::Done)
            return t;
    }
}

// The declaration, when the document starts with one: its encoding, when not UTF-8, read
// through a decoder from here on.
bool XlsxSheetScanner::prolog()
{
    m_started = true;
    // Six bytes hold "<?xml" and the white space after it. The results of both calls are ignored
    // because a document may be shorter; the second call makes up for the three bytes of a byte
    // order mark passed in between.
    fill(6);
    if (m_failed)
        return false;
    if (m_checked - m_pos >= 3 && m_buffer.sliced(m_pos, 3) == "\xEF\xBB\xBF")
        m_pos += 3;
    fill(6);
    if (m_failed || m_checked - m_pos < 6 || m_buffer.sliced(m_pos, 5) != "<?xml" ||
        !scanIsSpace(m_buffer.at(m_pos + 5)))
        return !m_failed;
    qsizetype end = -1;
    // Bytes in another encoding after the declaration do no harm here: m_checked stops before the
    // first one that is not UTF-8, and the encoding is known before that byte would be reported.
    while ((end = m_buffer.indexOf("?>", m_pos)) < 0 || end + 2 > m_checked) {
        if (m_checked - m_pos > kScanMaxPiece) {
            fail(QStringLiteral("Invalid XML declaration."));
            return false;
        }
        if (!fill(m_checked - m_pos + 1)) {
            fail(QStringLiteral("Premature end of document."));
            return false;
        }
    }
    const QByteArrayView declaration(m_buffer.constData() + m_pos, end - m_pos);
    m_pos = end + 2;
    // version, then encoding and standalone if at all, each once.
    QByteArray encoding;
    const char *const names[] = {"version", "encoding", "standalone"};
    int next = 0;
    for (qsizetype i = 5; i < declaration.size();) {
        const qsizetype before = i;
        while (i < declaration.size() && scanIsSpace(declaration.at(i)))
            ++i;
        if (i == declaration.size())
            break;
        const bool spaced = i > before;
        qsizetype nameEnd = i;
        while (nameEnd < declaration.size() && scanIsNameChar(uchar(declaration.at(nameEnd))))
            ++nameEnd;
        const QByteArrayView name = declaration.sliced(i, nameEnd - i);
        // The search starts at `next`, so a name that is repeated or out of order runs on to 3 and
        // is refused. After version and standalone `next` is 3, and an encoding that follows finds
        // no place.
        int which = next;
        while (which < 3 && name != names[which])
            ++which;
        i = nameEnd;
        while (i < declaration.size() && scanIsSpace(declaration.at(i)))
            ++i;
        const bool equals = i < declaration.size() && declaration.at(i++) == '=';
        while (i < declaration.size() && scanIsSpace(declaration.at(i)))
            ++i;
        const char quote = i < declaration.size() ? declaration.at(i) : 0;
        const qsizetype close =
            equals && (quote == '"' || quote == '\'') ? declaration.indexOf(quote, i + 1) : -1;
        if (!spaced || which == 3 || (next == 0 && which != 0) || close < 0) {
            fail(QStringLiteral("Invalid attribute in XML declaration."));
            return false;
        }
        const QByteArrayView value = declaration.sliced(i + 1, close - i - 1);
        if (which == 0 && value != "1.0") {
            fail(QStringLiteral("Unsupported XML version."));
            return false;
        }
        if (which == 2 && value != "yes" && value != "no") {
            fail(QStringLiteral("Standalone accepts only yes or no."));
            return false;
        }
        if (which == 1)
            encoding = value.toByteArray().toLower();
        next = which + 1;
        i = close + 1;
    }
    if (next == 0) {
        fail(QStringLiteral("Invalid XML declaration."));
        return false;
    }
    // A decoder set by now means that the first bytes showed UTF-16, and the declared name then
    // changes nothing.
    if (encoding.isEmpty() || m_decoder.isValid())
        return true;
    const QByteArray &name = encoding;
    if (name == "utf-8" || name == "utf8")
        return true;
    m_decoder = QStringDecoder(name.constData());
    if (!m_decoder.isValid()) {
        fail(QStringLiteral("Encoding %1 is unsupported").arg(QString::fromLatin1(name)));
        return false;
    }
    // What was read past the declaration was taken for UTF-8: read it again, decoded.
    const QByteArray rest = m_buffer.mid(m_pos);
    // The check starts over, as what was wrong as UTF-8 may be right in the declared encoding: a
    // lone E9 in ISO-8859-1 becomes C3 A9 and passes.
    m_buffer = QString(m_decoder.decode(rest)).toUtf8();
    m_pos = 0;
    m_checked = 0;
    m_bad = false;
    checkBytes(m_atEnd);
    return true;
}

XlsxSheetScanner::Token XlsxSheetScanner::text()
{
    // Up to the next "<", handed on in pieces when long; a piece never ends inside a
    // character, a reference or a carriage return's line end.
    qsizetype lt = -1;
    // `seen` counts the bytes already searched, so a long text is not searched from its start
    // after each read. Being counted from m_pos, it stays right when readMore() shifts the buffer.
    for (qsizetype seen = 0;;) {
        const char *from = m_buffer.constData() + m_pos + seen;
        const void *hit = std::memchr(from, '<', size_t(m_checked - m_pos - seen));
        if (hit) {
            lt = static_cast<const char *>(hit) - m_buffer.constData();
            break;
        }
        seen = m_checked - m_pos;
        if (seen >= kScanMaxPiece || !fill(seen + 1))
            break;
    }
    if (m_failed)
        return Token::Failed;
    qsizetype to = lt >= 0 ? lt : m_checked;
    if (lt < 0 && !m_atEnd) {
        // m_checked lies between characters already.
        const qsizetype amp = m_buffer.lastIndexOf('&', to - 1);
        // If a long piece would end in "&am", it ends before the "&" instead, and the reference is
        // read whole with the next piece.
        if (amp >= m_pos && to - amp < 64 &&
            !QByteArrayView(m_buffer.constData() + amp, to - amp).contains(';'))
            to = amp;
        // decode() sees one piece at a time and would make two line feeds of a "\r\n" split
        // between two, so the "\r" is left for the next piece. The test against m_pos + 1 keeps
        // this piece from becoming empty.
        if (to > m_pos + 1 && m_buffer.at(to - 1) == '\r')
            --to;
    }
    const qsizetype from = m_pos;
    m_pos = to;
    // Outside the root only white space may stand, and it is passed over instead of being handed
    // on.
    if (m_openStarts.isEmpty()) {
        for (qsizetype i = from; i < to; ++i)
            if (!scanIsSpace(m_buffer.at(i)))
                return fail(m_rootSeen ? QStringLiteral("Extra content at end of document.")
                                       : QStringLiteral("Start tag expected."));
        return Token::Done;
    }
    if (!checkCharacters(from, to, false))
        return Token::Failed;
    m_textFrom = from;
    m_textTo = to;
    m_textEntities = true;
    return Token::Text;
}

bool XlsxSheetScanner::checkCharacters(qsizetype from, qsizetype to, bool attribute)
{
    const char *b = m_buffer.constData();
    // Each reference is tried here before the token is handed on, so decode() can resolve it later
    // without having to handle a failure. The search goes on after its ";", not after the "&".
    for (const char *at = b + from, *end = b + to;
         (at = static_cast<const char *>(std::memchr(at, '&', size_t(end - at))));) {
        const char *past = nullptr;
        if (!scanReference(at, end, &past)) {
            fail(QStringLiteral("Invalid entity reference."));
            return false;
        }
        at = past;
    }
    if (attribute) {
        if (std::memchr(b + from, '<', size_t(to - from))) {
            fail(QStringLiteral("Invalid attribute value."));
            return false;
        }
    } else if (QByteArrayView(b + from, to - from).contains("]]>")) {
        fail(QStringLiteral("Sequence ']]>' not allowed in content."));
        return false;
    }
    return true;
}

XlsxSheetScanner::Token XlsxSheetScanner::markup()
{
    if (!fill(2))
        return m_failed ? Token::Failed : fail(QStringLiteral("Premature end of document."));
    const char second = m_buffer.at(m_pos + 1);
    if (second == '/')
        return endTag();
    if (second == '?') {
        fill(6);
        const QByteArrayView target(m_buffer.constData() + m_pos + 2,
                                    qMin<qsizetype>(4, m_checked - m_pos - 2));
        // The fourth character decides: "<?xml " is a second declaration and refused, while
        // "<?xml-stylesheet" is an ordinary instruction and skipped.
        if (target.size() == 4 && target.first(3).toByteArray().toLower() == "xml" &&
            (scanIsSpace(target.at(3)) || target.at(3) == '?'))
            return fail(QStringLiteral("XML declaration not at start of document."));
        return skipPast("?>") ? Token::Done : Token::Failed;
    }
    if (second == '!') {
        // Nine bytes are the length of "<![CDATA[" and of "<!DOCTYPE". A shorter rest is no error
        // yet, since a comment's start needs only four.
        fill(9);
        const QByteArrayView head(m_buffer.constData() + m_pos, qMin<qsizetype>(9, m_checked - m_pos));
        // All four bytes of the start are passed first, so that its own "--" is not taken for the
        // end of the comment.
        if (head.startsWith("<!--")) {
            // "--" may only end a comment.
            m_pos += 4;
            if (!skipPast("--"))
                return Token::Failed;
            if (!fill(1))
                return m_failed ? Token::Failed : fail(QStringLiteral("Premature end of document."));
            if (m_buffer.at(m_pos) != '>')
                return fail(QStringLiteral("Invalid comment."));
            ++m_pos;
            return Token::Done;
        }
        if (head == "<![CDATA[") {
            if (m_openStarts.isEmpty())
                return fail(QStringLiteral("Start tag expected."));
            m_pos += 9;
            m_inCdata = true;
            return cdata();
        }
        if (head.startsWith("<!DOCTYPE")) {
            // A document type could define entities of its own. As it is refused, the five names
            // and the numeric references that scanReference() knows are all that can be valid.
            m_part.fail(ZipXmlPart::Fault::DocumentType);
            m_failed = true;
            return Token::Failed;
        }
        return fail(QStringLiteral("Unexpected '<!'."));
    }
    return startTag();
}

// Past the next `end` (a comment's, an instruction's), however far.
bool XlsxSheetScanner::skipPast(QByteArrayView end)
{
    // m_pos moves along with the search, so a comment of any length does not pile up in the
    // buffer. For "--" just the last checked byte is kept, which may be the first half of the end.
    for (;;) {
        const qsizetype at = m_buffer.indexOf(end, m_pos);
        if (at >= 0 && at + end.size() <= m_checked) {
            m_pos = at + end.size();
            return true;
        }
        // Keep what could be the start of `end`.
        m_pos = qMax(m_pos, m_checked - end.size() + 1);
        if (!fill(m_checked - m_pos + 1)) {
            if (!m_failed)
                fail(QStringLiteral("Premature end of document."));
            return false;
        }
    }
}

XlsxSheetScanner::Token XlsxSheetScanner::cdata()
{
    qsizetype end = -1;
    for (;;) {
        end = m_buffer.indexOf("]]>", m_pos);
        if ((end >= 0 && end + 3 <= m_checked) || m_checked - m_pos >= kScanMaxPiece)
            break;
        if (!fill(m_checked - m_pos + 1))
            return m_failed ? Token::Failed : fail(QStringLiteral("Premature end of document."));
    }
    const qsizetype from = m_pos;
    qsizetype to = end;
    if (end < 0 || end + 3 > m_checked) {
        // Two bytes back may lie inside a character. With E4 B8 AD last, `to` first points at B8,
        // a continuation byte, and moves back to E4, so the whole character goes into the next
        // piece.
        to = m_checked - 2; // "]]" may be cut off
        while (to > from + 1 && (uchar(m_buffer.at(to)) & 0xC0) == 0x80)
            --to;
        // As in text(), a "\r" waits for the "\n" that may follow it.
        if (to > from + 1 && m_buffer.at(to - 1) == '\r')
            --to;
        m_pos = to;
    } else {
        m_pos = end + 3;
        m_inCdata = false;
    }
    m_textFrom = from;
    m_textTo = to;
    // References mean nothing in CDATA: "&amp;" stays five characters.
    m_textEntities = false;
    return Token::Text;
}

XlsxSheetScanner::Token XlsxSheetScanner::endTag()
{
    qsizetype gt = -1;
    while ((gt = m_buffer.indexOf('>', m_pos)) < 0 || gt >= m_checked) {
        if (m_checked - m_pos > kScanMaxTag || !fill(m_checked - m_pos + 1))
            return m_failed ? Token::Failed : fail(QStringLiteral("Premature end of document."));
    }
    QByteArrayView name(m_buffer.constData() + m_pos + 2, gt - m_pos - 2);
    while (!name.isEmpty() && scanIsSpace(name.back()))
        name.chop(1);
    if (m_openStarts.isEmpty())
        return fail(QStringLiteral("Extra content at end of document."));
    const qsizetype from = m_openStarts.last();
    const QByteArrayView open(m_openNames.constData() + from, m_openEnd - from);
    // Names are compared with their prefixes, so </x:row> does not close <row>.
    if (name != open)
        return fail(QStringLiteral("Opening and ending tag mismatch."));
    // The element must leave the stack before forgetPrefixes(), which goes by the number of
    // elements still open.
    m_openStarts.removeLast();
    m_openEnd = from;
    m_localName = scanLocalName(open);
    m_pos = gt + 1;
    forgetPrefixes();
    return Token::End;
}

// The prefixes the tag in hand declares, and whether every prefix of its names is declared
// here or around it, as Qt's reader (with namespaces) wants.
bool XlsxSheetScanner::declarePrefixes(QByteArrayView name)
{
    const char *b = m_buffer.constData();
    const int depth = int(m_openStarts.size());
    bool ok = true;
    // All declarations of the tag are collected before any name is looked up, because an attribute
    // may use a prefix that is declared after it in the same tag.
    for (const Attribute &a : m_attributes) {
        const QByteArrayView n(b + a.name, a.nameSize);
        if (n.startsWith("xmlns:")) {
            m_prefixes.append({n.sliced(6).toByteArray(), depth});
            ok = ok && a.valueSize > 0; // a prefix bound to no namespace
        }
    }
    // "xmlns:" only declares.
    const auto declared = [this](QByteArrayView qualified, bool attribute) {
        const qsizetype colon = qualified.indexOf(':');
        if (colon < 0)
            return true;
        const QByteArrayView prefix = qualified.first(colon);
        if (prefix == "xml" || (attribute && prefix == "xmlns"))
            return true;
        for (const auto &p : m_prefixes)
            if (p.first == prefix)
                return true;
        return false;
    };
    ok = ok && declared(name, false);
    for (const Attribute &a : m_attributes)
        ok = ok && declared(QByteArrayView(b + a.name, a.nameSize), true);
    if (!ok)
        fail(QStringLiteral("Namespace prefix not declared"));
    return ok;
}

// Those the element just ended declared.
void XlsxSheetScanner::forgetPrefixes()
{
    // A prefix carries the number of elements that were open around its tag: 0 for the root's, 1
    // for those of a child. When the child has ended one element is open, so entries with 1 go and
    // the root's stay. The deepest are last, and the loop can stop at the first that stays.
    while (!m_prefixes.isEmpty() && m_prefixes.last().second >= m_openStarts.size())
        m_prefixes.removeLast();
}

XlsxSheetScanner::Token XlsxSheetScanner::startTag()
{
    // The tag's end: the first ">" outside quotes.
    qsizetype gt = -1;
    // A ">" in an attribute's value does not end the tag: in <c r="a>b"> it is the second one that
    // counts.
    for (qsizetype i = 1;;) {
        const char *b = m_buffer.constData() + m_pos;
        const qsizetype n = m_checked - m_pos;
        char quote = 0;
        for (; i < n; ++i) {
            const char c = b[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                gt = m_pos + i;
                break;
            }
        }
        if (gt >= 0)
            break;
        // Look again from the tag's start: the quote state is not kept across reads.
        i = 1;
        if (n > kScanMaxTag)
            return fail(QStringLiteral("Tag too long."));
        if (!fill(n + 1))
            return m_failed ? Token::Failed : fail(QStringLiteral("Premature end of document."));
    }
    if (m_openStarts.isEmpty() && m_rootSeen)
        return fail(QStringLiteral("Extra content at end of document."));
    // From here to the end of the method nothing more is read, so `b` and the offsets into the
    // buffer stay valid. The whole tag lies between m_pos and gt.
    const char *b = m_buffer.constData();
    qsizetype i = m_pos + 1;
    if (!scanIsNameStart(uchar(b[i])))
        return fail(QStringLiteral("Invalid element name."));
    while (i < gt && scanIsNameChar(uchar(b[i])))
        ++i;
    const QByteArrayView name(b + m_pos + 1, i - m_pos - 1);
    m_attributes.clear();
    bool empty = false;
    for (;;) {
        const qsizetype before = i;
        while (i < gt && scanIsSpace(b[i]))
            ++i;
        if (i == gt)
            break;
        if (b[i] == '/') {
            if (i + 1 != gt)
                return fail(QStringLiteral("Expected '>'."));
            empty = true;
            break;
        }
        // No white space since the last name or value means that two run together, as in
        // a="1"b="2", which is refused. The "/" of an empty element needs none before it and is
        // tested first.
        if (i == before || !scanIsNameStart(uchar(b[i])))
            return fail(QStringLiteral("Invalid attribute."));
        const qsizetype nameFrom = i;
        while (i < gt && scanIsNameChar(uchar(b[i])))
            ++i;
        const qsizetype nameTo = i;
        while (i < gt && scanIsSpace(b[i]))
            ++i;
        if (i == gt || b[i] != '=')
            return fail(QStringLiteral("Expected '='."));
        ++i;
        while (i < gt && scanIsSpace(b[i]))
            ++i;
        if (i == gt || (b[i] != '"' && b[i] != '\''))
            return fail(QStringLiteral("Expected quote."));
        const char *close = static_cast<const char *>(std::memchr(b + i + 1, b[i], size_t(gt - i - 1)));
        if (!close)
            return fail(QStringLiteral("Invalid attribute value."));
        const qsizetype valueFrom = i + 1;
        const qsizetype valueTo = close - b;
        if (!checkCharacters(valueFrom, valueTo, true))
            return Token::Failed;
        const QByteArrayView attributeName(b + nameFrom, nameTo - nameFrom);
        // Whole names are compared, so r and x:r may stand in one tag, but r may not stand twice.
        for (const Attribute &a : m_attributes)
            if (QByteArrayView(b + a.name, a.nameSize) == attributeName)
                return fail(QStringLiteral("Attribute redefined."));
        m_attributes.append({nameFrom, nameTo - nameFrom, valueFrom, valueTo - valueFrom});
        i = valueTo + 1;
    }
    if (!declarePrefixes(name))
        return Token::Failed;
    m_rootSeen = true;
    // The open names lie end to end in m_openNames, and m_openStarts says where each begins. With
    // row inside sheetData the bytes are "sheetDatarow", and the second start is 9 after the
    // first. Closing row sets m_openEnd back to that start, and the next name overwrites the
    // bytes.
    m_openStarts.append(m_openEnd);
    // Room at least doubles when it runs out, so deep nesting does not allocate for every element.
    if (m_openNames.size() < m_openEnd + name.size())
        m_openNames.resize(qMax<qsizetype>(2 * m_openNames.size(), m_openEnd + name.size()));
    std::memcpy(m_openNames.data() + m_openEnd, name.data(), size_t(name.size()));
    m_openEnd += name.size();
    m_localName = scanLocalName(name);
    // Lets the following next() give the End that an empty element has no tag for.
    m_pendingEnd = empty;
    m_pos = gt + 1;
    return Token::Start;
}

QStringView XlsxSheetScanner::attribute(QByteArrayView name, QString &room, bool byLocalName) const
{
    // The value is built in the caller's `room`, and the view returned points into it: it holds
    // only until `room` is changed or used for another attribute. When several attributes share a
    // local name, the first in the tag is taken.
    room.resize(0);
    const char *b = m_buffer.constData();
    for (const Attribute &a : m_attributes) {
        const QByteArrayView n(b + a.name, a.nameSize);
        if (byLocalName ? scanLocalName(n) == name : n == name) {
            decode(b + a.value, b + a.value + a.valueSize, true, true, room,
                   std::numeric_limits<qsizetype>::max());
            return room;
        }
    }
    return {};
}

void XlsxSheetScanner::appendText(QString &text, qsizetype max) const
{
    // `max` bounds the whole length of `text`, not what is added, so a caller can append piece
    // after piece with the same bound: at 10 units and a max of 12, two more are taken.
    decode(m_buffer.constData() + m_textFrom, m_buffer.constData() + m_textTo, false, m_textEntities, text,
           max);
}

// Checked UTF-8 as UTF-16, references resolved, line ends as one line feed (in an attribute
// every white space character as a space), appended to `out` up to `max` units.
void XlsxSheetScanner::decode(const char *from, const char *to, bool attribute, bool entities, QString &out,
                              qsizetype max)
{
    const qsizetype start = out.size();
    // As many units as there are bytes are always enough: a character of 4 bytes gives 2 units,
    // and "&lt;" gives one. The loop can thus write straight into the string, which is cut to its
    // true length at the end.
    const qsizetype room = qMin<qsizetype>(max - start, to - from);
    if (room <= 0)
        return;
    out.resize(start + room);
    char16_t *o = reinterpret_cast<char16_t *>(out.data()) + start;
    char16_t *const oEnd = o + room;
    const auto put = [&o, oEnd](char32_t c) {
        if (c < 0x10000) {
            *o++ = char16_t(c);
            return;
        }
        *o++ = QChar::highSurrogate(c);
        // With room for one unit only, the first half alone is written, so nothing is stored past
        // oEnd.
        if (o < oEnd)
            *o++ = QChar::lowSurrogate(c);
    };
    for (const char *p = from; p < to && o < oEnd;) {
        const uchar c = uchar(*p);
        if (c < 0x80) {
            // What a reference stands for is stored as it is, past the white space rules below:
            // "&#10;" in an attribute stays a line feed, while a line feed written directly
            // becomes a space.
            if (c == '&' && entities) {
                const char *past = nullptr;
                put(scanReference(p, to, &past));
                p = past;
                continue;
            }
            if (c == '\r') {
                ++p;
                // "\r\n" counts as one line end: "a\r\nb" becomes three units, with a line feed in
                // the middle or, in an attribute, a space.
                if (p < to && *p == '\n')
                    ++p;
                *o++ = attribute ? u' ' : u'\n';
                continue;
            }
            *o++ = attribute && (c == '\t' || c == '\n') ? u' ' : char16_t(c);
            ++p;
            continue;
        }
        char32_t code = 0;
        int length = 0;
        if ((c & 0xE0) == 0xC0)
            code = c & 0x1F, length = 2;
        else if ((c & 0xF0) == 0xE0)
            code = c & 0x0F, length = 3;
        else
            code = c & 0x07, length = 4;
        // No bounds or validity are tested here, because checkBytes() has let only whole, valid
        // characters through and a piece never ends inside one.
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (uchar(p[k]) & 0x3F);
        p += length;
        put(code);
    }
    out.resize(o - reinterpret_cast<char16_t *>(out.data()));
}
