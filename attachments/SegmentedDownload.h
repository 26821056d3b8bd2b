#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

#include <array>
#include <atomic>
#include <functional>

// The coordinator of a segmented download, run on a worker thread: asks for the length
// of a file's Base64 text, fetches it as four consecutive slices in parallel, one
// TDownloadThread each, waits for all four without spinning, joins and decodes them.
// A download is complete only when every non-empty slice arrived; an incomplete or
// cancelled one gives no bytes, so a damaged picture is never shown as the file.
class SegmentedDownload
{
public:
    static constexpr int PartCount = 4;

    struct Slice
    {
        qint64 start = 0;
        qint64 end = 0; // exclusive
        bool operator==(const Slice &) const = default;
    };
    // Part length L = size div parts; part i covers [i*L, (i+1)*L), the last one up to size.
    static QVector<Slice> slices(qint64 fileSize, int parts = PartCount);

    struct Hooks
    {
        // The size is known (0 when its request failed); called on the worker.
        std::function<void(qint64 fileSize)> started;
        // A receive event of a part, called on that part's thread; may set *abort.
        std::function<void(int part, qint64 contentLength, qint64 bytesRead, bool *abort)> partProgress;
        // Every part has ended; called on the worker.
        std::function<void()> finished;
    };

    struct Result
    {
        qint64 fileSize = 0;   // length of the Base64 text, as the server gave it
        bool complete = false; // every slice arrived and nothing was cancelled
        QByteArray bytes;      // the decoded file when complete
        QString savedFile;     // where the file was written, when it was
    };

    // `closing` aborts the transfers and the wait when set, from any thread.
    explicit SegmentedDownload(const std::atomic<bool> &closing) : m_closing(closing) {}

    // Downloads the file. With a folder, the complete file is also written there under
    // its stored name (a plain file name only), atomically: a failed or cancelled
    // download leaves no file.
    Result run(const QString &fileUid, const Hooks &hooks = {}, const QString &saveFolder = QString());

    // The size request alone: the length of the file's Base64 text, 0 on any failure.
    qint64 requestSize(const QString &fileUid) const;

private:
    const std::atomic<bool> &m_closing;
};
