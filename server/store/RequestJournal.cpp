/*
 * Keeps a bounded, locked queue of received requests with their secrets masked. record masks an
 * entry first, then appends it and drops the oldest while a bound is exceeded; the reading calls
 * hand out copies. Masking takes one of three ways: a body that cannot spell a secret is left
 * alone, a readable JSON object is rewritten member by member with a digest of each secret, and
 * other text is masked by pattern, without digests. The digest key travels with each entry, so a
 * copy can answer secretIs without the journal.
 */
#include "server/store/RequestJournal.h"

#include "platform/json/JsonReader.h"
#include "platform/json/JsonWriter.h"
#include "server/store/SessionStore.h"

#include <QMutexLocker>
#include <QRegularExpression>

#include <sodium.h>

#include <algorithm>

namespace {
const QStringList &journalSecretKeys()
{
    static const QStringList keys = {QStringLiteral("pwd"), QStringLiteral("oldpwd"),
                                     QStringLiteral("newpwd"), QStringLiteral("cltpwd")};
    return keys;
}

// Compared as the server's own readers never would, so no spelling of a name escapes.
bool isJournalSecretKey(const QString &key)
{
    return journalSecretKeys().contains(key.trimmed(), Qt::CaseInsensitive);
}

// A cheap test before parsing. It may say yes for nothing, as when "pwd" stands in a value; that
// costs only the parse.
bool maySpellSecret(QByteArrayView body)
{
    if (body.contains("\\u"))
        return true;
    // Setting bit 0x20 folds ASCII case: 'P' (0x50) becomes 'p' (0x70). The bound i + 2 keeps the
    // third byte inside the body and skips bodies under three bytes.
    for (qsizetype i = 0; i + 2 < body.size(); ++i)
        if ((body[i] | 0x20) == 'p' && (body[i + 1] | 0x20) == 'w' && (body[i + 2] | 0x20) == 'd')
            return true;
    return false;
}

// What ends a cookie's value for the mask: ';' or ASCII white space.
bool endsTokenMask(char c)
{
    return c == ';' || c == ' ' || (c >= 0x09 && c <= 0x0D);
}

// Every "ZQVSESSION=" of a cookie header keeps its name; its value becomes the mask.
void maskSessionToken(QByteArray &value)
{
    const QByteArray name = SessionStore::cookieName() + '=';
    qsizetype at = value.indexOf(name);
    if (at < 0)
        return;
    QByteArray out;
    out.reserve(value.size() + RequestJournal::mask().size());
    qsizetype from = 0;
    for (; at >= 0; at = value.indexOf(name, from)) {
        qsizetype end = at + name.size();
        while (end < value.size() && !endsTokenMask(value[end]))
            ++end;
        // Copies what follows the previous value, up to and including the '='. In "a=1;
        // ZQVSESSION=abc; b=2" the name starts at 5 and the value runs from 16 to 19; the next
        // search starts at 19, and the tail "; b=2" is added after the loop.
        out.append(QByteArrayView(value).sliced(from, at + name.size() - from));
        out.append(RequestJournal::mask());
        from = end;
    }
    out.append(QByteArrayView(value).sliced(from));
    value = out;
}

// A 16-byte BLAKE2b digest of the value's UTF-8 under the given key. record and secretIs must both
// come through here, or equal values would not compare equal.
QByteArray journalDigest(const QByteArray &key, const QString &value)
{
    const QByteArray bytes = value.toUtf8();
    unsigned char out[16];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(bytes.constData()),
                       quint64(bytes.size()), reinterpret_cast<const unsigned char *>(key.constData()),
                       size_t(key.size()));
    return QByteArray(reinterpret_cast<const char *>(out), sizeof out);
}
} // namespace

const QByteArray &RequestJournal::mask()
{
    static const QByteArray m = QByteArrayLiteral("******");
    return m;
}

