#include "platform/net/Base64JsonText.h"

#include "platform/net/Base64.h"
#include "platform/net/PayloadBlocks.h"

#include <algorithm>
#include <cstring>

namespace {
// The written characters of every 12 bits: two alphabet characters, a solidus among them
// escaped. Copied four bytes at a time, and the text moves on by the length.
struct Base64JsonPairs
{
    char text[4096][4] = {};
    unsigned char length[4096] = {};
};

int putBase64JsonChar(char *out, char c)
{
    if (c == '/') {
        out[0] = '\\';
        out[1] = '/';
        return 2;
    }
    out[0] = c;
    return 1;
}

const Base64JsonPairs &base64JsonPairs()
{
    static const Base64JsonPairs pairs = [] {
        Base64JsonPairs p;
        const char *alphabet = Base64::alphabet();
        for (int i = 0; i < 4096; ++i) {
            const int first = putBase64JsonChar(p.text[i], alphabet[i >> 6]);
            p.length[i] = (unsigned char)(first + putBase64JsonChar(p.text[i] + first, alphabet[i & 63]));
        }
        return p;
    }();
    return pairs;
}
} // namespace

void Base64JsonText::add(const char *data, qsizetype n)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    while (m_heldCount > 0 && n > 0) {
        m_held[m_heldCount++] = *p++;
        --n;
        if (m_heldCount == 3) {
            addGroups(m_held, 1);
            m_heldCount = 0;
        }
    }
    const qsizetype groups = n / 3;
    addGroups(p, groups);
    for (qsizetype i = groups * 3; i < n; ++i)
        m_held[m_heldCount++] = p[i];
}

void Base64JsonText::addGroups(const unsigned char *p, qsizetype groups)
{
    if (groups <= 0)
        return;
    // Eight characters at most for a group, the slack of the last four-byte copy, and room
    // for the reply written around the text, so that the block becomes the reply in place.
    const qsizetype most = groups * 8 + 4 + 512;
    if (m_out.size() - m_size < most) {
        const qsizetype size = std::max(m_size + most, m_out.size() * 2);
        if (size < PayloadBlocks::kMinBlock) {
            m_out.resize(size);
        } else {
            // A block this thread kept from an earlier payload, whole, or a new one advised
            // before its pages are first touched.
            QByteArray grown = PayloadBlocks::take(size);
            grown.resize(grown.capacity());
            std::memcpy(grown.data(), m_out.constData(), size_t(m_size));
            m_out = std::move(grown);
        }
    }
    const Base64JsonPairs &pairs = base64JsonPairs();
    char *const start = m_out.data() + m_size;
    char *d = start;
    for (qsizetype g = 0; g < groups; ++g, p += 3) {
        const unsigned v = (unsigned(p[0]) << 16) | (unsigned(p[1]) << 8) | p[2];
        std::memcpy(d, pairs.text[v >> 12], 4);
        d += pairs.length[v >> 12];
        std::memcpy(d, pairs.text[v & 0xFFF], 4);
        d += pairs.length[v & 0xFFF];
    }
    m_size += d - start;
}

QByteArray Base64JsonText::finish()
{
    if (m_heldCount > 0) {
        const char *alphabet = Base64::alphabet();
        const unsigned v = (unsigned(m_held[0]) << 16) | (m_heldCount > 1 ? unsigned(m_held[1]) << 8 : 0);
        char tail[8];
        int n = putBase64JsonChar(tail, alphabet[v >> 18]);
        n += putBase64JsonChar(tail + n, alphabet[(v >> 12) & 63]);
        n += m_heldCount > 1 ? putBase64JsonChar(tail + n, alphabet[(v >> 6) & 63])
                             : putBase64JsonChar(tail + n, '=');
        tail[n++] = '=';
        m_out.resize(m_size);
        m_out.append(tail, n);
        m_size += n;
        m_heldCount = 0;
    }
    m_out.resize(m_size);
    return std::move(m_out);
}

QByteArray Base64JsonText::of(const QByteArray &data)
{
    Base64JsonText text;
    text.add(data.constData(), data.size());
    return text.finish();
}
