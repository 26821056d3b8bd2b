/*
 * Fetches a file's Base64 text in parallel slices and turns it back into the file. run() asks for
 * the length, divides it with slices(), starts one thread per slice and waits for them all before
 * it looks at their texts. It then checks the lengths, joins, decodes and, if a folder was given,
 * saves. The shared closing flag is consulted throughout, by the size request, the threads and the
 * steps after them.
 */
#include "attachments/SegmentedDownload.h"

#include "attachments/TDownloadThread.h"
#include "core/protocol/Endpoints.h"
#include "core/protocol/ServerRequest.h"
#include "platform/net/Base64.h"
#include "platform/net/HttpClient.h"

#include <QDir>
#include <QSaveFile>

#include <memory>
#include <vector>

namespace {
// A stored name that can only name a file inside the folder.
bool segmentedPlainName(const QString &name)
{
    // Two dots in a row are refused anywhere, so "a..b" is not accepted either.
    if (name.trimmed().isEmpty() || name == u"." || name.contains(QStringLiteral("..")))
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.unicode() < 0x20)
            return false;
    return true;
}
} // namespace

QVector<SegmentedDownload::Slice> SegmentedDownload::slices(qint64 fileSize, int parts)
{
    QVector<Slice> out;
    if (parts < 1)
        return out;
    const qint64 size = std::max<qint64>(fileSize, 0);
    const qint64 length = size / parts;
    // The last slice takes the remainder: 10 bytes in 4 parts give [0,2), [2,4), [4,6) and [6,10).
    // With 3 bytes the first three slices are empty and the last is [0,3).
    for (int i = 0; i < parts; ++i)
        out.append({i * length, i == parts - 1 ? size : (i + 1) * length});
    return out;
}

qint64 SegmentedDownload::requestSize(const QString &fileUid) const
{
    try {
        HttpClient client;
        client.setTimeouts(HttpClient::kConnectMs, HttpClient::kResponseMs);
        client.setCancel([this] { return m_closing.load(); });
        ServerReply reply = ServerRequest(Endpoint::AA_GetFile_Thread)
                                .text(QStringLiteral("fileflag"), QStringLiteral("1"))
                                .text(QStringLiteral("fileuid"), fileUid)
                                .text(QStringLiteral("getflag"), QStringLiteral("0"))
                                .text(QStringLiteral("startpos"), QStringLiteral("0"))
                                .text(QStringLiteral("endpos"), QStringLiteral("0"))
                                .post(client);
        qint64 size = 0;
        if (reply.ok() && reply.readWhole(QStringLiteral("filesize"), size) && size > 0)
            return size;
    } catch (...) {
    }
    return 0;
}

SegmentedDownload::Result SegmentedDownload::run(const QString &fileUid, const Hooks &hooks,
                                                 const QString &saveFolder)
{
    Result result;
    // Each thread is given a pointer to its own element, so the array is declared before the
    // threads and outlives them.
    std::array<QByteArray, PartCount> partTexts;
    result.fileSize = requestSize(fileUid);
    if (hooks.started)
        hooks.started(result.fileSize);

    const QVector<Slice> parts = slices(result.fileSize);
    std::vector<std::unique_ptr<TDownloadThread>> threads;
    for (int i = 0; i < PartCount && !m_closing.load(); ++i) {
        auto thread =
            std::make_unique<TDownloadThread>(i, parts[i].start, parts[i].end, fileUid, &partTexts[i]);
        // The hooks are captured by reference, which holds because run() waits for every thread
        // before it returns. They are called from several threads at once, and once closing is set
        // a part is aborted without calling its hook.
        thread->OnProgress = [this, &hooks](int part, qint64 length, qint64 read, bool *abort) {
            if (m_closing.load()) {
                *abort = true;
                return;
            }
            if (hooks.partProgress)
                hooks.partProgress(part, length, read, abort);
        };
        thread->Aborted = [this] { return m_closing.load(); };
        threads.push_back(std::move(thread));
    }
    for (auto &t : threads)
        t->start();
    // Each wait blocks until its thread has ended; a set closing flag aborts the transfers,
    // so the threads end soon after it.
    for (auto &t : threads)
        t->wait();
    threads.clear();
    if (hooks.finished)
        hooks.finished();

    bool complete = !m_closing.load() && result.fileSize > 0;
    QByteArray joined;
    joined.reserve(result.fileSize);
    for (int i = 0; i < PartCount && complete; ++i) {
        // Each text must have exactly the length of its slice; one short part makes the whole
        // download incomplete. Parts are released as they are joined, so the text is not held
        // twice in full.
        if (partTexts[i].size() != parts[i].end - parts[i].start)
            complete = false;
        joined += partTexts[i];
        partTexts[i] = QByteArray();
    }
    if (!complete)
        return result;
    // Decoding has to wait for the joined text: Base64 works in groups of four characters, and a
    // slice may end inside a group. A length of 100 gives slices of 25.
    result.bytes = Base64::decode(QByteArrayView(joined));
    result.complete = !result.bytes.isEmpty();
    if (!result.complete) {
        result.bytes.clear();
        return result;
    }
    // Saving is an extra: if the name is refused or writing fails, the result is still complete
    // with its bytes, and savedFile stays empty.
    if (!saveFolder.isEmpty() && segmentedPlainName(fileUid) && !m_closing.load()) {
        QDir().mkpath(saveFolder);
        const QString path = QDir(saveFolder).filePath(fileUid);
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and puts it in place on commit(), so closing is
        // checked once more just before that.
        if (file.open(QIODevice::WriteOnly) && file.write(result.bytes) == result.bytes.size() &&
            !m_closing.load() && file.commit())
            result.savedFile = path;
        else
            file.cancelWriting();
    }
    return result;
}
