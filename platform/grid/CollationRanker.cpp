/*
 * Turns texts into dense integer ranks, so that later comparisons can use numbers instead of
 * collation. Each text becomes a byte key whose plain byte order is the wanted order; all keys lie
 * end to end in one buffer. Small entries carrying a key's first sixteen bytes are radix sorted by
 * the first eight, and ties are refined eight bytes at a time. A last walk over the sorted entries
 * hands out the ranks. If the ICU collator cannot be opened, QCollator's own sort keys are sorted
 * instead.
 */
#include "platform/grid/CollationRanker.h"

#include "platform/grid/GridSortScratch.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <QtEndian>

#include <unicode/ucol.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace {
using RankerEntry = GridSortScratch::RankEntry;

// Reads big-endian so that comparing two integers compares the bytes from the first on. A short
// key is filled with zeros: the bytes 41 42 give 0x4142000000000000. A short key can therefore tie
// with a longer one that has real zeros there, so equal prefixes do not prove equal keys.
quint64 rankerPrefix(const quint8 *key, size_t len)
{
    if (len >= 8)
        return qFromBigEndian<quint64>(key);
    quint64 p = 0;
    for (size_t i = 0; i < 8; ++i)
        p = (p << 8) | (i < len ? key[i] : 0);
    return p;
}

// Stable LSD radix sort by prefix, eleven bits a pass; digits equal in every entry skipped.
void rankerRadix(std::vector<RankerEntry> &v, std::vector<RankerEntry> &scratch)
{
    constexpr int kBits = 11;
    constexpr quint64 kMask = (quint64(1) << kBits) - 1;
    quint64 any = 0, all = ~quint64(0);
    for (const RankerEntry &e : v) {
        any |= e.prefix;
        all &= e.prefix;
    }
    // A bit is set here when it is 1 in some entry and 0 in another; a digit without such bits
    // cannot change the order.
    const quint64 varying = any ^ all;
    reserveSortBuffer(scratch, v.size());
    scratch.resize(v.size());
    std::array<size_t, size_t(1) << kBits> count;
    // Six passes at most, at shifts 0 to 55; the last digit has only nine bits.
    for (int shift = 0; shift < 64; shift += kBits) {
        if (((varying >> shift) & kMask) == 0)
            continue;
        count.fill(0);
        for (const RankerEntry &e : v)
            ++count[size_t((e.prefix >> shift) & kMask)];
        // Turns the counts into the first output position of each digit: counts 2, 0, 3 become 0,
        // 2, 2.
        size_t sum = 0;
        for (size_t &c : count) {
            const size_t here = c;
            c = sum;
            sum += here;
        }
        // Going through the entries in their present order keeps equal digits in the order of the
        // earlier passes, which a sort from the lowest digit up depends on.
        for (const RankerEntry &e : v)
            scratch[count[size_t((e.prefix >> shift) & kMask)]++] = e;
        // The result of a pass is again in v, so the next pass, or the caller, finds it there
        // whatever number of passes was skipped.
        v.swap(scratch);
    }
}

// The UTF-8 bytes of a text, as the C locale's collator keys them.
void rankerAppendUtf8(QStringView text, std::vector<quint8> &out)
{
    const qsizetype n = text.size();
    const size_t at = out.size();
    // Three bytes is the most one UTF-16 unit can need; the surplus is cut off at the end.
    out.resize(at + size_t(n) * 3);
    quint8 *p = out.data() + at;
    const char16_t *u = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = u[i];
        if (c < 0x80) {
            *p++ = quint8(c);
            continue;
        }
        // A surrogate without its partner is keyed as U+FFFD, the replacement character.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(u[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), u[++i]);
        else if (QChar::isSurrogate(c))
            c = 0xFFFD;
        // The lead byte holds the top bits and each following byte six more: U+00E9 becomes C3 A9.
        if (c < 0x800) {
            *p++ = quint8(0xC0 | (c >> 6));
            *p++ = quint8(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p++ = quint8(0xE0 | (c >> 12));
            *p++ = quint8(0x80 | ((c >> 6) & 0x3F));
            *p++ = quint8(0x80 | (c & 0x3F));
        } else { // two UTF-16 units became four bytes: within the room of six
            *p++ = quint8(0xF0 | (c >> 18));
            *p++ = quint8(0x80 | ((c >> 12) & 0x3F));
            *p++ = quint8(0x80 | ((c >> 6) & 0x3F));
            *p++ = quint8(0x80 | (c & 0x3F));
        }
    }
    out.resize(size_t(p - out.data()));
}
} // namespace