QByteArray RequestJournal::Entry::header(QByteArrayView name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

QString RequestJournal::Entry::endpoint() const
{
    return endpointOf(path);
}

// Empty parts are skipped, so slashes at either end do not matter:
// "/ZQVSrv/9.2/TServerMethods1/AA_LinkSrv/" gives four parts and the last is the endpoint. The two
// in the middle may be anything.
QString RequestJournal::Entry::endpointOf(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    return parts.size() == 4 && parts[0] == QLatin1String("ZQVSrv") ? parts[3] : QString();
}

// The key must be spelled as the request spelled it: digests are stored under the member's own
// name, so one sent as "PWD" is not found under "pwd". False too when no digest was taken.
bool RequestJournal::Entry::secretIs(const QString &key, const QString &value) const
{
    const auto it = secretDigests.constFind(key);
    return it != secretDigests.cend() && !digestKey.isEmpty() && *it == journalDigest(digestKey, value);
}

// At least one entry is kept whatever maxEntries says; a maxBytes of zero or less means no byte
// bound. The key is random for each journal, so digests from two journals cannot be compared.
RequestJournal::RequestJournal(int maxEntries, qint64 maxBytes)
    : m_maxEntries(std::max(1, maxEntries)), m_maxBytes(maxBytes)
{
    if (sodium_init() >= 0) {
        m_digestKey = QByteArray(crypto_generichash_KEYBYTES, Qt::Uninitialized);
        randombytes_buf(m_digestKey.data(), size_t(m_digestKey.size()));
    }
}

void RequestJournal::maskSecrets(Entry &entry) const
{
    entry.digestKey = m_digestKey;
    for (auto &h : entry.headers)
        if (h.first.compare("cookie", Qt::CaseInsensitive) == 0)
            maskSessionToken(h.second);
    // A secret's name holds "pwd" in some case, or an escape spells it: a body with neither
    // has none to mask, and is not read.
    if (!maySpellSecret(entry.body))
        return;
    // The dispatcher reads a body after a byte-order mark, so the journal does too.
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const bool marked = entry.body.startsWith(bom);
    // Offsets of raw strings count from here, after the mark, so they must be applied to text and
    // not to entry.body.
    const QByteArrayView text = QByteArrayView(entry.body).sliced(marked ? bom.size() : 0);
    // A name may be written with escapes: every body that can be read is looked at.
    // Long texts (files in Base64) stay unread spans of the body.
    std::optional<JsonValue> json = JsonReader::parseUtf8(text, nullptr, 4096);
    if (json && json->isObject()) {
        // An empty string is no secret: it stays as sent and gets no digest. A raw string counts
        // as one without its text being looked at.
        const auto secret = [](const JsonValue::Member &m) {
            return isJournalSecretKey(m.key) &&
                   !(m.value.isString() && m.value.text().isEmpty() && !m.value.isRawString());
        };
        // Most requests carry no secret: their body is kept as it came, without a copy made.
        const auto &members = json->members();
        if (std::none_of(members.begin(), members.end(), secret))
            return;
        JsonValue masked = JsonValue::object();
        for (const JsonValue::Member &m : members) {
            if (secret(m)) {
                const QString value =
                    m.value.isRawString()
                        ? JsonReader::unescape(text.sliced(m.value.rawOffset(), m.value.rawLength()))
                        : m.value.text();
                entry.secretDigests.insert(m.key, journalDigest(m_digestKey, value));
                masked.insert(m.key, QString::fromLatin1(mask()));
            } else if (m.value.isRawString()) {
                // A raw string is only a span of the old body, which the writer is not given, so
                // its text must be taken out before the body is replaced.
                masked.insert(m.key,
                              JsonReader::unescape(text.sliced(m.value.rawOffset(), m.value.rawLength())));
            } else {
                masked.insert(m.key, m.value);
            }
        }
        entry.body = (marked ? bom : QByteArray()) + JsonWriter::write(masked);
        return;
    }
    // What cannot be read is masked by its look: every "name": value whose name, its
    // escapes resolved, is a secret's.
    static const QRegularExpression member(
        QStringLiteral(R"re("((?:[^"\\]|\\.)*)"(\s*:\s*)("(?:[^"\\]|\\.)*"?|[^,}\s]*))re"));
    // Latin-1 maps each byte to one character and back, so bytes that are not valid UTF-8 come
    // through unchanged.
    const QString body = QString::fromLatin1(entry.body);
    QString out;
    qsizetype from = 0;
    bool changed = false;
    for (QRegularExpressionMatchIterator it = member.globalMatch(body); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString key = JsonReader::unescape(m.captured(1).toLatin1());
        if (!isJournalSecretKey(key))
            continue;
        out += QStringView(body).mid(from, m.capturedStart(3) - from);
        out += QStringLiteral("\"******\"");
        from = m.capturedEnd(3);
        changed = true;
    }
    if (!changed)
        return;
    out += QStringView(body).mid(from);
    entry.body = out.toLatin1();
}

void RequestJournal::record(Entry entry)
{
    // Done before the entry is queued, so no reader sees it unmasked, and before the lock, so
    // parsing holds nobody up. It needs no lock: the entry is this call's own and the key is set
    // only in the constructor.
    maskSecrets(entry);
    QMutexLocker lock(&m_mutex);
    // Counted after masking, which can change the length, and before the move empties the entry;
    // the loop below subtracts the same size.
    m_bytes += entry.body.size();
    m_entries.push_back(std::move(entry));
    // With a byte bound of 100 and bodies of 60 and 30, a new one of 50 makes 140; dropping the 60
    // leaves 80 and the loop stops.
    while (m_entries.size() > 1 &&
           (int(m_entries.size()) > m_maxEntries || (m_maxBytes > 0 && m_bytes > m_maxBytes))) {
        m_bytes -= m_entries.front().body.size();
        m_entries.pop_front();
    }
}

QList<RequestJournal::Entry> RequestJournal::entries() const
{
    QMutexLocker lock(&m_mutex);
    // Copied under the lock, so the caller can walk the list while new requests are recorded.
    return QList<Entry>(m_entries.begin(), m_entries.end());
}

qsizetype RequestJournal::size() const
{
    QMutexLocker lock(&m_mutex);
    return qsizetype(m_entries.size());
}

qint64 RequestJournal::bodyBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_bytes;
}

RequestJournal::Entry RequestJournal::last() const
{
    QMutexLocker lock(&m_mutex);
    return m_entries.empty() ? Entry() : m_entries.back();
}

// Names are compared with regard to case. An empty name gathers the requests whose path names no
// endpoint.
QList<RequestJournal::Entry> RequestJournal::forEndpoint(const QString &endpoint) const
{
    QMutexLocker lock(&m_mutex);
    QList<Entry> out;
    for (const Entry &e : m_entries)
        if (e.endpoint() == endpoint)
            out.append(e);
    return out;
}

void RequestJournal::clear()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    // Must fall together with the entries: a stale count would make later records drop entries too
    // early. The digest key stays, so entries recorded afterwards use the same one.
    m_bytes = 0;
}
