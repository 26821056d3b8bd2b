#pragma once

#include <QByteArray>

// Large byte blocks kept by the thread that filled them, for its next payload. A block of
// tens of megabytes taken fresh from the system costs a page fault for every page its first
// write touches, so a thread that answers large reads keeps the blocks its last replies were
// written in. A block handed on (a reply on its way to its socket) stays shared with the
// thread and is taken again only once nothing else holds it. Each thread keeps its two largest
// blocks, and all threads together at most kKeptBytes: past that a block goes back to the
// system with its reply.
class PayloadBlocks
{
public:
    static constexpr qsizetype kMinBlock = 8 * 1024 * 1024; // smaller ones stay with malloc
    static constexpr qsizetype kKeptBytes = 256 * 1024 * 1024;
    static constexpr int kBlocksPerThread = 2;

    // An unshared empty array with room for at least `capacity` bytes: the largest block this
    // thread keeps that nothing else holds, or a fresh one asked to live on huge pages.
    static QByteArray take(qsizetype capacity);
    // Keeps the block for this thread's later payloads; it may still be in use elsewhere.
    // Blocks below kMinBlock are left alone.
    static void keep(const QByteArray &block);
    // The room of the blocks this thread keeps, in use elsewhere or not; of all threads.
    static qsizetype keptBytes();
    static qsizetype keptBytesOfAllThreads();
    // Lets go of every block this thread keeps.
    static void release();
};
