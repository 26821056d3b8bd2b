#pragma once

#include <QStringView>
#include <QtGlobal>

#include <vector>

class QCollator;
struct GridSortScratch;
struct UCollator;

// Ranks distinct texts in a collator's order: texts it holds equal share a rank. The keys
// are the collator's own sort-key bytes, made once per text into one buffer and ordered by
// a radix over their first bytes, so a million distinct texts cost a million keys and
// integer passes, not a million comparisons of key objects.
class CollationRanker
{
public:
    explicit CollationRanker(const QCollator &collator);
    ~CollationRanker();
    CollationRanker(const CollationRanker &) = delete;
    CollationRanker &operator=(const CollationRanker &) = delete;

    // ranks[i] belongs to texts[i]; ranks start at 0 and have no gaps. The keys are made in
    // the buffers of scratch, which the caller keeps between sorts, as it may keep ranks.
    void rank(const std::vector<QStringView> &texts, GridSortScratch &scratch,
              std::vector<quint32> &ranks) const;

private:
    void appendKey(QStringView text, std::vector<quint8> &arena) const;

    UCollator *m_icu = nullptr; // null for the C locale: texts order by their UTF-8 bytes
    const QCollator &m_collator;
    bool m_fallback = false; // no collator could be opened: the collator compares itself
};
