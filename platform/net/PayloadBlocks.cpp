#include "platform/net/PayloadBlocks.h"

#include "platform/sys/HugePages.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {
std::atomic<qsizetype> g_keptOfAllThreads{0};

// A thread's blocks, largest first; their room counts against the shared budget.
class KeptBlocks
{
public:
    ~KeptBlocks()
    {
        while (!m_blocks.empty())
            dropLast();
    }
    std::vector<QByteArray> &blocks() { return m_blocks; }
    qsizetype room() const
    {
        qsizetype n = 0;
        for (const QByteArray &b : m_blocks)
            n += b.capacity();
        return n;
    }
    void dropLast()
    {
        g_keptOfAllThreads -= m_blocks.back().capacity();
        m_blocks.pop_back();
    }
    QByteArray takeAt(std::vector<QByteArray>::iterator it)
    {
        g_keptOfAllThreads -= it->capacity();
        QByteArray block = std::move(*it);
        m_blocks.erase(it);
        return block;
    }

private:
    std::vector<QByteArray> m_blocks;
};

KeptBlocks &keptBlocks()
{
    thread_local KeptBlocks kept;
    return kept;
}
} // namespace

QByteArray PayloadBlocks::take(qsizetype capacity)
{
    KeptBlocks &kept = keptBlocks();
    std::vector<QByteArray> &blocks = kept.blocks();
    for (auto it = blocks.begin(); it != blocks.end() && it->capacity() >= capacity; ++it) {
        if (!it->isDetached())
            continue;
        // The last other holder let go on another thread: what it did with the bytes comes
        // before what this thread writes into them.
        std::atomic_thread_fence(std::memory_order_acquire);
        QByteArray block = kept.takeAt(it);
        block.resize(0);
        return block;
    }
    QByteArray block;
    block.reserve(capacity);
    AdviseHugePages(block.data(), std::size_t(block.capacity()));
    return block;
}

void PayloadBlocks::keep(const QByteArray &block)
{
    const qsizetype room = block.capacity();
    if (room < kMinBlock || room > kKeptBytes)
        return;
    KeptBlocks &kept = keptBlocks();
    std::vector<QByteArray> &blocks = kept.blocks();
    for (const QByteArray &b : blocks)
        if (b.isSharedWith(block))
            return;
    const auto at =
        std::find_if(blocks.begin(), blocks.end(), [&](const QByteArray &b) { return b.capacity() < room; });
    if (at == blocks.end() && blocks.size() >= size_t(kBlocksPerThread))
        return; // smaller than every block this thread keeps
    g_keptOfAllThreads += room;
    blocks.insert(at, block);
    while (blocks.size() > size_t(kBlocksPerThread))
        kept.dropLast();
    // Over the shared budget: this thread's smallest go first, the new block last of all.
    while (!blocks.empty() && g_keptOfAllThreads.load() > kKeptBytes)
        kept.dropLast();
}

qsizetype PayloadBlocks::keptBytes()
{
    return keptBlocks().room();
}

qsizetype PayloadBlocks::keptBytesOfAllThreads()
{
    return g_keptOfAllThreads.load();
}

void PayloadBlocks::release()
{
    KeptBlocks &kept = keptBlocks();
    while (!kept.blocks().empty())
        kept.dropLast();
}