// Keeps a reference to the collator, which must outlive the ranker. Its settings are copied into
// the ICU collator here, so later changes to them do not reach that one.
CollationRanker::CollationRanker(const QCollator &collator) : m_collator(collator)
{
    const QLocale locale = collator.locale();
    // Leaves m_icu null with m_fallback unset, which makes appendKey use UTF-8 bytes.
    if (locale.language() == QLocale::C)
        return;
    // The same collator QCollator opens, with the same attributes.
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray name = locale.bcp47Name().replace('-', '_').toLatin1();
    m_icu = ucol_open(name.constData(), &status);
    if (U_FAILURE(status) || !m_icu) {
        m_icu = nullptr;
        m_fallback = true;
        return;
    }
    // ICU calls do nothing when handed a status that already holds a failure, so it is reset
    // before each attribute; one refused setting does not block the next.
    status = U_ZERO_ERROR;
    ucol_setAttribute(m_icu, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    status = U_ZERO_ERROR;
    ucol_setAttribute(
        m_icu, UCOL_STRENGTH,
        collator.caseSensitivity() == Qt::CaseSensitive ? UCOL_DEFAULT_STRENGTH : UCOL_SECONDARY, &status);
    status = U_ZERO_ERROR;
    ucol_setAttribute(m_icu, UCOL_NUMERIC_COLLATION, collator.numericMode() ? UCOL_ON : UCOL_OFF, &status);
    status = U_ZERO_ERROR;
    ucol_setAttribute(m_icu, UCOL_ALTERNATE_HANDLING,
                      collator.ignorePunctuation() ? UCOL_SHIFTED : UCOL_NON_IGNORABLE, &status);
}

CollationRanker::~CollationRanker()
{
    if (m_icu)
        ucol_close(m_icu);
}

void CollationRanker::appendKey(QStringView text, std::vector<quint8> &arena) const
{
    if (!m_icu) {
        rankerAppendUtf8(text, arena);
        return;
    }
    const size_t at = arena.size();
    // A guess that usually spares a second call: ten units get 56 bytes. If the key is longer, ICU
    // returns the length it needs and the key is made again in that room.
    size_t room = size_t(16 + text.size() * 4);
    arena.resize(at + room);
    int32_t len = ucol_getSortKey(m_icu, reinterpret_cast<const UChar *>(text.data()), int32_t(text.size()),
                                  arena.data() + at, int32_t(room));
    if (len > int32_t(room)) {
        room = size_t(len);
        arena.resize(at + room);
        len = ucol_getSortKey(m_icu, reinterpret_cast<const UChar *>(text.data()), int32_t(text.size()),
                              arena.data() + at, int32_t(room));
    }
    // The key ends in a zero byte that orders nothing: leave it out.
    arena.resize(at + size_t(std::max(len - 1, 0)));
}

void CollationRanker::rank(const std::vector<QStringView> &texts, GridSortScratch &scratch,
                           std::vector<quint32> &ranks) const
{
    const size_t n = texts.size();
    reserveSortBuffer(ranks, n);
    ranks.assign(n, 0);
    if (n == 0)
        return;

    // Equal keys may land in any order here, which does no harm because they get the same rank.
    if (m_fallback) {
        std::vector<QCollatorSortKey> keys;
        keys.reserve(n);
        for (QStringView t : texts)
            keys.push_back(m_collator.sortKey(t.toString()));
        std::vector<quint32> order(n);
        for (size_t i = 0; i < n; ++i)
            order[i] = quint32(i);
        std::sort(order.begin(), order.end(),
                  [&](quint32 a, quint32 b) { return keys[a].compare(keys[b]) < 0; });
        quint32 next = 0;
        for (size_t i = 0; i < n; ++i) {
            // The rank rises only where the key changes, so sorted keys A, A, B get 0, 0, 1.
            if (i > 0 && keys[order[i - 1]].compare(keys[order[i]]) != 0)
                ++next;
            ranks[order[i]] = next;
        }
        return;
    }

    std::vector<quint8> &arena = scratch.keyBytes;
    arena.clear();
    reserveSortBuffer(arena, n * 24);
    // Offsets rather than pointers, because the key buffer may move while it grows. The extra last
    // one lets lenOf work for the final key.
    std::vector<size_t> &start = scratch.keyStarts;
    reserveSortBuffer(start, n + 1);
    start.resize(n + 1);
    for (size_t i = 0; i < n; ++i) {
        start[i] = arena.size();
        appendKey(texts[i], arena);
    }
    start[n] = arena.size();
    const auto keyOf = [&](quint32 id) { return arena.data() + start[id]; };
    const auto lenOf = [&](quint32 id) { return start[id + 1] - start[id]; };
    // Whole keys in byte order, shorter first where one begins the other.
    const auto compareKeys = [&](quint32 a, quint32 b) {
        const size_t la = lenOf(a), lb = lenOf(b);
        const int c = std::memcmp(keyOf(a), keyOf(b), std::min(la, lb));
        return c != 0 ? c : (la < lb ? -1 : la > lb ? 1 : 0);
    };

    std::vector<RankerEntry> &entries = scratch.entries;
    reserveSortBuffer(entries, n);
    entries.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t len = lenOf(quint32(i));
        const quint8 *key = keyOf(quint32(i));
        // The entry holds bytes 0 to 7 and 8 to 15 of the key, the second half zero when the key
        // ends before it.
        entries[i] = {rankerPrefix(key, len), len > 8 ? rankerPrefix(key + 8, len - 8) : 0, quint32(i),
                      quint32(std::min<size_t>(len, 0xffffffff))};
    }
    rankerRadix(entries, scratch.entryScratch);
    // Runs that share their eight bytes are ordered by the next eight, which each entry
    // carries (read in key order, not from keys all over memory), and so on down; a run
    // whose keys all end there is ordered by whole keys. An entry's prefix is then that of
    // its last run: neighbours with different prefixes have different keys.
    struct Run
    {
        size_t begin, end, offset;
    };
    // A stack of pending runs in place of recursion, so long shared beginnings do not deepen the
    // call stack.
    std::vector<Run> runs; // still to order, within one run of the first eight bytes
    const auto pushRuns = [&](size_t from, size_t to, size_t offset) {
        for (size_t b = from; b < to;) {
            size_t e = b + 1;
            while (e < to && entries[e].prefix == entries[b].prefix)
                ++e;
            // A run of one entry is already in its place.
            if (e - b > 1)
                runs.push_back({b, e, offset});
            b = e;
        }
    };
    const auto orderRuns = [&] {
        while (!runs.empty()) {
            const Run run = runs.back();
            runs.pop_back();
            const auto first = entries.begin() + qsizetype(run.begin);
            const auto last = entries.begin() + qsizetype(run.end);
            bool longer = false;
            for (auto it = first; it != last; ++it) {
                // The first run's bytes are in the entry; deeper runs read them from the keys.
                const size_t len = run.offset == 8 ? it->length : lenOf(it->id);
                if (run.offset == 8)
                    it->prefix = it->next;
                else
                    it->prefix =
                        len > run.offset ? rankerPrefix(keyOf(it->id) + run.offset, len - run.offset) : 0;
                // Notes whether any key reaches beyond the eight bytes now being compared.
                longer = longer || len > run.offset + 8;
            }
            // No key goes further, so this sort is final. The whole-key comparison settles ties
            // that zero filling may hide.
            if (!longer) {
                std::stable_sort(first, last, [&](const RankerEntry &x, const RankerEntry &y) {
                    return x.prefix != y.prefix ? x.prefix < y.prefix : compareKeys(x.id, y.id) < 0;
                });
                continue;
            }
            std::stable_sort(first, last,
                             [](const RankerEntry &x, const RankerEntry &y) { return x.prefix < y.prefix; });
            // Entries still tied go on to the next eight bytes. Two 20-byte keys alike in their
            // first 16 tie at offset 8 and come back at offset 16, where neither reaches past 24
            // and the final sort orders them.
            pushRuns(run.begin, run.end, run.offset + 8);
        }
    };
    // orderRuns rewrites prefixes only between b and e, so the first-eight-byte prefixes from e
    // onward are still intact for finding the next run.
    for (size_t b = 0; b < n;) {
        size_t e = b + 1;
        while (e < n && entries[e].prefix == entries[b].prefix)
            ++e;
        if (e - b > 1) {
            runs.push_back({b, e, 8});
            orderRuns();
        }
        b = e;
    }
    quint32 next = 0;
    for (size_t i = 0; i < n; ++i) {
        // Equal prefixes prove nothing, as they may come from zero filling or from different
        // depths, so the whole keys are then compared.
        if (i > 0 && (entries[i - 1].prefix != entries[i].prefix ||
                      compareKeys(entries[i - 1].id, entries[i].id) != 0))
            ++next;
        ranks[entries[i].id] = next;
    }
}
